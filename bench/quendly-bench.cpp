// Measures the program against the floor it stands on, a bare engine view
// (quendly-bare, built from Qt alone): start-up time and memory, generation,
// Build a new Store, a preview window, a long session, the first composition
// of the page, and the preview service.
//
//   quendly-bench [all]                 everything, one table, the goals
//   quendly-bench startup|rest|generation|rebuild|composition|preview|service|typing|store
//                                       one part
//   quendly-bench at                    start-up with an assistive technology present (needs a
//                                       window system and a session bus; bench/run gives both)
//   quendly-bench child program         (internal) the program: "ready" at its first frame, then waits
//   quendly-bench child compose         (internal) times the first composition of a fresh process
#include "application.h"
#include "builderpage.h"
#include "composer.h"
#include "frames.h"
#include "mainwindow.h"
#include "measure.h"
#include "previewgate.h"
#include "previewservice.h"
#include "previewwindow.h"
#include "servicebench.h"
#include "startupcheck.h"
#include "standin.h"
#include "testkit.h"
#include "webbrowser.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>

using namespace quendly;

namespace {

QTextStream out(stdout);

// Runs the event loop for a while, without polling.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

HostConfig benchConfig()
{
    HostConfig config = HostConfig::configured();
    config.page.previewHost = QStringLiteral("127.0.0.1:%1").arg(freePort());
    return config;
}

// Shows the program's window as main() does and waits for its first frame
// after the page's load.
MainWindow *showProgram(Application &program)
{
    MainWindow *form = program.showMainWindow();
    bench::FrameAfterLoad frame(form->browser()->page(), false);
    QObject::connect(form->browser(), &WebBrowser::documentReady, form, [&frame] { frame.loaded(); });
    if (!frame.wait())
        qFatal("the program window did not draw its page");
    return form;
}

// "Build a new Store" on the program's window, until the fresh window's first frame.
MainWindow *rebuild(Application &program)
{
    MainWindow *form = program.mainWindow();
    MainWindow *fresh = nullptr;
    std::unique_ptr<bench::FrameAfterLoad> frame;
    const auto connection = QObject::connect(&program, &Application::mainWindowReplaced, [&](MainWindow *f) {
        fresh = f;
        frame = std::make_unique<bench::FrameAfterLoad>(f->browser()->page(), false);
        QObject::connect(f->browser(), &WebBrowser::documentReady, f, [&frame] { frame->loaded(); });
    });
    form->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    while (!fresh)
        settle(1);
    QObject::disconnect(connection);
    if (!frame->wait())
        qFatal("Build a new Store did not draw a fresh page");
    return fresh;
}

void prepareEnvironmentAsMain()
{
    quendly::prepareEngineEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

int child(const QString &which)
{
    static int argc = 1;
    static char name[] = "quendly-bench";
    static char *argv[] = {name, nullptr};
    if (which == QLatin1String("compose")) {
        // Only what the first composition needs, as at start-up.
        QCoreApplication app(argc, argv);
        QElapsedTimer clock;
        clock.start();
        const QString page = composeBuilderPage(PageHosts::configured());
        const qint64 ns = clock.nsecsElapsed();
        out << (page.isEmpty() ? -1.0 : ns / 1000.0) << Qt::endl;
        return 0;
    }
    if (which == QLatin1String("compose-floor")) {
        // What no composition can do without: its texts read from the
        // program's resources, decoded and put one after the other.
        QCoreApplication app(argc, argv);
        QElapsedTimer clock;
        clock.start();
        QString all;
        for (const QString &root : {QStringLiteral(":/page"), QStringLiteral(":/generator")}) {
            QDirIterator files(root, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                if (file.open(QIODevice::ReadOnly))
                    all += QString::fromUtf8(file.readAll());
            }
        }
        const qint64 ns = clock.nsecsElapsed();
        out << (all.isEmpty() ? -1.0 : ns / 1000.0) << Qt::endl;
        return 0;
    }
    // As main() does.
    prepareEnvironmentAsMain();
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/host/quendly.ico")));
    Application program(HostConfig::configured());
    showProgram(program);
    out << "ready" << Qt::endl;
    return bench::waitForEndOfInput();
}

struct Run
{
    double ms = 0;
    double pssMiB = 0;
    double rssMiB = 0;
};

// Starts a process and times it until it says "ready"; then takes its
// memory while it stands still, and lets it go.
Run startOnce(const QString &program, const QStringList &arguments,
              const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    QByteArray line;
    while (!line.contains('\n')) {
        if (!process.waitForReadyRead(60000))
            qFatal("%s did not get ready", qPrintable(program));
        line += process.readAllStandardOutput();
    }
    Run run;
    run.ms = clock.nsecsElapsed() / 1e6;
    if (line.trimmed() != "ready")
        qFatal("%s: %s", qPrintable(program), line.constData());
    run.pssMiB = bench::treeProportionalKiB(process.processId()) / 1024.0;
    run.rssMiB = bench::treeResidentKiB(process.processId()) / 1024.0;
    process.closeWriteChannel();
    if (!process.waitForFinished(30000))
        process.kill();
    return run;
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

// "median [min–max]"
QString withSpread(const QList<double> &values, int decimals)
{
    const bench::Spread s = bench::spread(values);
    return num(s.median, decimals) + QStringLiteral(" [") + num(s.min, decimals) + QStringLiteral("–")
           + num(s.max, decimals) + QStringLiteral("]");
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

// The builder page as the program writes it, in a file for the bare view.
QString pageFile()
{
    static QTemporaryFile file;
    if (!file.isOpen()) {
        QProcess page;
        page.start(QStringLiteral(QUENDLY_PAGE_BINARY), {});
        if (!page.waitForFinished() || !file.open())
            qFatal("cannot write the builder page to a file");
        file.write(page.readAllStandardOutput());
        file.flush();
    }
    return file.fileName();
}

QProcessEnvironment environmentWith(const char *name, const char *value)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(name), QLatin1String(value));
    return environment;
}

QList<double> field(const QList<Run> &runs, double Run::*member)
{
    QList<double> values;
    for (const Run &run : runs)
        values.append(run.*member);
    return values;
}

void startUp()
{
    // Interleaved: each round starts the program (with its accessibility on,
    // as it starts, and off), and both bare views in turn, so that whatever
    // the machine is doing weighs on all of them; every other round in the
    // opposite order, so that none is always the one started first, after
    // the round before has let go of its memory and files. One round's
    // ratio lands anywhere within a quarter of its median; with fifteen
    // rounds the program's median against itself (accessibility off) was
    // up to 10 % apart from run to run, more than the goals allow.
    constexpr int rounds = 60;
    const QStringList programChild = {QStringLiteral("child"), QStringLiteral("program")};
    const QProcessEnvironment accessibilityOff = environmentWith("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "0");
    QList<Run> program, withoutAccessibility, blank, page;
    QList<double> vsBlank, vsPage, pssRatio, pssVsPage, accessibilityMs, accessibilityPss;
    for (int i = 0; i < rounds; ++i) {
        const std::function<void()> starts[] = {
            [&] { program.append(startOnce(QCoreApplication::applicationFilePath(), programChild)); },
            [&] {
                withoutAccessibility.append(
                    startOnce(QCoreApplication::applicationFilePath(), programChild, accessibilityOff));
            },
            [&] { blank.append(startOnce(QStringLiteral(QUENDLY_BARE_BINARY), {QStringLiteral("blank")})); },
            [&] { page.append(startOnce(QStringLiteral(QUENDLY_BARE_BINARY), {QStringLiteral("page"), pageFile()})); },
        };
        constexpr int count = int(std::size(starts));
        for (int k = 0; k < count; ++k)
            starts[i % 2 ? count - 1 - k : k]();
        vsBlank.append(program.last().ms / blank.last().ms);
        vsPage.append(program.last().ms / page.last().ms);
        pssRatio.append(program.last().pssMiB / blank.last().pssMiB);
        pssVsPage.append(program.last().pssMiB / page.last().pssMiB);
        accessibilityMs.append(program.last().ms / withoutAccessibility.last().ms);
        accessibilityPss.append(program.last().pssMiB / withoutAccessibility.last().pssMiB);
    }
    row(QStringLiteral("start-up to first frame, program (ms, %1 rounds)").arg(rounds), withSpread(field(program, &Run::ms), 1));
    row(QStringLiteral("start-up, bare view, about:blank (ms)"), withSpread(field(blank, &Run::ms), 1));
    row(QStringLiteral("start-up, bare view given the builder page (ms)"), withSpread(field(page, &Run::ms), 1));
    row(QStringLiteral("start-up ratio program / bare about:blank"), withSpread(vsBlank, 2));
    row(QStringLiteral("start-up ratio program / bare with the page"), withSpread(vsPage, 2));
    row(QStringLiteral("memory (PSS of process tree), program (MiB)"), withSpread(field(program, &Run::pssMiB), 1));
    row(QStringLiteral("memory (PSS), bare view, about:blank (MiB)"), withSpread(field(blank, &Run::pssMiB), 1));
    row(QStringLiteral("memory (PSS), bare view given the builder page (MiB)"), withSpread(field(page, &Run::pssMiB), 1));
    row(QStringLiteral("memory ratio program / bare (PSS)"), withSpread(pssRatio, 2));
    row(QStringLiteral("memory ratio program / bare with the page (PSS)"), withSpread(pssVsPage, 2));
    row(QStringLiteral("  resident, program / bare (MiB, counts shared twice)"),
        num(bench::median(field(program, &Run::rssMiB)), 1) + QStringLiteral(" / ")
            + num(bench::median(field(blank, &Run::rssMiB)), 1));
    row(QStringLiteral("start-up, program, accessibility off (ms)"), withSpread(field(withoutAccessibility, &Run::ms), 1));
    row(QStringLiteral("  ratio accessibility on / off, no AT (start-up)"), withSpread(accessibilityMs, 2));
    row(QStringLiteral("  ratio accessibility on / off, no AT (PSS)"), withSpread(accessibilityPss, 2));
    goals.append({QStringLiteral("startup-vs-bare-about-blank"), bench::median(vsBlank), 1.15});
    goals.append({QStringLiteral("startup-vs-bare-with-page"), bench::median(vsPage), 1.03});
    goals.append({QStringLiteral("memory-pss-vs-bare"), bench::median(pssRatio), 1.10});
    goals.append({QStringLiteral("memory-pss-vs-bare-with-page"), bench::median(pssVsPage), 1.10});
    goals.append({QStringLiteral("accessibility-startup-cost-without-at"), bench::median(accessibilityMs), 1.05});
    out.flush();
}

void assistiveTechnology()
{
    // Run on a window system with an accessibility bus (bench/run does so
    // under Xvfb and a D-Bus session of its own): the program as an
    // assistive technology finds it, Qt's bridge on, against the same
    // program with no assistive technology, interleaved.
    constexpr int rounds = 9;
    const QStringList programChild = {QStringLiteral("child"), QStringLiteral("program")};
    const QProcessEnvironment present = environmentWith("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QList<Run> with, without;
    QList<double> ms, pss;
    for (int i = 0; i < rounds; ++i) {
        with.append(startOnce(QCoreApplication::applicationFilePath(), programChild, present));
        without.append(startOnce(QCoreApplication::applicationFilePath(), programChild));
        ms.append(with.last().ms / without.last().ms);
        pss.append(with.last().pssMiB / without.last().pssMiB);
    }
    row(QStringLiteral("start-up, an AT present / none (ms, %1 rounds, Xvfb)").arg(rounds),
        num(bench::median(field(with, &Run::ms)), 1) + QStringLiteral(" / ") + num(bench::median(field(without, &Run::ms)), 1));
    row(QStringLiteral("  ratio (start-up)"), withSpread(ms, 2));
    row(QStringLiteral("memory (PSS), an AT present / none (MiB)"),
        num(bench::median(field(with, &Run::pssMiB)), 1) + QStringLiteral(" / ")
            + num(bench::median(field(without, &Run::pssMiB)), 1));
    row(QStringLiteral("  ratio (PSS)"), withSpread(pss, 2));
    out.flush();
}

void previewToFirstFrame()
{
    // Preview pressed until the preview window's first frame, against a
    // bare view opening the same page, served the same way, in a new window
    // with a profile of its own, in interleaved rounds, in this process.
    // The program makes the next preview's window ready as one closes: every
    // round but the first has it, as every preview but a session's first
    // does; the first round's is shown apart.
    constexpr int rounds = 15;
    Application program(benchConfig());
    MainWindow *form = showProgram(program);
    QWebEnginePage *builder = form->browser()->page();
    runScript(builder, QStringLiteral("document.myform.usamzcat.value = 'Jewelry'; generatecode();"));
    const QString code = runScript(builder, QStringLiteral("document.previewform.preview.value")).toString();
    PreviewService service;
    if (!service.listen({QHostAddress(QHostAddress::LocalHost), 0}))
        qFatal("the bare view's preview service did not start");
    const QUrl served(QStringLiteral("http://127.0.0.1:%1").arg(service.port()) + QString::fromLatin1(service.keepPage(code)));
    // What the widget check in the page's head costs: the same page from a
    // plain server, with it and without it.
    const QByteArray page = previewPage(code);
    const QByteArray head = previewPageHead();
    QByteArray withoutCheck = page;
    withoutCheck.replace(head.indexOf("<script>"), head.indexOf("</script>\n") + 10 - head.indexOf("<script>"), "");
    StandIn checked(page), unchecked(withoutCheck);
    // The bare views' servers are reached as the program's kept pages are:
    // through the preview gate, which every page in this process goes
    // through.
    const PreviewGate::Pass floors = PreviewGate::allowHosts(
        {QStringLiteral("127.0.0.1:%1").arg(service.port()), checked.host(), unchecked.host()});
    QList<double> programMs, pressMs, bareMs, checkedMs, uncheckedMs, ratio;
    const auto previewOnce = [&] {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<bench::FrameAfterLoad> frame;
        const auto connection = QObject::connect(&program, &Application::previewOpened, [&](PreviewWindow *w) {
            pressMs.append(clock.nsecsElapsed() / 1e6);
            frame = std::make_unique<bench::FrameAfterLoad>(w->view()->page());
        });
        runScript(builder, QStringLiteral("document.myform.PB.click()"));
        while (!frame)
            settle(1);
        QObject::disconnect(connection);
        if (!frame->wait())
            qFatal("the preview window drew no frame");
        programMs.append(clock.nsecsElapsed() / 1e6);
        frame.reset();
        for (PreviewWindow *window : program.previewWindows())
            delete window;
    };
    const auto bareFrameMs = [](const QWebEngineHttpRequest &request) {
        QElapsedTimer bareClock;
        bareClock.start();
        auto profile = std::make_unique<QWebEngineProfile>();
        auto window = std::make_unique<QWidget>();
        window->resize(800, 600);
        auto *view = new QWebEngineView(window.get());
        view->setPage(new QWebEnginePage(profile.get(), view));
        view->resize(800, 600);
        bench::FrameAfterLoad bareFrame(view->page());
        view->load(request);
        window->show();
        if (!bareFrame.wait())
            qFatal("the bare preview drew no frame");
        const double ms = bareClock.nsecsElapsed() / 1e6;
        delete view->page();
        return ms;
    };
    for (int i = 0; i < rounds; ++i) {
        // Every other round the bare view goes first, so that neither is
        // always the one that follows the other's render process going.
        if (i % 2 == 0) {
            previewOnce();
            settle(100);
        }
        bareMs.append(bareFrameMs(QWebEngineHttpRequest(served)));
        settle(100);
        if (i % 2) {
            previewOnce();
            settle(100);
        }
        checkedMs.append(bareFrameMs(QWebEngineHttpRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(checked.port())))));
        settle(100);
        uncheckedMs.append(
            bareFrameMs(QWebEngineHttpRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(unchecked.port())))));
        ratio.append(programMs.last() / bareMs.last());
        settle(200);
    }
    row(QStringLiteral("Preview to the preview's first frame (ms, %1 rounds)").arg(rounds), withSpread(programMs, 1));
    row(QStringLiteral("  of which the press, to the window's request (ms)"), withSpread(pressMs, 1));
    row(QStringLiteral("  bare view, own profile, same page (ms)"), withSpread(bareMs, 1));
    row(QStringLiteral("  ratio"), withSpread(ratio, 2));
    row(QStringLiteral("  the first round, no window ready: program / bare (ms)"),
        num(programMs.first(), 1) + QStringLiteral(" / ") + num(bareMs.first(), 1));
    row(QStringLiteral("  bare view, plain server, with the widget check (ms)"), withSpread(checkedMs, 1));
    row(QStringLiteral("  bare view, plain server, without it (ms)"), withSpread(uncheckedMs, 1));
    goals.append({QStringLiteral("preview-vs-bare"), bench::median(ratio), 1.05});
    out.flush();
}

