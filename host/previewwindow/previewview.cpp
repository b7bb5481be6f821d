/*
 * Three inputs feed one PressJudge: the addresses the page goes for, the page's reports of what
 * was pressed, and the clicks and keys the event filter sees on the engine's child widgets. Each
 * gives a verdict, which carryOut turns into a browser launch or signals. The two page-driven
 * inputs also pass whether the last press is still recent, by a timer that the event filter
 * restarts.
 */
#include "previewview.h"

#include "logging.h"
#include "workarounds.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <optional>

namespace quendly {
namespace {

void openInBrowser(const QUrl &url)
{
    const QString scheme = url.scheme();
    // QUrl keeps schemes in lower case, so a plain comparison is enough. An address of another
    // scheme is dropped here and starts no desktop handler.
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
    // The timer is invalid until the first press, when elapsed() would mean nothing, so validity
    // is tested first.
    return m_userAction.isValid() && m_userAction.elapsed() < PressJudge::userActionTime.count();
}

void PreviewView::carryOut(const PressJudge::Verdict &verdict)
{
    for (const QUrl &url : verdict.kept) {
        // The log leaves out the query, fragment and user info, which can hold private data; the
        // signal carries the whole address.
        qCDebug(lcHost).noquote() << "a preview went for an address its user did not press, which it keeps:"
                                  << url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                                         .toDisplayString();
        emit linkKept(url);
    }
    if (!verdict.follow.isEmpty())
        openInBrowser(verdict.follow);
    if (!verdict.posted.isEmpty())
        emit postingFormKept(verdict.posted);
}

void PreviewView::offerLink(const QUrl &url, bool form)
{
    carryOut(m_judge.offered(url, form, recentAction()));
}

void PreviewView::notePress(PressJudge::Pressed kind, const QUrl &destination, const PressJudge::Press &press)
{
    carryOut(m_judge.reported(kind, destination, press, recentAction()));
}

void PreviewView::childEvent(QChildEvent *event)
{
    QWebEngineView::childEvent(event);
    // Workaround render-widget-input (workarounds.h): the engine renders
    // into a child widget, which gets the input.
    if (event->added() && event->child()->isWidgetType() && workaroundOn("render-widget-input"))
        event->child()->installEventFilter(this);
}

bool PreviewView::eventFilter(QObject *watched, QEvent *event)
{
    // Seen here before the engine gets them: the page's report of what the
    // press was on comes after.
    std::optional<PressJudge::Press> press;
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton || mouse->button() == Qt::MiddleButton)
            press = PressJudge::Press{false, mouse->globalPosition()};
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // A key press has no pointer position, so the point stays null and the flag tells it from
        // a click.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            press = PressJudge::Press{true, {}};
    }
    if (press) {
        m_userAction.start();
        carryOut(m_judge.pressed(*press));
    }
    // The press is only observed: the base class's answer is returned, so noting it does not keep
    // it from the engine.
    return QWebEngineView::eventFilter(watched, event);
}

void PreviewView::contextMenuEvent(QContextMenuEvent *event)
{
    // The engine's own menu, less what would open a page in a window of ours.
    QMenu *menu = createStandardContextMenu();
    for (QWebEnginePage::WebAction unwanted : {QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewTab,
                                               QWebEnginePage::OpenLinkInNewBackgroundTab,
                                               QWebEnginePage::OpenLinkInThisWindow})
        menu->removeAction(page()->action(unwanted));
    // popup() returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace quendly
