/*
 * Opens an address the page goes for in the default browser when a recent click or key press
 * accounts for it. Input passes through the event filter, where a press asks the page what it
 * landed on and a release or key press starts the clock. The page answers in a callback, so an
 * offer may arrive on either side of that answer: offerLink settles it against a known target or
 * queues it, and the callback goes through the queue. Both ways end in follow, which stops the
 * clock, so a further offer needs a new action.
 */
#include "previewview.h"

#include "hostscripts.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace quendly {
namespace {

// How long after a click or key press a link may still be taken for its doing.
constexpr int userActionMilliseconds = 1000;

void openInBrowser(const QUrl &url)
{
    // Other schemes, such as mailto or file, are dropped here, although follow has by then spent
    // the action.
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}

} // namespace

PreviewView::PreviewView(QWidget *parent)
    : QWebEngineView(parent)
{
}

bool PreviewView::recentAction() const
{
    return m_userAction.isValid() && m_userAction.elapsed() < userActionMilliseconds;
}

void PreviewView::follow(const QUrl &url)
{
    // One address for each click or key press.
    m_userAction.invalidate();
    // Offers still queued belong to the action just spent and must not wait for another.
    m_offered.clear();
    openInBrowser(url);
}

void PreviewView::offerLink(const QUrl &url, bool form)
{
    if (!recentAction())
        return;
    // A form, or an address offered after a press inside a frame, passes on the clock alone; a
    // link must also equal the reported target.
    if (form || m_inFrame || (m_targetKnown && url == m_target))
        return follow(url);
    // A full queue drops the seventeenth offer, and a link that differs from a known target is
    // dropped as well.
    if (!m_targetKnown && m_offered.size() < 16)
        m_offered.append(url);
}

void PreviewView::noteTarget(const QPoint *point)
{
    // The old target is forgotten before the page is asked, so that an offer arriving in between
    // is queued and not compared with what the last press was on.
    m_targetKnown = false;
    m_target.clear();
    m_inFrame = false;
    m_offered.clear();
    const QJsonArray at = point ? QJsonArray{point->x(), point->y()} : QJsonArray{QJsonValue::Null, QJsonValue::Null};
    // The view may be gone by the time the script answers.
    QPointer<PreviewView> self = this;
    runHostScript(page(), "link-target", at, [self](const HostScriptResult &result) {
        if (!self)
            return;
        const QJsonObject target = result.value.toObject();
        const QString kind = target.value(QLatin1String("kind")).toString();
        // An answer that is no object reads as an empty one: the target then counts as known, but
        // is empty.
        self->m_targetKnown = true;
        self->m_inFrame = kind == QLatin1String("frame");
        if (kind == QLatin1String("link"))
            self->m_target = QUrl(target.value(QLatin1String("href")).toString());
        // The queue is moved out first because follow clears m_offered, which must not change
        // under the loop.
        const QList<QUrl> offered = std::exchange(self->m_offered, {});
        for (const QUrl &url : offered) {
            // The clock is read again since the answer may be slow: with a release at 0 ms and an
            // answer at 1200 ms, nothing is opened.
            if (self->recentAction() && (self->m_inFrame || url == self->m_target))
                return self->follow(url);
        }
    });
}

void PreviewView::childEvent(QChildEvent *event)
{
    QWebEngineView::childEvent(event);
    // Engine workaround, checked on Qt 6.4.2: input goes to the render widget.
    // The engine renders into a child widget, which gets the input.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

bool PreviewView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::MiddleButton) {
            const QPoint at = mouse->position().toPoint();
            noteTarget(&at);
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        // The clock starts at the release, so a button held for three seconds still leaves a full
        // second for the link to be offered.
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::MiddleButton)
            m_userAction.start();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            noteTarget(nullptr);
            m_userAction.start();
        }
    }
    // The filter just watches: whether the event goes on to the render widget is left to the base
    // class.
    return QWebEngineView::eventFilter(watched, event);
}

void PreviewView::contextMenuEvent(QContextMenuEvent *event)
{
    // The engine's own menu, less what would open a page in a window of ours.
    QMenu *menu = createStandardContextMenu();
    // The actions leave this menu but still belong to the page.
    for (QWebEnginePage::WebAction unwanted : {QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewTab,
                                               QWebEnginePage::OpenLinkInNewBackgroundTab,
                                               QWebEnginePage::OpenLinkInThisWindow})
        menu->removeAction(page()->action(unwanted));
    // The popup call returns while the menu is still open, so the menu has to free itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace quendly