// Times presses of "Generate HTML Code" in `page`, each until the code
// window has been laid out and whatever the press set off in the same task
// and its microtasks (the page's own script, and in the program the host's
// observers of the code window) has run: a press, then, in a microtask
// queued after the observers', the window's restyle and layout. Not in a
// task of its own: the engine may draw a frame before such a task, with the
// restyle and layout in it and its paint too, and at long keywords it did
// so in about half the program's presses and a quarter of the bare view's,
// so that the figure was the engine's choice of when to draw. Each press is
// made as a user's is: with the keyboard on Generate (a click puts it
// there), after the frame that showed the window closed again, and from a
// page laid out with the press's keyword in its field; after
// each, the frame that shows the window, and what comes in the task after it
// (in the program, the keyboard's move into the window), timed from that
// frame's start, and the window closed. Each press is for another keyword
// of `length` characters, so the code and its layout are new each time. The
// page's clock ticks in 100 us steps: a sample is the mean of ten presses.
// Microseconds, `samples` of each. With them, where each press's time went,
// summed over all presses (the clock's steps even out over so many): the
// page's own script up to the end of the click, the microtasks after it (the
// program's observers), the restyle, and the layout.
struct GenerationSamples
{
    QList<double> press;
    QList<double> afterFrame;
    std::array<double, 4> partsUs{};
    int presses = 0;

