// Measures the program against the bare engine it embeds: start-up time and
// memory, generation, Build a new Store, and page composition.
//
//   quendly-bench [all]          everything, one table, the goals
//   quendly-bench startup|rest   only start-up and memory, or only the rest
//   quendly-bench child program  (internal) start the program, report when ready
//   quendly-bench child baseline (internal) start a bare engine view, report when ready
//   quendly-bench child page     (internal) the same view given the builder page
#include "builderpage.h"
#include "composer.h"
#include "fatalerror.h"
#include "form1.h"
#include "measure.h"
#include "previewservice.h"
#include "servicebench.h"
#include "webbrowser.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTextStream>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <cstdio>
#include <functional>

using namespace quendly;

namespace {

QTextStream out(stdout);

// Runs the event loop until `done` holds, checking every millisecond.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 60000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool exposed(QWidget *window)
{
    return window->windowHandle() && window->windowHandle()->isExposed();
}

QVariant runScript(QWebEnginePage *page, const QString &script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &value) {
        result = value;
        done = true;
    });
    waitUntil([&] { return done; });
    return result;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// A loaded program window, as main() makes it, with its own preview port.
struct Program
{
    HostConfig config = HostConfig::configured();
    Form1 *form = nullptr;

    Program()
    {
        config.page.previewHost = QStringLiteral("127.0.0.1:%1").arg(freePort());
        form = Form1::showNew(config);
        // As main() does: the service starts once the event loop runs.
        QTimer::singleShot(0, qApp, [host = config.page.previewHost] { startLocalPreviewService(host, qApp); });
        waitReady(form);
    }

    static void waitReady(Form1 *form)
    {
        bool ready = false;
        QObject::connect(form->browser(), &WebBrowser::documentReady, [&ready] { ready = true; });
        if (!waitUntil([&] { return ready && exposed(form); }))
            qFatal("the program window did not get ready");
    }
};

// The two processes whose start-up is compared. Each reports once its window
// is shown with its page in it, then ends.
int child(const QString &which)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    static int argc = 1;
    static char name[] = "quendly-bench";
    static char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    auto report = [] {
        out << "ready " << bench::treeResidentKiB(QCoreApplication::applicationPid()) << Qt::endl;
    };
    if (which == QLatin1String("program")) {
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/host/quendly.ico")));
        Program program;
        report();
        return 0;
    }
    QWidget window;
    window.resize(643, 426);
    auto *view = new QWebEngineView(&window);
    view->setGeometry(0, 25, 643, 337);
    bool loaded = false;
    QObject::connect(view, &QWebEngineView::loadFinished, [&loaded](bool ok) { loaded = ok; });
    // "page": the same bare view given the builder page, to tell the engine's
    // cost of the page from the program's own.
    if (which == QLatin1String("page"))
        view->setHtml(composeBuilderPage(PageHosts::configured()), QUrl(QStringLiteral("about:blank")));
    else
        view->setHtml(QStringLiteral("<p>Quendly</p>"));
    window.show();
    if (!waitUntil([&] { return loaded && exposed(&window); }))
        return 1;
    report();
    return 0;
}

struct StartUp
{
    QList<double> ms;
    QList<qint64> kib;
};

// Starts a child and times it from the start until it reports ready.
bool startOnce(const QString &which, StartUp &into)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("child"), which});
    QByteArray line;
    while (!line.contains('\n')) {
        if (!process.waitForReadyRead(60000))
            return false;
        line += process.readAllStandardOutput();
    }
    const double ms = clock.nsecsElapsed() / 1e6;
    process.waitForFinished(30000);
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.value(0) != "ready")
        return false;
    into.ms.append(ms);
    into.kib.append(words.value(1).toLongLong());
    return true;
}

struct Goal
{
    QString name;
    double value;
    double limit;
};

QList<Goal> goals;

void row(const QString &what, const QString &value)
{
    out << "| " << what.leftJustified(58) << " | " << value.rightJustified(24) << " |\n";
}

QString num(double value, int decimals = 2)
{
    return QString::number(value, 'f', decimals);
}

