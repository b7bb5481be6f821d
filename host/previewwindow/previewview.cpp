#include "previewview.h"

#include "workarounds.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace quendly {
namespace {

// How long after a click or key press a link may still be taken for its
// doing: a page's handler that opens a window runs within milliseconds of
// the press, on a busy machine within a few hundred; a second leaves no
// room for a page to open one later on its own.
constexpr std::chrono::milliseconds userActionTime{1000};

void openInBrowser(const QUrl &url)
{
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
    return m_userAction.isValid() && m_userAction.elapsed() < userActionTime.count();
}

void PreviewView::follow(const QUrl &url)
{
    // One address for each click or key press.
    m_userAction.invalidate();
    m_offered.clear();
    openInBrowser(url);
}

bool PreviewView::pressedOn(const QUrl &url, bool form) const
{
    // A form sent by GET carries its fields in the query.
    const auto place = [](const QUrl &address) { return address.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment); };
    switch (m_pressed) {
    case Pressed::Link:
        return !form && url == m_target;
    case Pressed::Form:
        return form && place(url) == place(m_target);
    case Pressed::Nothing:
        break;
    }
    return false;
}

void PreviewView::offerLink(const QUrl &url, bool form)
{
    if (!recentAction())
        return;
    if (m_targetKnown) {
        if (pressedOn(url, form))
            follow(url);
        return;
    }
    if (m_offered.size() < 16)
        m_offered.append({url, form});
}

void PreviewView::notePress(Pressed kind, const QUrl &destination)
{
    // A report without a press of the user's is not one.
    if (!recentAction() || m_targetKnown)
        return;
    m_targetKnown = true;
    m_pressed = kind;
    m_target = destination;
    const QList<Offer> offered = std::exchange(m_offered, {});
    for (const Offer &offer : offered) {
        if (pressedOn(offer.url, offer.form))
            return follow(offer.url);
    }
}

void PreviewView::userAction()
{
    m_targetKnown = false;
    m_pressed = Pressed::Nothing;
    m_target.clear();
    m_offered.clear();
    m_userAction.start();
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
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto button = static_cast<QMouseEvent *>(event)->button();
        if (button == Qt::LeftButton || button == Qt::MiddleButton)
            userAction();
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            userAction();
    }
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
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace quendly