    GenerationSamples &operator+=(const GenerationSamples &more)
    {
        press += more.press;
        afterFrame += more.afterFrame;
        for (size_t i = 0; i < partsUs.size(); ++i)
            partsUs[i] += more.partsUs[i];
        presses += more.presses;
        return *this;
    }
};

GenerationSamples generationSamples(QWebEnginePage *page, int length, int samples)
{
    const QString script = QStringLiteral(R"((function (length) {
        window.quendlyBenchGeneration = null;
        var key = ''; while (key.length < length) key += 'gold ring '; key = key.slice(0, length - 1);
        var taken = [], after = [], presses = 0, took = 0, tookAfter = 0, started = 0, frame = 0;
        var parts = [0, 0, 0, 0], clicked = 0;
        var next = new MessageChannel();
        var codeWindow = document.getElementById('codewindow');
        var framed = function (then) { requestAnimationFrame(function () { setTimeout(then, 0); }); };
        next.port1.onmessage = function () {
            document.myform.primarykey.value = key + (presses % 10);
            document.myform.B1.focus();
            // From a settled page: the keyword just set leaves its field to
            // be laid out again, which a move of the keyboard here (in the
            // program, its way back from the window may still be due) would
            // do before the clock starts in one view and not in the other.
            codeWindow.getBoundingClientRect();
            started = performance.now();
            document.myform.B1.click();
            clicked = performance.now();
            Promise.resolve().then(function () {
                var microtasks = performance.now();
                getComputedStyle(codeWindow).visibility;
                var styled = performance.now();
                codeWindow.getBoundingClientRect(); document.myform.GeneratedCode.scrollHeight;
                var end = performance.now();
                took += end - started;
                parts[0] += clicked - started; parts[1] += microtasks - clicked;
                parts[2] += styled - microtasks; parts[3] += end - styled;
                shown();
            });
        };
        var shown = function () {
            if (codeWindow.style.visibility != 'visible') { window.quendlyBenchGeneration = {press: []}; return; }
            requestAnimationFrame(function () {
                frame = performance.now();
                setTimeout(function () {
                    tookAfter += performance.now() - frame;
                    closecodewindow();
                    if (++presses % 10 == 0) { taken.push(took * 100); after.push(tookAfter * 100); took = tookAfter = 0; }
                    if (taken.length == %2) { window.quendlyBenchGeneration = {press: taken, afterFrame: after, parts: parts, presses: presses}; return; }
                    framed(function () { next.port2.postMessage(0); });
                }, 0);
            });
        };
        next.port2.postMessage(0);
    })(%1))").arg(length).arg(samples);
    runScript(page, script);
    QVariant done;
    QElapsedTimer waited;
    waited.start();
    while ((done = runScript(page, QStringLiteral("window.quendlyBenchGeneration"))).isNull()
           && waited.elapsed() < 600000)
        settle(50);
    GenerationSamples us;
    const QVariantMap taken = done.toMap();
    for (const QVariant &sample : taken.value(QStringLiteral("press")).toList())
        us.press.append(sample.toDouble());
    for (const QVariant &sample : taken.value(QStringLiteral("afterFrame")).toList())
        us.afterFrame.append(sample.toDouble());
    const QVariantList parts = taken.value(QStringLiteral("parts")).toList();
    for (size_t i = 0; i < us.partsUs.size() && i < size_t(parts.size()); ++i)
        us.partsUs[i] = parts.at(int(i)).toDouble() * 1000;
    us.presses = taken.value(QStringLiteral("presses")).toInt();
    if (us.press.size() != samples)
        qFatal("generation did not show the code window for a keyword of %d", length);
    return us;
}

