#include "webbrowser.h"

#include "builderpage.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineSettings>

namespace quendly {
namespace {
// setHtml() takes its text as a data URL, which the engine caps at 2 MB.
constexpr qsizetype maxWrittenBytes = 2 * 1024 * 1024;
const QUrl blankUrl(QStringLiteral("about:blank"));
} // namespace

WebBrowser::WebBrowser(QWidget *parent)
    : QWebEngineView(parent)
    , m_page(new BuilderPage(this))
{
    setPage(m_page);
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!m_writePending || !ok)
            return;
        m_writePending = false;
        emit documentReady();
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                const char *how = status == QWebEnginePage::KilledTerminationStatus ? "was killed"
                                  : status == QWebEnginePage::CrashedTerminationStatus
                                      ? "crashed"
                                      : "ended abnormally";
                emit failed(tr("The browser component's render process %1 (exit code %2).")
                                .arg(QLatin1String(how))
                                .arg(exitCode));
            });
}

WebBrowser::~WebBrowser()
{
    // The page must go before the view it renders into.
    delete m_page;
}

void WebBrowser::childEvent(QChildEvent *event)
{
    QWebEngineView::childEvent(event);
    if (event->added() && event->child()->isWidgetType())
        emit renderWidgetAdded();
}

void WebBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QList<QList<QWebEnginePage::WebAction>> groups = {
        {QWebEnginePage::Undo, QWebEnginePage::Redo},
        {QWebEnginePage::Cut, QWebEnginePage::Copy, QWebEnginePage::Paste},
        {QWebEnginePage::SelectAll},
    };
    for (const auto &group : groups) {
        if (!menu->isEmpty())
            menu->addSeparator();
        for (QWebEnginePage::WebAction action : group)
            menu->addAction(m_page->action(action));
    }
    menu->popup(event->globalPos());
}

void WebBrowser::navigate2(const QUrl &url)
{
    m_writePending = false;
    m_page->load(url);
}

WebBrowser::Document WebBrowser::document()
{
    return Document(this);
}

void WebBrowser::Document::write(const QString &html)
{
    // Only a text that could reach the cap is measured in bytes.
    if (html.size() > maxWrittenBytes / 3 && html.toUtf8().size() > maxWrittenBytes) {
        emit m_browser->failed(WebBrowser::tr("The document is too large for the browser component."));
        return;
    }
    m_browser->m_writePending = true;
    m_browser->m_page->setHtml(html, blankUrl);
}

void WebBrowser::Body::setScroll(const QString &value)
{
    // The engine ignores a body's "scroll" attribute; its own setting does the same job.
    const bool show = value.compare(QLatin1String("no"), Qt::CaseInsensitive) != 0;
    m_browser->m_page->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, show);
}

} // namespace quendly
