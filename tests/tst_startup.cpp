// Starting where the program cannot run: without a window system, and as
// root with the browser engine's sandbox on. Each says why, and what to do.
// And what every program answers to --help and --version, and the page file
// the page tool writes.
#include "composer.h"
#include "testkit.h"

#include <QProcess>
#include <QTest>

#include <unistd.h>

using namespace quendly;

// Runs the built programs as child processes and judges them from outside, by exit code, standard
// output and standard error. Each test has its own QProcess, so nothing passes from one to the
// next and their order does not matter. Where the window system or the sandbox decides the
// outcome, the test first edits a copy of the system environment, so that what the test runner
// inherited cannot.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void everyProgramAnswersHelpAndVersion_data();
    void everyProgramAnswersHelpAndVersion();
    void withoutADisplayItSaysSo();
    void thePageFileIsInTheCharacterSetItDeclares();
    void asRootWithTheSandboxItShowsWhy();
};

void TestStartup::everyProgramAnswersHelpAndVersion_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("says");
    const struct { const char *name, *path, *describes; } programs[] = {
        {"quendly", QUENDLY_BINARY, "Builds the HTML code of an online store for a Facebook page"},
        {"quendly-page", QUENDLY_PAGE_BINARY, "Prints the builder page exactly as Quendly writes it"},
        {"quendly-preview", QUENDLY_PREVIEW_BINARY, "Answers POST /preview.php with the store page"},
        {"quendly-store", QUENDLY_STORE_BINARY, "Makes the HTML code of an online store, as Quendly's window does"},
    };
    for (const auto &p : programs) {
        // This text is compared whole, newline included, so it changes with the version number;
        // the two help rows hold only a fragment to look for.
        QTest::addRow("%s --version", p.name) << p.path << "--version" << QStringLiteral("%1 2.3\n").arg(p.name);
        QTest::addRow("%s --help", p.name) << p.path << "--help" << QString::fromLatin1(p.describes);
        QTest::addRow("%s -h", p.name) << p.path << "-h" << QString::fromLatin1(p.describes);
    }
}

void TestStartup::everyProgramAnswersHelpAndVersion()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QString, says);
    QProcess process;
    // No display: the window program answers all the same, and opens nothing.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // An inherited QT_QPA_PLATFORM such as offscreen would let Qt start without a display and hide
    // that the program needs one, so it goes too.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1String(name));
    process.setProcessEnvironment(environment);
    process.start(program, {option});
    // This is false on a time-out and also when the program could not be started.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (option == QLatin1String("--version")) {
        QCOMPARE(out, says);
    } else {
        QVERIFY2(out.startsWith(QLatin1String("Usage: ")) && out.contains(says) && out.contains(QLatin1String("--version")),
                 qPrintable(out));
    }
}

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
    // The whole of standard error has to be this one line, so a Qt warning printed before it fails
    // the test as well.
    QCOMPARE(QString::fromLocal8Bit(program.readAllStandardError()),
             QStringLiteral("quendly: Quendly needs a graphical session: start it from a desktop, or in a terminal "
                            "of one (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"));
}

void TestStartup::thePageFileIsInTheCharacterSetItDeclares()
{
    QProcess page;
    page.start(QStringLiteral(QUENDLY_PAGE_BINARY), {});
    QVERIFY(page.waitForFinished(30000));
    QCOMPARE(page.exitCode(), 0);
    const QByteArray bytes = page.readAllStandardOutput();
    QVERIFY(bytes.contains("charset=windows-1252"));
    // "Livres en Français": one byte, 0xE7, as windows-1252 has it.
    QVERIFY(bytes.contains("Livres en Fran\xe7" "ais"));
    // These two bytes are ç in UTF-8. The literal above is split after \xe7 because a hex escape
    // takes in each hex digit that follows, and the a of "ais" is one.
    QVERIFY(!bytes.contains("\xc3\xa7"));
    // Its only letter outside ASCII is one windows-1252 shares with Latin-1.
    QCOMPARE(textDifference(QString::fromLatin1(bytes), composeBuilderPage(PageHosts::configured())), QString());
}

void TestStartup::asRootWithTheSandboxItShowsWhy()
{
    if (::geteuid() != 0)
        QSKIP("only root meets this");
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    // The flags could carry --no-sandbox, which would have the same effect as the variable above.
    environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    // The offscreen platform lets a message box open with no display, so a missing display is not
    // what stops the program.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUENDLY_BINARY), {});
    QVERIFY(program.waitForStarted());
    // Each read empties the channel, so the pieces are gathered here while the macro below repeats
    // its expression.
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
    // Waiting after the kill keeps QProcess from being destroyed with its process still running.
    program.waitForFinished();
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