void generation()
{
    // A press of "Generate HTML Code" in the program's window, against the
    // same press in a bare engine view given the same page (the page the
    // program composes, with nothing of the program around it), in turn at
    // each keyword length.
    const HostConfig config = benchConfig();
    Application program(config);
    MainWindow *form = showProgram(program);
    QWebEngineView bare;
    bare.resize(form->browser()->size());
    bench::FrameAfterLoad bareFrame(bare.page(), true);
    bare.setHtml(composeBuilderPage(config.page), QUrl(QStringLiteral("about:blank")));
    bare.show();
    if (!bareFrame.wait())
        qFatal("the bare view did not draw the builder page");
    const QString chooseStore = QStringLiteral(
        "document.myform.storetype.value = 'ebayamazon'; changemystore();"
        "document.myform.uscat.value = '281'; document.myform.usamzcat.value = 'Jewelry';");
    runScript(form->browser()->page(), chooseStore);
    runScript(bare.page(), chooseStore);
    // A keyword of 20,000 characters takes tens of milliseconds a press.
    // The two take turns, two samples each, which goes first changing every
    // turn, so that what else the machine does falls on both alike. The
    // machine's pace drifts over seconds: at twenty samples a turn, the same
    // page in two bare views measured from 0.94 to 1.03 of each other, more
    // than the goal allows; at two, from 0.975 to 0.997.
    constexpr int perTurn = 2;
    for (const auto &[length, samples] : {std::pair{20, 200}, std::pair{1000, 200}, std::pair{20000, 30}}) {
        GenerationSamples programUs, bareUs;
        for (int turn = 0; turn < samples / perTurn; ++turn) {
            QWebEnginePage *first = turn % 2 ? bare.page() : form->browser()->page();
            QWebEnginePage *second = turn % 2 ? form->browser()->page() : bare.page();
            const GenerationSamples a = generationSamples(first, length, perTurn);
            const GenerationSamples b = generationSamples(second, length, perTurn);
            programUs += turn % 2 ? b : a;
            bareUs += turn % 2 ? a : b;
        }
        const double ratio = bench::median(programUs.press) / bench::median(bareUs.press);
        const auto medianAndTail = [](const QList<double> &us) {
            return num(bench::median(us), 0) + QStringLiteral(" / p99 ") + num(bench::percentile(us, 0.99), 0);
        };
        row(QStringLiteral("generation with layout, keyword of %L1 (us)").arg(length), medianAndTail(programUs.press));
        row(QStringLiteral("  bare view given the same page (us)"), medianAndTail(bareUs.press));
        row(QStringLiteral("  ratio"), num(ratio, 2));
        row(QStringLiteral("  its frame and the task after, program / bare (us)"),
            num(bench::median(programUs.afterFrame), 0) + QStringLiteral(" / ") + num(bench::median(bareUs.afterFrame), 0));
        // Not goals: where the difference lies.
        const auto parts = [](const GenerationSamples &us) {
            QStringList each;
            for (double part : us.partsUs)
                each.append(num(part / us.presses, 0));
            return each.join(QLatin1Char('/'));
        };
        row(QStringLiteral("  script/microtasks/restyle/layout, program"), parts(programUs));
        row(QStringLiteral("  the same, bare (us, mean of all presses)"), parts(bareUs));
        goals.append({QStringLiteral("generation-%1-vs-bare").arg(length), ratio, 1.05});
    }
    out.flush();
}

