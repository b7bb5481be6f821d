#include "webbrowser.h"

#include "builderpage.h"
#include "hostscripts.h"
#include "logging.h"
#include "readerwatch.h"
#include "workarounds.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QWebEngineScript>

namespace quendly {
namespace {

const QUrl &blankDocument()
{
    static const QUrl blank(QStringLiteral("about:blank"));
    return blank;
}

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
    auto *readerWatch = new ReaderWatch(this);
    connect(readerWatch, &ReaderWatch::announcementRequested, this, &WebBrowser::announcementRequested);
    connect(m_page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!m_writePending || m_blankReady || m_page->url() != blankDocument())
            return;
        if (!ok) {
            // A newer write's blank document is on its way: this one was
            // only cut short by it.
            if (m_page->isLoading())
                return;
            m_writePending = false;
            m_pendingWrite.clear();
            qCWarning(lcHost) << "the blank document to write the page into did not load";
            emit writeFailed(tr("The blank document to write the page into did not load."));
            return;
        }
        m_blankReady = true;
        sendWrite();
    });
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                const char *how = status == QWebEnginePage::KilledTerminationStatus ? "was killed"
                                  : status == QWebEnginePage::CrashedTerminationStatus
                                      ? "crashed"
                                      : "ended abnormally";
                const QString error = tr("The browser component's render process %1 (exit code %2).")
                                          .arg(QLatin1String(how))
                                          .arg(exitCode);
                // Workaround lost-write (workarounds.h): the engine does not
                // answer a write its process took down with it: the write
                // has failed, and that says it all.
                if (m_writePending && workaroundOn("lost-write")) {
                    m_writePending = false;
                    ++m_generation;
                    emit writeFailed(error);
                    return;
                }
                emit failed(error);
            });
}

WebBrowser::~WebBrowser()
{
    // Workaround closing-answer (workarounds.h): the engine answers a write
    // still under way, with nothing, while its page goes; that answer must
    // not be taken for a written document.
    m_closing = workaroundOn("closing-answer");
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

void WebBrowser::writeDocument(const QString &html, ScrollBars scrollBars)
{
    ++m_generation;
    m_scrollBars = scrollBars;
    // Workaround blank-write (workarounds.h): the engine can write into the
    // blank document only once it has loaded, which it does in its own time;
    // the text waits until then.
    m_blankReady = false;
    m_writePending = true;
    m_written = false;
    m_pendingWrite = html;
    m_page->load(blankDocument());
    if (!workaroundOn("blank-write")) {
        m_blankReady = true;
        sendWrite();
    }
}

void WebBrowser::sendWrite()
{
    // The document's own write: it stays at about:blank, is parsed as it
    // would be from a file, and is never closed. The script runs in the
    // host's world; the page's scripts run in the page's. The scroll bars go
    // in the same script, before the engine draws anything; its answer, the
    // scroll script's, says that the write ran. What else the host adds to
    // the page runs apart, right after, so that none of it can fail the write.
    const QString script = QStringLiteral("document.open(); document.write(") + scriptLiteral(m_pendingWrite)
                           + QStringLiteral(");\n")
                           + hostScriptCall("scroll-bars", {m_scrollBars == ScrollBars::Hidden && workaroundOn("scroll-attribute")});
    m_pendingWrite.clear();
    QPointer<WebBrowser> self = this;
    const quint64 generation = m_generation;
    const auto current = [self, generation] {
        return self && !self->m_closing && generation == self->m_generation && self->m_writePending;
    };
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, current](const QVariant &answer) {
        if (!current())
            return;
        // The scroll script's guard answers an object whatever it met; no
        // object means the write itself did not run to its end.
        if (!answer.toMap().contains(QStringLiteral("ok"))) {
            self->m_writePending = false;
            qCWarning(lcHost) << "the page's write did not finish";
            emit self->writeFailed(tr("The page could not be written into the browser component."));
            return;
        }
        if (const HostScriptResult scrolled = hostScriptResult(answer); !scrolled.ok)
            qCWarning(lcHost).noquote() << "host script scroll-bars failed:" << scrolled.error;
    });
    m_page->addHostParts([self, current] {
        if (!current())
            return;
        self->m_writePending = false;
        self->m_written = true;
        emit self->documentReady();
    });
}

} // namespace quendly
