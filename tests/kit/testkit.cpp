/*
 * Lets a test drive a real web engine page in straight-line code: answers that the engine gives
 * asynchronously become plain return values by running an event loop until they come. Locating
 * elements and probing for input both build on runScript(), while clicks and moves go to the
 * widget as mouse events. A script that does not answer in time ends the whole run, so callers
 * have no such failure to handle. The port helpers and the text comparison need no page.
 */
#include "testkit.h"

#include "hostrules.h"
#include "previewgate.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWidget>

void prepareEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Settings the program keeps go to a test folder, not the user's.
    QStandardPaths::setTestModeEnabled(true);
    // Previews load through the gate, as in the program.
    quendly::appendEngineSwitches(quendly::PreviewGate::prepare());
}

quint16 freePort()
{
    QTcpServer probe;
    // With no port given the system picks a free one. The probe lets go of it on return, so the
    // caller can then listen there.
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

bool portTaken(quint16 port)
{
    // Binding fails while a listener holds the port, reuse hint or not.
    return !QTcpSocket().bind(QHostAddress::LocalHost, port);
}

QVariant runScript(QWebEnginePage *page, const QString &script, int timeoutMs, quint32 worldId)
{
    QVariant result;
    bool done = false;
    QEventLoop loop;
    // The callback writes to locals of this function by reference. That holds because the function
    // returns only once the callback has run; a timeout must end the process rather than return.
    page->runJavaScript(script, worldId, [&](const QVariant &value) {
        result = value;
        done = true;
        loop.quit();
    });
    // Tied to the loop, so an answer in time also does away with the timer.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // If the answer has already come, its quit() had no loop to end, and exec() would sit out the
    // whole timeout.
    if (!done)
        loop.exec();
    if (!done)
        qFatal("page script did not answer within %d ms: %s", timeoutMs, qPrintable(script.left(300)));
    return result;
}

QPoint elementCentre(QWebEnginePage *page, const QString &selector)
{
    QString literal = selector;
    // Backslashes go first, or those added before the quotes would be doubled too. a[b="c"]
    // becomes a[b=\"c\"].
    literal.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
    const QVariantList box = runScript(page, QStringLiteral("(function () { var r = document.querySelector(\"%1\")"
                                                            ".getBoundingClientRect();"
                                                            " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                                                 .arg(literal))
                                 .toList();
    // A box with left 10 and width 25 has its centre at 22.5, which rounds to 23.
    return QPoint(qRound(box.value(0).toDouble()), qRound(box.value(1).toDouble()));
}

void clickAt(QWidget *target, const QPoint &at)
{
    QTest::mouseMove(target, at);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at);
}

bool waitUntilPageTakesInput(QWidget *target, QWebEnginePage *page, int timeoutMs)
{
    // In a world of its own, where the page's scripts can neither see the
    // probe nor remove it.
    constexpr quint32 probeWorld = QWebEngineScript::UserWorld + 41;
    // Listening on the window in the capture phase sees a move before handlers further down the
    // page can stop it.
    runScript(page, QStringLiteral("window.addEventListener('mousemove', function () {"
                                   " window.quendlyTestMoved = true; }, true); true"),
              10000, probeWorld);
    // The targets alternate between (1, 1) and (2, 1). A move is noticed by the check in a later
    // round, since it reaches the page asynchronously.
    int move = 0;
    return QTest::qWaitFor([&] {
        if (runScript(page, QStringLiteral("!!window.quendlyTestMoved"), 10000, probeWorld).toBool())
            return true;
        // A move to where the mouse already is is no move.
        QTest::mouseMove(target, QPoint(1 + move++ % 2, 1));
        return false;
    }, timeoutMs);
}

namespace {

// A stretch of text with line breaks and other controls made visible.
QString visible(const QString &text)
{
    // A character such as 0x07 comes out as \x07.
    QString shown;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            shown += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            shown += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            shown += QLatin1String("\\t");
        else if (c.unicode() < 0x20)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

} // namespace

QString textDifference(const QString &actual, const QString &expected)
{
    if (actual == expected)
        return {};
    constexpr qsizetype context = 40;
    // Ends as the length of the common start; if one text begins with the whole of the other, that
    // is the shorter one's size.
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const qsizetype line = expected.left(at).count(QLatin1Char('\n')) + 1;
    const qsizetype column = at - (expected.lastIndexOf(QLatin1Char('\n'), at - 1) + 1) + 1;
    auto around = [at](const QString &text) {
        // At position 100 this shows characters 60 to 99, the mark, then 100 to 139, with dots
        // where text was cut off.
        const qsizetype from = std::max<qsizetype>(0, at - context);
        return (from > 0 ? QStringLiteral("...") : QString()) + visible(text.mid(from, at - from))
               + QStringLiteral("[>>]") + visible(text.mid(at, context))
               + (at + context < text.size() ? QStringLiteral("...") : QString());
    };
    // Both excerpts go in through a single arg() call at the end, so that a %7 within the first is
    // not taken for the second one's place.
    return QStringLiteral("first difference at position %1 (line %2, column %3); %4 and %5 characters\n"
                          "   Actual: %6\n   Expected: %7")
        .arg(at)
        .arg(line)
        .arg(column)
        .arg(actual.size())
        .arg(expected.size())
        .arg(around(actual), around(expected));
}