void storeBatch()
{
    // quendly-store: a batch of 1,000 keywords against a single store, the
    // difference shared out as the cost of one store; against the window's
    // own generation of one store, as the generation rows time it (a press
    // of Generate until the code window has been laid out, the code read,
    // and the window closed again), in the program's page. Start-up: a single store made from the start of the
    // process to its end, against the program's start to its first frame.
    // Interleaved rounds, as for start-up.
    constexpr int rounds = 5;
    constexpr int stores = 1000;
    QTemporaryDir dir;
    // The stores go to memory (a tmpfs where there is one), so that the row
    // is the cost of making a store; each file is synced to its disk before
    // it takes its name, which on a disk costs more than the store: a row
    // of its own.
    const QString memory = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : dir.path();
    QTemporaryDir inMemory(memory + QStringLiteral("/quendly-bench-XXXXXX"));
    QFile list(dir.filePath(QStringLiteral("keywords.txt")));
    if (!list.open(QIODevice::WriteOnly))
        qFatal("cannot write the keywords");
    for (int i = 0; i < stores; ++i)
        list.write(QStringLiteral("gold ring %1\n").arg(i).toUtf8());
    list.close();
    const QStringList store = {QStringLiteral("--type"), QStringLiteral("ebayamazon"), QStringLiteral("--ebay-category"),
                               QStringLiteral("281"), QStringLiteral("--amazon-category"), QStringLiteral("Jewelry")};
    const auto timed = [](const QStringList &arguments, double *pssMiB) {
        QProcess tool;
        tool.setStandardOutputFile(QProcess::nullDevice());
        tool.setStandardErrorFile(QProcess::nullDevice());
        QElapsedTimer clock;
        clock.start();
        tool.start(QStringLiteral(QUENDLY_STORE_BINARY), arguments);
        if (!tool.waitForStarted())
            qFatal("quendly-store did not start");
        // The most the process tree was seen to take while it ran.
        qint64 most = 0;
        while (!tool.waitForFinished(100))
            most = std::max(most, bench::treeProportionalKiB(tool.processId()));
        if (tool.exitCode() != 0)
            qFatal("quendly-store failed");
        if (pssMiB)
            *pssMiB = most / 1024.0;
        return clock.nsecsElapsed() / 1e6;
    };
    QList<double> single, perStore, onDisk, startRatio, batchPss;
    const QStringList programChild = {QStringLiteral("child"), QStringLiteral("program")};
    for (int round = 0; round < rounds; ++round) {
        double pss = 0;
        const double one = timed(store + QStringList{QStringLiteral("--keyword"), QStringLiteral("gold ring"),
                                                     QStringLiteral("-o"), dir.filePath(QStringLiteral("one.html"))},
                                 nullptr);
        const double batch = timed(store + QStringList{QStringLiteral("--keywords"), list.fileName(),
                                                       QStringLiteral("--out-dir"),
                                                       inMemory.filePath(QStringLiteral("out%1").arg(round))},
                                   &pss);
        const double disk = timed(store + QStringList{QStringLiteral("--keywords"), list.fileName(),
                                                      QStringLiteral("--out-dir"),
                                                      dir.filePath(QStringLiteral("out%1").arg(round))},
                                  nullptr);
        onDisk.append((disk - one) / (stores - 1) * 1000.0);
        const Run program = startOnce(QCoreApplication::applicationFilePath(), programChild);
        single.append(one);
        perStore.append((batch - one) / (stores - 1) * 1000.0);
        startRatio.append(one / program.ms);
        batchPss.append(pss);
    }
    // The window: the same stores, pressed in the program's page, each with
    // a keyword of its own (a press that changes nothing lays nothing out):
    // until the code window has been laid out, as the generation rows time
    // it, and the script's work alone.
    Application program(benchConfig());
    MainWindow *form = showProgram(program);
    const QString pressed = QStringLiteral(
        "document.myform.storetype.value = 'ebayamazon'; changemystore();"
        " document.myform.uscat.value = '281'; document.myform.usamzcat.value = 'Jewelry';"
        " (function (round) { var t = performance.now(), code = '';"
        "  for (var i = 0; i < %1; i++) { document.myform.primarykey.value = 'gold ring ' + round + ' ' + i;"
        "   document.myform.B1.click(); code = document.myform.GeneratedCode.value; %2 closecodewindow(); }"
        "  return (performance.now() - t) / %1; })(%3)");
    const QString layout = QStringLiteral("document.getElementById('codewindow').getBoundingClientRect();"
                                          " document.myform.GeneratedCode.scrollHeight;");
    QList<double> window, script;
    for (int round = 0; round < rounds; ++round) {
        window.append(runScript(form->browser()->page(), pressed.arg(stores).arg(layout).arg(2 * round), 120000)
                          .toDouble() * 1000.0);
        script.append(runScript(form->browser()->page(), pressed.arg(stores).arg(QString()).arg(2 * round + 1), 120000)
                          .toDouble() * 1000.0);
    }
    QList<double> ratio, scriptRatio;
    for (int round = 0; round < rounds; ++round) {
        ratio.append(perStore[round] / window[round]);
        scriptRatio.append(perStore[round] / script[round]);
    }
    row(QStringLiteral("quendly-store, one store, start to end (ms, %1 rounds)").arg(rounds), withSpread(single, 1));
    row(QStringLiteral("  ratio to the program's start-up to first frame"), withSpread(startRatio, 2));
    row(QStringLiteral("  a store in a batch of %L1, files in memory (us)").arg(stores), withSpread(perStore, 0));
    row(QStringLiteral("  the window's generation of a store, with layout (us)"), withSpread(window, 0));
    row(QStringLiteral("  ratio"), withSpread(ratio, 2));
    row(QStringLiteral("  the window's script alone, no layout (us)"), withSpread(script, 0));
    row(QStringLiteral("  ratio to the script alone"), withSpread(scriptRatio, 2));
    row(QStringLiteral("  a store in a batch, each file synced to disk (us)"), withSpread(onDisk, 0));
    row(QStringLiteral("  memory (PSS) of the batch at its most (MiB)"), withSpread(batchPss, 1));
    goals.append({QStringLiteral("store-batch-per-store-vs-window"), bench::median(ratio), 1.2});
    out.flush();
}