int printGoals()
{
    out << "\n";
    int met = 0;
    for (const Goal &goal : std::as_const(goals)) {
        const bool ok = goal.value <= goal.limit;
        met += ok;
        out << "goal " << goal.name << ": " << num(goal.value) << " (limit " << num(goal.limit) << ") "
            << (ok ? "met" : "missed") << "\n";
    }
    out << "goals: " << met << " met, " << goals.size() - met << " missed" << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && QByteArray(argv[1]) == "child")
        return child(QString::fromLatin1(argv[2]));
    const QByteArray only = argc == 2 ? QByteArray(argv[1]) : QByteArray("all");
    if (argc > 2 || !QByteArrayList{"all", "startup", "rest", "service"}.contains(only)) {
        std::fprintf(stderr, "usage: quendly-bench [all|startup|rest|service]\n");
        return 2;
    }

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    constexpr int startRuns = 15;

    out << "| measurement" << QString(48, QLatin1Char(' ')) << " | " << QStringLiteral("value").rightJustified(24) << " |\n";
    out << "|" << QString(60, QLatin1Char('-')) << "|" << QString(26, QLatin1Char('-')) << "|\n";

    // The preview service under load, and what it costs the window.
    if (only == "all" || only == "service") {
        const bench::ServiceFigures service = bench::measureService(QStringLiteral(QUENDLY_PREVIEW_BINARY));
        row(QStringLiteral("preview service, keep-alive, %1 clients (requests/s)").arg(service.clients),
            num(service.requestsPerSecond, 0));
        row(QStringLiteral("  latency median / p99 (us)"), num(service.medianUs, 0) + QStringLiteral(" / ") + num(service.p99Us, 0));
        row(QStringLiteral("  peak memory answering a 1 MiB request (MiB)"), num(service.largestRequestPeakMiB, 1));
        row(QStringLiteral("  GUI thread's longest stall, %1 slow + 1 MiB (ms)").arg(service.slowConnections),
            num(service.longestGuiStallMs, 1));
        goals.append({QStringLiteral("service-gui-stall-ms"), service.longestGuiStallMs, 16});
        goals.append({QStringLiteral("service-1mib-request-peak-mib"), service.largestRequestPeakMiB, 4});
        out.flush();
    }
    if (only == "service")
        return printGoals();

    // Start-up and memory, program and bare engine taking turns.
    StartUp program, baseline, enginePage;
    for (int i = 0; i < startRuns && only != "rest"; ++i) {
        if (!startOnce(QStringLiteral("program"), program) || !startOnce(QStringLiteral("baseline"), baseline)
            || !startOnce(QStringLiteral("page"), enginePage))
            qFatal("a start-up run failed");
    }
    const double startProgram = bench::median(program.ms), startBaseline = bench::median(baseline.ms);
    if (only != "rest") {
        const double memProgram = bench::median(program.kib) / 1024.0, memBaseline = bench::median(baseline.kib) / 1024.0;
        row(QStringLiteral("start-up, program (median of %1, ms)").arg(startRuns), num(startProgram, 1));
        row(QStringLiteral("start-up, bare engine view (median of %1, ms)").arg(startRuns), num(startBaseline, 1));
        row(QStringLiteral("start-up ratio program / bare"), num(startProgram / startBaseline));
        row(QStringLiteral("start-up, bare view given the builder page (ms)"), num(bench::median(enginePage.ms), 1));
        row(QStringLiteral("  ratio to the bare view: the engine's cost of the page"),
            num(bench::median(enginePage.ms) / startBaseline));
        row(QStringLiteral("memory of process tree, program (MiB)"), num(memProgram, 1));
        row(QStringLiteral("memory of process tree, bare engine view (MiB)"), num(memBaseline, 1));
        row(QStringLiteral("memory ratio program / bare"), num(memProgram / memBaseline));
        goals.append({QStringLiteral("startup-ratio"), startProgram / startBaseline, 1.10});
        goals.append({QStringLiteral("memory-ratio"), memProgram / memBaseline, 1.10});
        out.flush();
    }
    if (only == "startup")
        return 0;

    // Generation: a press of the button until the code window is shown,
    // timed inside the page around the button's own click. The page's clock
    // ticks in steps of 100 us (the engine coarsens it), so each sample is
    // the mean of 10 presses in a row: 1000 samples, 10,000 presses a type.
    {
        Program loaded;
        QWebEnginePage *page = loaded.form->browser()->page();
        runScript(page, QStringLiteral("document.myform.uscat.value = '281'; document.myform.usamzcat.value = 'Jewelry';"));
        for (const char *type : {"ebay", "amazon", "ebayamazon", "amazonebay"}) {
            const QVariantList samples = runScript(page, QStringLiteral(
                "(function(){ document.myform.storetype.value = '%1'; changemystore(); var d = [];"
                " for (var s = 0; s < 1000; s++) { var t = performance.now(), took = 0;"
                "  for (var i = 0; i < 10; i++) { t = performance.now(); document.myform.B1.click(); took += performance.now() - t;"
                "   if (document.getElementById('codewindow').style.visibility != 'visible') return [];"
                "   closecodewindow(); }"
                "  d.push(took / 10); } return d; })()").arg(QLatin1String(type))).toList();
            if (samples.size() != 1000)
                qFatal("generation did not show the code window for %s", type);
            QList<double> us;
            for (const QVariant &ms : samples)
                us.append(ms.toDouble() * 1000.0);
            const double med = bench::median(us), p99 = bench::percentile(us, 0.99);
            row(QStringLiteral("generation \"%1\", median / p99 (us)").arg(QLatin1String(type)),
                num(med, 0) + QStringLiteral(" / ") + num(p99, 0));
            goals.append({QStringLiteral("generation-%1-median-us").arg(QLatin1String(type)), med, 1000});
        }
        out.flush();

        // Build a new Store until the fresh page is ready, 100 times.
        QList<double> rebuildMs;
        qint64 after10 = 0, after100 = 0;
        Form1 *form = loaded.form;
        for (int i = 1; i <= 100; ++i) {
            Form1 *fresh = nullptr;
            QObject::connect(form, &Form1::replaced, [&fresh](Form1 *f) { fresh = f; });
            QElapsedTimer clock;
            clock.start();
            form->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
            Program::waitReady(fresh);
            rebuildMs.append(clock.nsecsElapsed() / 1e6);
            form = fresh;
            if (i == 10 || i == 100) {
                // Let the old window's parts go before looking at memory.
                waitUntil([] { return false; }, 500);
                (i == 10 ? after10 : after100) = bench::treeResidentKiB(QCoreApplication::applicationPid());
            }
        }
        const double rebuild = bench::median(rebuildMs);
        row(QStringLiteral("Build a new Store until ready (median of 100, ms)"), num(rebuild, 1));
        if (startProgram > 0) {
            row(QStringLiteral("rebuild / cold start-up"), num(rebuild / startProgram));
            goals.append({QStringLiteral("rebuild-vs-cold-start"), rebuild / startProgram, 1.0});
        }
        row(QStringLiteral("memory after 10 / after 100 rebuilds (MiB)"),
            num(after10 / 1024.0, 1) + QStringLiteral(" / ") + num(after100 / 1024.0, 1));
        goals.append({QStringLiteral("memory-100-vs-10-rebuilds"), double(after100) / after10, 1.05});
        delete form;
    }
    out.flush();

    // A long session: 200 rounds of typing a keyword, generating, copying,
    // closing, About and X, and Build a new Store, in one process.
    {
        int scriptErrors = 0, failures = 0;
        setFatalErrorHandler([&failures](const QString &) { ++failures; });
        Program loaded;
        Form1 *form = loaded.form;
        qint64 after20 = 0, after200 = 0;
        QElapsedTimer clock;
        clock.start();
        for (int round = 1; round <= 200; ++round) {
            QObject::connect(form->browser()->builderPage(), &BuilderPage::scriptError,
                             [&scriptErrors] { ++scriptErrors; });
            QWebEnginePage *page = form->browser()->page();
            const bool shown = runScript(page, QStringLiteral(
                "document.myform.primarykey.value = 'round %1 \u2013 men\\'s watches';"
                "document.myform.storetype.value = '%2'; changemystore();"
                "document.myform.uscat.value = '281'; document.myform.usamzcat.value = 'Watches';"
                "document.myform.B1.click(); selectmycode();"
                "var shown = document.getElementById('codewindow').style.visibility == 'visible';"
                "closecodewindow(); shown").arg(round).arg(QLatin1String(round % 2 ? "ebayamazon" : "amazon"))).toBool();
            if (!shown)
                qFatal("round %d generated no code", round);
            form->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
            form->findChild<QPushButton *>(QStringLiteral("Command5"))->click();
            Form1 *fresh = nullptr;
            QObject::connect(form, &Form1::replaced, [&fresh](Form1 *f) { fresh = f; });
            form->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
            Program::waitReady(fresh);
            form = fresh;
            if (round == 20 || round == 200) {
                waitUntil([] { return false; }, 500);
                (round == 20 ? after20 : after200) = bench::treeResidentKiB(QCoreApplication::applicationPid());
            }
        }
        row(QStringLiteral("session soak, 200 rounds (s)"), num(clock.elapsed() / 1000.0, 1));
        row(QStringLiteral("  script errors / engine failures"), QStringLiteral("%1 / %2").arg(scriptErrors).arg(failures));
        row(QStringLiteral("  memory after 20 / after 200 rounds (MiB)"),
            num(after20 / 1024.0, 1) + QStringLiteral(" / ") + num(after200 / 1024.0, 1));
        goals.append({QStringLiteral("soak-memory-200-vs-20-rounds"), double(after200) / after20, 1.05});
        goals.append({QStringLiteral("soak-script-errors-and-failures"), double(scriptErrors + failures), 0});
        setFatalErrorHandler({});
        delete form;
    }
    out.flush();

    // Composition against a plain copy of a string as long as the page.
    {
        const PageHosts hosts = PageHosts::configured();
        QString page = composeBuilderPage(hosts);
        QList<double> composeNs, copyNs;
        qsizetype sink = 0;
        for (int i = 0; i < 2000; ++i) {
            QElapsedTimer clock;
            clock.start();
            const QString composed = composeBuilderPage(hosts);
            composeNs.append(clock.nsecsElapsed());
            sink += composed.size();
            clock.restart();
            const QString copy(page.constData(), page.size());
            copyNs.append(clock.nsecsElapsed());
            sink += copy.size();
        }
        const double compose = bench::median(composeNs), copy = bench::median(copyNs);
        row(QStringLiteral("compose the page (median of 2000, us)"), num(compose / 1000.0, 1));
        row(QStringLiteral("copy a string of its length (median of 2000, us)"), num(copy / 1000.0, 1));
        row(QStringLiteral("composition / copy (page of %1 characters)").arg(sink / 4000), num(compose / copy));
        goals.append({QStringLiteral("composition-vs-copy"), compose / copy, 4.0});
    }

    return printGoals();
}
