// Starting where the program cannot run: without a window system, and as
// root with the browser engine's sandbox on. Each says why, and what to do.
#include <QProcess>
#include <QTest>

#include <unistd.h>

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void withoutADisplayItSaysSo();
    void asRootWithTheSandboxItShowsWhy();
};

void TestStartup::withoutADisplayItSaysSo()
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUENDLY_BINARY), {});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
             QStringLiteral("quendly: Quendly needs a graphical session: start it from a desktop, or in a terminal "
                            "of one (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"));
}

void TestStartup::asRootWithTheSandboxItShowsWhy()
{
    if (::geteuid() != 0)
        QSKIP("only root meets this");
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUENDLY_BINARY), {});
    QVERIFY(program.waitForStarted());
    QByteArray said;
    QTRY_VERIFY_WITH_TIMEOUT((said += program.readAllStandardError()).contains("Start Quendly as a normal user."),
                             20000);
    QVERIFY2(said.contains("Quendly cannot start as root: its web browser component keeps web pages in a sandbox"),
             said.constData());
    // The message box waits for its user, where before the program had
    // already ended.
    QTest::qWait(1000);
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished();
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