void rebuilds()
{
    // Build a new Store against a bare view making a new view and writing
    // the same page, both in a process that is already running. They take
    // turns, which goes first changing every turn, so that what else the
    // machine does falls on both alike: one after the other, the same code
    // measured 0.94 and 1.28 in two runs.
    constexpr int times = 100;
    Application program(benchConfig());
    showProgram(program);
    QList<double> programMs, bareMs;
    std::unique_ptr<QProcess> bare;
    const auto rebuildBare = [&] {
        bare->write("\n");
        QElapsedTimer waited;
        waited.start();
        // The program's event loop runs meanwhile, as the bare one's does
        // while the program rebuilds.
        while (!bare->canReadLine() && bare->state() == QProcess::Running && waited.elapsed() < 60000)
            settle(1);
        if (!bare->canReadLine())
            qFatal("the bare view's rebuild failed");
        return bare->readLine().trimmed().toDouble();
    };
    // The bare process and its engine's helpers are gone while the
    // program's memory is read: they map the engine's pages too, and so
    // would take a share of them that changes as the helpers come and go
    // (after 10 and after 100 rebuilds read anywhere from 102 to 162 MiB
    // with them there). Each bare process starts with a rebuild that is not
    // timed, as the program's window is already up.
    const auto startBare = [&] {
        bare = std::make_unique<QProcess>();
        bare->setStandardErrorFile(QProcess::nullDevice());
        bare->start(QStringLiteral(QUENDLY_BARE_BINARY), {QStringLiteral("rebuild"), pageFile()});
        if (!bare->waitForStarted())
            qFatal("the bare view's rebuilds did not start");
        rebuildBare();
    };
    const auto stopBare = [&] {
        const QList<qint64> helpers = bench::treeOf(bare->processId()).mid(1);
        bare->closeWriteChannel();
        if (!bare->waitForFinished(60000) || bare->exitCode() != 0)
            qFatal("the bare view's rebuilds did not end well");
        bare.reset();
        QElapsedTimer waited;
        waited.start();
        const auto running = [](qint64 pid) { return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); };
        while (std::any_of(helpers.begin(), helpers.end(), running) && waited.elapsed() < 20000)
            settle(10);
    };
    const auto rebuildProgram = [&] {
        QElapsedTimer clock;
        clock.start();
        rebuild(program);
        programMs.append(clock.nsecsElapsed() / 1e6);
    };
    double after10 = 0, after100 = 0;
    startBare();
    for (int i = 1; i <= times; ++i) {
        if (i % 2) {
            rebuildProgram();
            bareMs.append(rebuildBare());
        } else {
            bareMs.append(rebuildBare());
            rebuildProgram();
        }
        if (i == 10 || i == times) {
            stopBare();
            // Let the old windows' parts go before looking at memory.
            settle(500);
            (i == 10 ? after10 : after100) = bench::treeProportionalKiB(QCoreApplication::applicationPid());
            if (i < times)
                startBare();
        }
    }
    row(QStringLiteral("Build a new Store to first frame (ms, %1 times)").arg(times), withSpread(programMs, 1));
    row(QStringLiteral("  bare view: new view writing the page (ms)"), withSpread(bareMs, 1));
    row(QStringLiteral("  ratio of medians"), num(bench::median(programMs) / bench::median(bareMs)));
    row(QStringLiteral("memory (PSS) after 10 / after 100 rebuilds (MiB)"),
        num(after10 / 1024.0, 1) + QStringLiteral(" / ") + num(after100 / 1024.0, 1));
    goals.append({QStringLiteral("rebuild-vs-bare"), bench::median(programMs) / bench::median(bareMs), 1.10});
    goals.append({QStringLiteral("memory-100-vs-10-rebuilds"), after100 / after10, 1.02});
    out.flush();
}

