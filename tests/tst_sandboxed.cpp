// The path every real user takes: a normal user, with the browser engine's
// sandbox on. Run by sandboxed-user-check as an account of its own.
#include "application.h"
#include "mainwindow.h"
#include "pagefixture.h"
#include "previewwindow.h"
#include "programfixture.h"
#include "webbrowser.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

using namespace quendly;

namespace {

// Whether the process runs under the engine's seccomp sandbox.
QByteArray seccompOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return "unreadable";
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("Seccomp:"))
            return line.mid(8).trimmed();
    }
    return "none";
}

} // namespace

class TestSandboxed : public QObject
{
    Q_OBJECT

public:
    static void initMain() { prepareEngine(); }

private slots:
    void pageAndPreviewWorkInTheSandbox();
};

void TestSandboxed::pageAndPreviewWorkInTheSandbox()
{
    QVERIFY2(::geteuid() != 0, "run as a normal user");
    QVERIFY2(qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"), "run with the sandbox on");
    HostConfig config = HostConfig::configured();
    config.page.previewHost = QStringLiteral("127.0.0.1:%1").arg(freePort());
    QStringList failures;
    Application::Effects effects;
    effects.fatalError = [&failures](const QString &error) { failures.append(error); };
    Application program(config, {}, effects);
    MainWindow *form = program.showMainWindow();
    QSignalSpy ready(form->browser(), &WebBrowser::documentReady);
    QVERIFY(ready.wait(30000));
    // Mode 2: the seccomp filter of the engine's sandbox.
    QCOMPARE(seccompOf(form->browser()->page()->renderProcessPid()), QByteArray("2"));

    runScript(form->browser()->page(), QStringLiteral("document.myform.usamzcat.value = 'Watches'; generatecode();"
                                                      "document.myform.PB.click();"));
    QTRY_COMPARE(program.previewWindows().size(), 1);
    QWebEngineView *view = program.previewWindows().first()->view();
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("Preview"), 30000);
    QVERIFY(runScript(view->page(), QStringLiteral("document.body.innerHTML")).toString()
                .contains(QLatin1String("amzn_wdgt.searchIndex='Watches';")));
    QCOMPARE(seccompOf(view->page()->renderProcessPid()), QByteArray("2"));

    // The next preview comes in the window made ready as this one closed,
    // whose process started before the press: in the sandbox too.
    QPointer<PreviewWindow> shown = program.previewWindows().first();
    shown->close();
    QTRY_VERIFY(!shown);
    QTRY_COMPARE_WITH_TIMEOUT(hiddenPreviewWindows().size(), 1, 30000);
    const QPointer<PreviewWindow> next = hiddenPreviewWindows().first();
    QTRY_VERIFY_WITH_TIMEOUT(next && next->view()->page()->renderProcessPid() > 0, 30000);
    runScript(form->browser()->page(), QStringLiteral("document.myform.PB.click();"));
    QTRY_COMPARE(program.previewWindows().size(), 1);
    QCOMPARE(program.previewWindows().first(), next.data());
    QTRY_COMPARE_WITH_TIMEOUT(next->view()->title(), QStringLiteral("Preview"), 30000);
    QCOMPARE(seccompOf(next->view()->page()->renderProcessPid()), QByteArray("2"));
    QCOMPARE(failures, QStringList());
}

QTEST_MAIN(TestSandboxed)
#include "tst_sandboxed.moc"
