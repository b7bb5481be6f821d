#include "webbrowser.h"

#include "builderpage.h"
#include "enginefocusfilter.h"
#include "hostscripts.h"
#include "logging.h"
#include "openlist.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWebEngineScript>

namespace quendly {
namespace {

// Long enough for the engine to have settled the page's focus.
constexpr std::chrono::milliseconds refocusDelay{150};
// When an open list's entry is looked for after a key: the engine marks it
// in its own time, mostly by the first.
constexpr std::chrono::milliseconds listLooks[] = {std::chrono::milliseconds(60), std::chrono::milliseconds(250)};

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
                const QString error = tr("The browser component's render process %1 (exit code %2).")
                                          .arg(QLatin1String(how))
                                          .arg(exitCode);
                // Engine workaround, checked on Qt 6.4.2: a write lost with its process.
                // The engine does not answer a write its process took down
                // with it: the write has failed, and that says it all.
                if (m_writePending) {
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
    // Engine workaround, checked on Qt 6.4.2: answers from a page that goes.
    // The engine answers a write still under way, with nothing, while its
    // page goes; that answer must not be taken for a written document.
    m_closing = true;
    // The page must go before the view it renders into.
    delete m_page;
}

void WebBrowser::childEvent(QChildEvent *event)
{
    QWebEngineView::childEvent(event);
    // Engine workaround, checked on Qt 6.4.2: the keyboard goes to the render
    // widget, a child made and remade by the engine.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

bool WebBrowser::eventFilter(QObject *watched, QEvent *event)
{
    // The window is active again with the keyboard in the page (after an
    // alert, a preview, a new store): the engine reports no control, so
    // what has the focus in the page is reported once more. Only when a
    // reader is listening, and after the engine has settled.
    if (event->type() == QEvent::FocusIn && QAccessible::isActive()
        && static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason) {
        QTimer::singleShot(refocusDelay, this,
                           [this] { EngineFocusFilter::tellFocus(QAccessible::queryAccessibleInterface(this)); });
    }
    // A list that opens (the engine's popup window shows), and a key while
    // it is open, may put the user on another entry, which only the
    // accessibility tree shows: a reader is told of it.
    const bool opened = event->type() == QEvent::Show && watched->isWidgetType()
                        && static_cast<QWidget *>(watched)->isWindow();
    const bool moved = event->type() == QEvent::KeyRelease && QApplication::activePopupWidget();
    if ((opened || moved) && QAccessible::isActive()) {
        for (const auto delay : listLooks)
            QTimer::singleShot(delay, this, [this] { tellOpenListEntry(QAccessible::queryAccessibleInterface(this)); });
    }
    return QWebEngineView::eventFilter(watched, event);
}

void WebBrowser::tellOpenListEntry(QAccessibleInterface *page)
{
    const QString entry = page ? openListEntry(page) : QString();
    // Each entry once as the user moves, the first where the list opened.
    if (!entry.isEmpty() && entry != m_toldEntry)
        emit announcementRequested(entry);
    m_toldEntry = entry;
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
    // Engine workaround, checked on Qt 6.4.2: writing into about:blank.
    // The engine can write into the blank document only once it has loaded,
    // which it does in its own time; the text waits until then.
    m_blankReady = false;
    m_writePending = true;
    m_written = false;
    m_pendingWrite = html;
    m_page->load(blankDocument());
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
                           + hostScriptCall("scroll-bars", {m_scrollBars == ScrollBars::Hidden});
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