void previewWindow()
{
    // What a preview window adds: a window, and a render process of its own.
    Application program(benchConfig());
    MainWindow *form = showProgram(program);
    settle(500);
    const double before = bench::treeProportionalKiB(QCoreApplication::applicationPid()) / 1024.0;
    QWebEngineView *view = nullptr;
    QObject::connect(&program, &Application::previewOpened, [&view](PreviewWindow *w) { view = w->view(); });
    runScript(form->browser()->page(), QStringLiteral("document.myform.usamzcat.value = 'Jewelry'; generatecode();"
                                                      "document.myform.PB.click();"));
    QElapsedTimer waited;
    waited.start();
    while ((!view || view->title() != QLatin1String("Preview")) && waited.elapsed() < 30000)
        settle(20);
    if (!view)
        qFatal("Preview opened no window");
    settle(1000);
    const double after = bench::treeProportionalKiB(QCoreApplication::applicationPid()) / 1024.0;
    row(QStringLiteral("a preview window, own render process (PSS, MiB)"), QStringLiteral("+") + num(after - before, 1));
    out.flush();
}

// Ten letters typed into the keyword field as a user types them, each
// pressed once the one before is in the page: the time until the page holds
// each, summed.
double tenLettersMs(MainWindow *form)
{
    QWebEnginePage *page = form->browser()->page();
    const QString letters = QStringLiteral("abcdefghij");
    runScript(page, QStringLiteral("document.myform.primarykey.value = ''; document.myform.primarykey.focus()"));
    settle(100);
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < letters.size(); ++i) {
        QTest::keyClick(form->browser()->focusProxy(), letters.at(i).toLatin1());
        const QString typed = letters.left(i + 1);
        while (runScript(page, QStringLiteral("document.myform.primarykey.value")).toString() != typed) {
            if (clock.elapsed() > 60000)
                qFatal("the letters typed did not reach the page");
        }
    }
    return clock.nsecsElapsed() / 1e6;
}

void typingBehindAPreview()
{
    // The builder while a preview's page keeps eight workers spinning (four
    // times this machine's cores on a two-core one), against the builder
    // with no preview open, in interleaved rounds.
    constexpr int rounds = 15;
    const HostConfig config = benchConfig();
    Application program(config);
    MainWindow *form = showProgram(program);
    const QString spinning = QStringLiteral(
        "<script>var code = 'for (;;) {}';"
        " for (var i = 0; i < 8; ++i) new Worker(URL.createObjectURL(new Blob([code])));</script>");
    QList<double> alone, spun, ratio;
    for (int i = 0; i < rounds; ++i) {
        alone.append(tenLettersMs(form));
        PreviewWindow *window = program.openPreview(
            QUrl(QStringLiteral("http://%1/preview.php").arg(config.page.previewHost)), spinning);
        if (!window)
            qFatal("the spinning preview did not open");
        QElapsedTimer waited;
        waited.start();
        while (window->view()->title() != QLatin1String("Preview")) {
            if (waited.elapsed() > 30000)
                qFatal("the spinning preview did not load");
            settle(20);
        }
        // The workers have started and spin.
        settle(1500);
        spun.append(tenLettersMs(form));
        ratio.append(spun.last() / alone.last());
        delete window;
        settle(1000);
    }
    row(QStringLiteral("ten letters typed, no preview (ms, %1 rounds)").arg(rounds), withSpread(alone, 1));
    row(QStringLiteral("  a preview spinning eight workers (ms)"), withSpread(spun, 1));
    row(QStringLiteral("  ratio"), withSpread(ratio, 2));
    goals.append({QStringLiteral("typing-behind-spinning-preview-vs-none"), bench::median(ratio), 1.5});
    out.flush();
}

