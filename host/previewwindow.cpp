#include "previewwindow.h"

#include <QApplication>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedLayout>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace quendly {
namespace {

// How long after a click or key press a link may still be taken for its doing.
constexpr int userActionMilliseconds = 1000;

void openInBrowser(const QUrl &url)
{
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        QDesktopServices::openUrl(url);
}

// A preview's page: third-party scripts fetched over plain http. It may load
// frames and reload itself; anything else its main frame would go to is a
// link, which goes to the default browser when its user followed it.
class PreviewPage final : public QWebEnginePage
{
public:
    PreviewPage(PreviewView *view)
        : QWebEnginePage(PreviewWindow::profile(), view)
        , m_view(view)
    {
        // Only windows its user asks for, which become links for the browser.
        settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame || type == NavigationTypeTyped || type == NavigationTypeReload)
            return true;
        if (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted)
            m_view->offerLink(url, type == NavigationTypeFormSubmitted);
        return false;
    }

    QWebEnginePage *createWindow(WebWindowType) override
    {
        QPointer<PreviewView> view = m_view;
        return new WindowRequest(profile(), [view](const QUrl &url, NavigationType type) {
            if (view)
                view->offerLink(url, type == NavigationTypeFormSubmitted);
        });
    }

private:
    PreviewView *m_view;
};

} // namespace

WindowRequest::WindowRequest(QWebEngineProfile *profile, Decide decide)
    : QWebEnginePage(profile)
    , m_decide(std::move(decide))
{
}

bool WindowRequest::acceptNavigationRequest(const QUrl &url, NavigationType type, bool)
{
    if (m_decide) {
        const Decide decide = std::exchange(m_decide, {});
        decide(url, type);
    }
    deleteLater();
    return false;
}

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
    m_offered.clear();
    openInBrowser(url);
}

void PreviewView::offerLink(const QUrl &url, bool form)
{
    if (!recentAction())
        return;
    if (form || m_inFrame || (m_targetKnown && url == m_target))
        return follow(url);
    if (!m_targetKnown && m_offered.size() < 16)
        m_offered.append(url);
}

void PreviewView::noteTarget(const QPoint *point)
{
    m_targetKnown = false;
    m_target.clear();
    m_inFrame = false;
    m_offered.clear();
    const QString where = point ? QStringLiteral("document.elementFromPoint(%1, %2)").arg(point->x()).arg(point->y())
                                : QStringLiteral("document.activeElement");
    const QString script = QStringLiteral(
        "(function () { var e = %1; if (!e) return '';"
        " if (e.tagName === 'IFRAME' || e.tagName === 'FRAME') return 'frame';"
        " var a = e.closest('a[href], area[href]'); return a ? 'link ' + a.href : ''; })()").arg(where);
    QPointer<PreviewView> self = this;
    page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self](const QVariant &result) {
        if (!self)
            return;
        const QString target = result.toString();
        self->m_targetKnown = true;
        self->m_inFrame = target == QLatin1String("frame");
        if (target.startsWith(QLatin1String("link ")))
            self->m_target = QUrl(target.mid(5));
        const QList<QUrl> offered = std::exchange(self->m_offered, {});
        for (const QUrl &url : offered) {
            if (self->recentAction() && (self->m_inFrame || url == self->m_target))
                return self->follow(url);
        }
    });
}

void PreviewView::childEvent(QChildEvent *event)
{
    QWebEngineView::childEvent(event);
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

PreviewWindow::PreviewWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_view(new PreviewView(this))
    , m_message(new QLabel(this))
    , m_stack(new QStackedLayout(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Nothing else is left running for a window the user closes last.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Quendly"));
    m_view->setPage(new PreviewPage(m_view));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setMargin(24);
    m_message->setTextFormat(Qt::PlainText);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_message);
    resize(800, 600);
    connect(m_view, &QWebEngineView::titleChanged, this, &QWidget::setWindowTitle);
    connect(m_view->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                showMessage(tr("This preview has stopped: its page %1. Close this window; the store you are "
                               "building is not affected.")
                                .arg(status == QWebEnginePage::KilledTerminationStatus ? tr("was ended")
                                                                                      : tr("crashed")));
            });
}

QString PreviewWindow::message() const
{
    return m_stack->currentWidget() == m_message ? m_message->text() : QString();
}

void PreviewWindow::post(const QUrl &action, const QByteArray &formBody)
{
    QWebEngineHttpRequest request(action, QWebEngineHttpRequest::Post);
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
    request.setPostData(formBody);
    m_view->load(request);
}

void PreviewWindow::showMessage(const QString &text)
{
    m_message->setText(text);
    m_stack->setCurrentWidget(m_message);
}

QWebEngineProfile *PreviewWindow::profile()
{
    // Off the record, and apart from the builder page's profile: the engine
    // never puts pages of two profiles in one render process.
    static QWebEngineProfile *const profile = [] {
        auto *p = new QWebEngineProfile(qApp);
        // Windows still open when the program ends go before their profile.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, p, [] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (qobject_cast<PreviewWindow *>(widget))
                    delete widget;
            }
        });
        return p;
    }();
    return profile;
}

} // namespace quendly
