#include "frames.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <QWebEngineScript>

namespace bench {
namespace {

const QString token = QStringLiteral("bench-frame-drawn:");
QSet<int> drawn;
QEventLoop *waiting = nullptr;
QtMessageHandler previous = nullptr;

// The engine passes the page's console on to Qt's log, category "js"; the
// frame's report goes no further.
void catchFrames(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const qsizetype at = message.indexOf(token);
    if (at >= 0) {
        drawn.insert(message.mid(at + token.size()).toInt());
        if (waiting)
            waiting->quit();
        return;
    }
    previous(type, context, message);
}

} // namespace

FrameAfterLoad::FrameAfterLoad(QWebEnginePage *page, bool onLoad)
    : m_page(page)
{
    static int next = 0;
    m_id = ++next;
    static const bool installed = [] {
        // The engine logs a page's console.info at a level Qt leaves off;
        // the program keeps a preview's console in a category of its own.
        QLoggingCategory::setFilterRules(QStringLiteral("js.info=true\nquendly.preview.console.debug=true"));
        previous = qInstallMessageHandler(catchFrames);
        return true;
    }();
    Q_UNUSED(installed);
    if (onLoad) {
        m_connection = QObject::connect(page, &QWebEnginePage::loadFinished, page, [this](bool ok) {
            if (ok)
                loaded();
        });
    }
}

FrameAfterLoad::~FrameAfterLoad()
{
    QObject::disconnect(m_connection);
}

void FrameAfterLoad::loaded()
{
    QObject::disconnect(m_connection);
    m_page->runJavaScript(QStringLiteral("requestAnimationFrame(function () { requestAnimationFrame(function () {"
                                         " console.info('%1%2'); }); });")
                              .arg(token)
                              .arg(m_id),
                          QWebEngineScript::ApplicationWorld);
}

bool FrameAfterLoad::wait(int timeoutMs)
{
    // An event loop that the frame's report ends, rather than polling, which
    // would take a core from the engine.
    const QDeadlineTimer deadline(timeoutMs);
    while (!drawn.contains(m_id) && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(int(deadline.remainingTime()), &loop, &QEventLoop::quit);
        waiting = &loop;
        loop.exec();
        waiting = nullptr;
    }
    return drawn.remove(m_id);
}

int waitForEndOfInput()
{
    QFile in;
    if (in.open(stdin, QIODevice::ReadOnly))
        in.readAll();
    return 0;
}

} // namespace bench