void soak()
{
    // A long session: 200 rounds of typing a keyword, generating, copying,
    // closing, About and X, and Build a new Store, in one process.
    int scriptErrors = 0, failures = 0;
    Application::Effects effects;
    effects.fatalError = [&failures](const QString &) { ++failures; };
    Application program(benchConfig(), {}, effects);
    MainWindow *form = showProgram(program);
    double after20 = 0, after200 = 0;
    QElapsedTimer clock;
    clock.start();
    for (int round = 1; round <= 200; ++round) {
        QObject::connect(form->browser()->builderPage(), &BuilderPage::scriptError, [&scriptErrors] { ++scriptErrors; });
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
        form = rebuild(program);
        if (round == 20 || round == 200) {
            settle(500);
            (round == 20 ? after20 : after200) = bench::treeProportionalKiB(QCoreApplication::applicationPid());
        }
    }
    row(QStringLiteral("session soak, 200 rounds (s)"), num(clock.elapsed() / 1000.0, 1));
    row(QStringLiteral("  script errors / engine failures"), QStringLiteral("%1 / %2").arg(scriptErrors).arg(failures));
    row(QStringLiteral("  memory (PSS) after 20 / after 200 rounds (MiB)"),
        num(after20 / 1024.0, 1) + QStringLiteral(" / ") + num(after200 / 1024.0, 1));
    goals.append({QStringLiteral("soak-memory-200-vs-20-rounds"), after200 / after20, 1.05});
    goals.append({QStringLiteral("soak-script-errors-and-failures"), double(scriptErrors + failures), 0});
    out.flush();
}

void coldComposition()
{
    // The first composition in a fresh process, as start-up pays it,
    // against reading its texts in a fresh process, in interleaved rounds.
    const auto childUs = [](const QString &what) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("child"), what});
        if (!child.waitForFinished(30000))
            qFatal("the composition child did not finish");
        return child.readAllStandardOutput().trimmed().toDouble();
    };
    QList<double> us, floorUs, ratio;
    for (int i = 0; i < 15; ++i) {
        us.append(childUs(QStringLiteral("compose")));
        floorUs.append(childUs(QStringLiteral("compose-floor")));
        ratio.append(us.last() / floorUs.last());
    }
    row(QStringLiteral("first composition of the page, fresh process (us)"), withSpread(us, 0));
    row(QStringLiteral("  its texts read and joined, fresh process (us)"), withSpread(floorUs, 0));
    row(QStringLiteral("  ratio"), withSpread(ratio, 2));
    goals.append({QStringLiteral("cold-composition-vs-reading"), bench::median(ratio), 2.0});
    out.flush();
}

void service()
{
    const bench::ServiceFigures service = bench::measureService(QStringLiteral(QUENDLY_PREVIEW_BINARY));
    row(QStringLiteral("preview service, keep-alive, %1 clients (requests/s)").arg(service.clients),
        num(service.requestsPerSecond, 0));
    row(QStringLiteral("  latency median / p99 (us)"), num(service.medianUs, 0) + QStringLiteral(" / ") + num(service.p99Us, 0));
    row(QStringLiteral("  peak memory answering a 1 MiB request (MiB)"), num(service.largestRequestPeakMiB, 1));
    row(QStringLiteral("  the request's body (MiB)"), num(service.largestRequestBodyMiB, 2));
    row(QStringLiteral("  GUI thread's longest stall, %1 slow + 1 MiB (ms)").arg(service.slowConnections),
        num(service.longestGuiStallMs, 1));
    row(QStringLiteral("  the same, the service in its own process (ms)"), num(service.longestGuiStallFloorMs, 1));
    goals.append({QStringLiteral("service-gui-stall-vs-own-process"),
                  service.longestGuiStallMs / service.longestGuiStallFloorMs, 2.0});
    goals.append({QStringLiteral("service-1mib-request-peak-vs-body"),
                  service.largestRequestPeakMiB / service.largestRequestBodyMiB, 4});
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && QByteArray(argv[1]) == "child")
        return child(QString::fromLatin1(argv[2]));
    const QByteArray only = argc == 2 ? QByteArray(argv[1]) : QByteArray("all");
    if (argc > 2
        || !QByteArrayList{"all", "startup", "rest", "generation", "rebuild", "composition", "service", "preview", "typing", "store", "at"}
                .contains(only)) {
        std::fprintf(stderr, "usage: quendly-bench [all|startup|rest|generation|rebuild|composition|service|preview|typing|store|at]\n");
        return 2;
    }

    prepareEngine();
    QApplication app(argc, argv);
    out << "| measurement" << QString(48, QLatin1Char(' ')) << " | " << QStringLiteral("value").rightJustified(24) << " |\n";
    out << "|" << QString(60, QLatin1Char('-')) << "|" << QString(26, QLatin1Char('-')) << "|\n";
    if (only == "all" || only == "startup")
        startUp();
    if (only == "all" || only == "rest" || only == "generation")
        generation();
    if (only == "all" || only == "rest") {
        rebuilds();
        previewWindow();
        typingBehindAPreview();
        soak();
    }
    if (only == "rebuild")
        rebuilds();
    if (only == "typing")
        typingBehindAPreview();
    if (only == "all" || only == "rest" || only == "composition")
        coldComposition();
    if (only == "all" || only == "preview")
        previewToFirstFrame();
    if (only == "all" || only == "service")
        service();
    if (only == "all" || only == "store")
        storeBatch();
    if (only == "at")
        assistiveTechnology();
    return printGoals();
}
