#include "webbrowser.h"

#include "builderpage.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineScript>

namespace quendly {
namespace {

// A JavaScript string literal in single quotes holding exactly `text`.
QString scriptLiteral(const QString &text)
{
    QString literal;
    literal.reserve(text.size() + text.size() / 8 + 2);
    literal += QLatin1Char('\'');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': literal += QLatin1String("\\\\"); break;
        case '\'': literal += QLatin1String("\\'"); break;
        case '\n': literal += QLatin1String("\\n"); break;
        case '\r': literal += QLatin1String("\\r"); break;
        case 0x2028: literal += QLatin1String("\\u2028"); break;
        case 0x2029: literal += QLatin1String("\\u2029"); break;
        default: literal += c;
        }
    }
    literal += QLatin1Char('\'');
    return literal;
}

} // namespace

WebBrowser::WebBrowser(QWidget *parent)
    : QWebEngineView(parent)
    , m_page(new BuilderPage(this))
{
    setPage(m_page);
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok || m_blankReady || m_page->url() != QUrl(QStringLiteral("about:blank")))
            return;
        m_blankReady = true;
        if (m_writePending)
            sendWrite();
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
    m_blankReady = false;
    m_writePending = false;
    m_page->load(url);
}

WebBrowser::Document WebBrowser::document()
{
    return Document(this);
}

void WebBrowser::Document::write(const QString &html)
{
    // The engine can write into the blank document only once it has loaded,
    // which it does in its own time; the text waits until then.
    m_browser->m_pendingWrite = html;
    m_browser->m_writePending = true;
    if (m_browser->m_blankReady)
        m_browser->sendWrite();
}

void WebBrowser::sendWrite()
{
    // The document's own write: it stays at about:blank, is parsed as it
    // would be from a file, and is never closed. The script runs in a world
    // of our own; the page's scripts run in the page's. Opening the document
    // takes away what earlier scripts had set on it, so the page's extras
    // follow in the same script, before the engine draws anything.
    const QString script = QStringLiteral("document.open(); document.write(") + scriptLiteral(m_pendingWrite)
                           + QStringLiteral(");\n") + scrollScript() + m_page->writtenPageScript();
    m_pendingWrite.clear();
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [this](const QVariant &) {
        if (!m_writePending)
            return;
        m_writePending = false;
        emit documentReady();
    });
}

QString WebBrowser::scrollScript() const
{
    // Hiding the root element's overflow takes away the document's own
    // scroll bars and leaves those of its text areas; the style sheet is
    // adopted, so the page's text and elements stay as written.
    return QStringLiteral(
               "(function (hide) {"
               " if (!window.quendlyNoScroll) { window.quendlyNoScroll = new CSSStyleSheet();"
               "  window.quendlyNoScroll.replaceSync('html { overflow: hidden !important; }'); }"
               " var others = document.adoptedStyleSheets.filter(function (s) { return s !== window.quendlyNoScroll; });"
               " document.adoptedStyleSheets = hide ? others.concat([window.quendlyNoScroll]) : others;"
               "})(%1);\n")
        .arg(m_hideScrollBars ? QLatin1String("true") : QLatin1String("false"));
}

void WebBrowser::Body::setScroll(const QString &value)
{
    // The engine ignores a body's "scroll" attribute; the setting is applied
    // now and again with every write.
    m_browser->m_hideScrollBars = value.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0;
    m_browser->m_page->runJavaScript(m_browser->scrollScript(), QWebEngineScript::ApplicationWorld);
}

} // namespace quendly
