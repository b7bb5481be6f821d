#include "webbrowser.h"

#include "builderpage.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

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
    // Only while the page has the keyboard: a late word must not move the
    // focus on from wherever the user has put it since.
    connect(m_page, &BuilderPage::focusLeaving, this, [this](bool forward) {
        if (focusProxy() && focusProxy()->hasFocus())
            focusNextPrevChild(forward);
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
    // The engine ignores a body's "scroll" attribute. Hiding the root
    // element's overflow takes away the document's own scroll bars and
    // leaves those of its text areas; the style sheet is adopted from a
    // world of our own, so the page's text and elements stay as written.
    static const QString name = QStringLiteral("quendly-no-scroll");
    const bool hide = value.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0;
    const QString apply = QStringLiteral(
        "(function (hide) {"
        " if (!window.quendlyNoScroll) { window.quendlyNoScroll = new CSSStyleSheet();"
        "  window.quendlyNoScroll.replaceSync('html { overflow: hidden !important; }'); }"
        " var others = document.adoptedStyleSheets.filter(function (s) { return s !== window.quendlyNoScroll; });"
        " document.adoptedStyleSheets = hide ? others.concat([window.quendlyNoScroll]) : others;"
        "})(%1);").arg(hide ? QLatin1String("true") : QLatin1String("false"));
    QWebEngineScriptCollection &scripts = m_browser->m_page->scripts();
    for (const QWebEngineScript &old : scripts.find(name))
        scripts.remove(old);
    if (hide) {
        QWebEngineScript script;
        script.setName(name);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::ApplicationWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(apply);
        scripts.insert(script);
    }
    // A document already there, as when the setting changes after a write.
    m_browser->m_page->runJavaScript(apply, QWebEngineScript::ApplicationWorld);
}

} // namespace quendly
