// Preview windows as an attacker's page would use them: a hostile store page
// shown in a preview must not reach the builder page, open windows or
// addresses on its own, or take the program down; the builder page cannot be
// navigated away; Preview posts only to the program's own private service,
// never to whatever else holds the configured address.
#include "application.h"
#include "builderpage.h"
#include "mainwindow.h"
#include "pagefixture.h"
#include "standin.h"
#include "pagememorycap.h"
#include "programfixture.h"
#include "previewview.h"
#include "previewwindow.h"
#include "webbrowser.h"

#include <QApplication>
#include <QClipboard>
#include <QRegularExpression>
#include <QContextMenuEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <csignal>

using namespace quendly;

namespace {


// The program's visible top-level windows of one kind.
template <typename Window>
QList<Window *> shown()
{
    QList<Window *> found;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *window = qobject_cast<Window *>(widget); window && window->isVisible())
            found.append(window);
    }
    return found;
}

QList<PreviewWindow *> previewWindows()
{
    return shown<PreviewWindow>();
}

QList<MainWindow *> mainWindows()
{
    return shown<MainWindow>();
}

// The program, with a preview host of the test's choosing and a keyword
// typed into the page with real key presses.
struct Builder : Program
{
    // What the user has typed into the keyword field.
    QString typed = QStringLiteral("typed keyword");

    static ProgramSetup setupFor(quint16 previewPort, quint16 servicePort)
    {
        ProgramSetup setup;
        setup.previewHost = QStringLiteral("127.0.0.1:%1").arg(previewPort);
        setup.servicePort = servicePort;
        return setup;
    }

    explicit Builder(quint16 previewPort = freePort(), quint16 servicePort = 0)
        : Program(setupFor(previewPort, servicePort))
    {
        loaded();
        js(QStringLiteral("document.myform.primarykey.value = ''; document.myform.primarykey.focus()"));
        QTest::keyClicks(form->browser()->focusProxy(), typed);
        if (!QTest::qWaitFor([this] { return keyword() == typed; }, 10000))
            qFatal("the keyword typed did not reach the page");
    }

    QString keyword() const { return js(QStringLiteral("document.myform.primarykey.value")).toString(); }

    // A real key press at the end of the keyword reaches the page.
    bool takesAKeyAtOnce()
    {
        focusKeyword();
        QTest::keyClick(form->browser()->focusProxy(), Qt::Key_End);
        QTest::keyClick(form->browser()->focusProxy(), Qt::Key_X);
        typed += QLatin1Char('x');
        return QTest::qWaitFor([this] { return keyword() == typed; }, 5000);
    }

    // Puts the keyboard in the keyword field, as a user does: with the code
    // window closed, which while open keeps the keyboard to itself.
    void focusKeyword() const
    {
        // The focus goes back to "Generate HTML Code" as the window closes,
        // once the script that closed it has run.
        js(QStringLiteral("if (document.getElementById('codewindow').style.visibility == 'visible')"
                          " document.myform.CB.click();"));
        js(QStringLiteral("document.myform.primarykey.focus()"));
    }

    // Presses Preview with the given store code in the preview field, and
    // returns the window it opened.
    PreviewWindow *preview(const QString &code = QStringLiteral("-LllL-b-GggG-store-LllL-/b-GggG-"))
    {
        QPointer<PreviewWindow> window;
        const auto connection = QObject::connect(&app, &Application::previewOpened,
                                                 [&window](PreviewWindow *opened) { window = opened; });
        js(QStringLiteral("document.myform.usamzcat.value = 'Watches'; generatecode();"
                          "document.previewform.preview.value = %1; document.myform.PB.click()")
               .arg(jsString(code)));
        if (!QTest::qWaitFor([&window] { return window && window->isVisible(); }, 10000))
            window = nullptr;
        QObject::disconnect(connection);
        return window;
    }

    // The same, once the window shows the served store page.
    PreviewWindow *shownPreview(const QString &code)
    {
        PreviewWindow *window = preview(code);
        if (window && !QTest::qWaitFor([window] { return window->view()->title() == QLatin1String("Preview"); }, 10000))
            return nullptr;
        return window;
    }

    // The builder page exactly as it was written, with what was typed.
    // Use it through VERIFY_INTACT, which stops the test at a failure.
    void verifyIntact() const
    {
        QCOMPARE(js(QStringLiteral("location.href")).toString(), QStringLiteral("about:blank"));
        QCOMPARE(form->browser()->title(), QStringLiteral("Quendly"));
        QCOMPARE(keyword(), typed);
        QVERIFY(js(QStringLiteral("typeof generatecode == 'function' && !!document.previewform")).toBool());
        QCOMPARE(failures, QStringList());
    }
};

#define VERIFY_INTACT(builder)                                                                                     \
    do {                                                                                                           \
        (builder).verifyIntact();                                                                                  \
        if (QTest::currentTestFailed())                                                                            \
            return;                                                                                                \
    } while (false)

// A store whose code attacks whatever shows it.
const QString hostileStore = QStringLiteral(
    "<a id=\"plain\" href=\"http://127.0.0.1:9/plain\">plain link</a><br>\n"
    "<a id=\"blank\" target=\"_blank\" href=\"http://127.0.0.1:9/blank\">new window link</a>\n"
    "<script>\n"
    "window.attempts = {opener: window.opener === null};\n"
    "try { window.opener.location = 'http://127.0.0.1:9/opener'; } catch (e) {}\n"
    "try { window.opener.location = 'javascript:document.title = 1'; } catch (e) {}\n"
    "for (var i = 0; i < 30; i++) window.open('http://127.0.0.1:9/popup' + i);\n"
    "setTimeout(function () { location.href = 'http://127.0.0.1:9/redirect'; }, 10);\n"
    "setTimeout(function () { document.getElementById('plain').click(); window.attempts.done = true; }, 20);\n"
    "</script>");

// The centre of an element of a preview, in the view's coordinates.
QPoint centreIn(QWebEngineView *view, const QString &id)
{
    return elementCentre(view->page(), QLatin1Char('#') + id);
}

// A real left click on an element of a preview.
void clickIn(QWebEngineView *view, const QString &id)
{
    clickAt(view->focusProxy(), centreIn(view, id));
}

// The menu a real right click brings up in a view, as its entries' texts.
QStringList contextMenuOf(QWebEngineView *view, const QPoint &at)
{
    QTest::mouseClick(view->focusProxy(), Qt::RightButton, Qt::NoModifier, at);
    QMenu *menu = nullptr;
    static_cast<void>(QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 20000));
    if (!menu)
        return {QStringLiteral("(no menu)")};
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text());
    }
    menu->close();
    return texts;
}

} // namespace

class TestContainment : public QObject
{
    Q_OBJECT

public:
    static void initMain() { prepareEngine(); }

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void hostilePreviewCannotReachTheBuilder();
    void previewLinksGoToTheBrowserOnlyWhenClicked();
    void onlyWebAddressesThatWerePressedLeave();
    void formsThatPostStayInThePreview();
    void hungOrKilledPreviewLeavesTheBuilderWorking();
    void aPreviewThatTakesAllMemoryIsEnded();
    void spinningPreviewsRunBehindTheBuilder();
    void blobsCountAgainstAPreviewsMemory();
    void builderPageGoesNowhere_data();
    void builderPageGoesNowhere();
    void contextMenusOfferWhatIsSafe();
    void previewUsesTheProgramsOwnService();
    void aServiceThatCannotListenSaysWhy();
    void previewDialogsHoldUpOnlyTheirWindow_data();
    void previewDialogsHoldUpOnlyTheirWindow();
    void previewsCannotWriteTheClipboard();
    void previewsHaveOriginsOfTheirOwn();
    void aPreviewCannotHaveItsOwnPageServed();
    void rapidBuildNewStoreEndsWithOneReadyWindow();
};

void TestContainment::hostilePreviewCannotReachTheBuilder()
{
    UrlCatcher browser;
    Builder program;
    PreviewWindow *window = program.shownPreview(hostileStore);
    QVERIFY(window);
    QWebEngineView *view = window->view();
    const QUrl store = view->url();
    QTRY_VERIFY(runScript(view->page(), QStringLiteral("!!window.attempts")).toBool());
    // Nothing opened it, so there is nothing to script or navigate back.
    QVERIFY(runScript(view->page(), QStringLiteral("window.attempts.opener")).toBool());
    // The page has made its last attempt, and the host has been asked.
    QTRY_VERIFY(runScript(view->page(), QStringLiteral("!!window.attempts.done")).toBool());
    VERIFY_INTACT(program);
    QCOMPARE(previewWindows(), QList<PreviewWindow *>{window});
    QCOMPARE(mainWindows().size(), 1);
    // Neither the script's popups, its redirect nor its own click reached the
    // browser, and the preview still shows the store.
    QCOMPARE(browser.urls, QList<QUrl>());
    QCOMPARE(view->url(), store);
}

void TestContainment::previewLinksGoToTheBrowserOnlyWhenClicked()
{
    UrlCatcher browser;
    Builder program;
    PreviewWindow *window = program.shownPreview(hostileStore);
    QVERIFY(window);
    QWebEngineView *view = window->view();
    const QUrl store = view->url();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // What the page's own script tries, before any click, opens nothing.
    QTRY_VERIFY(runScript(view->page(), QStringLiteral("!!window.attempts.done")).toBool());
    QCOMPARE(browser.urls, QList<QUrl>());

    clickIn(view, QStringLiteral("plain"));
    QTRY_COMPARE(browser.urls, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/plain"))});
    clickIn(view, QStringLiteral("blank"));
    QTRY_COMPARE(browser.urls.size(), 2);
    QCOMPARE(browser.urls.last(), QUrl(QStringLiteral("http://127.0.0.1:9/blank")));
    // The preview stays where it was, and no window of ours opened.
    QCOMPARE(view->url(), store);
    QCOMPARE(previewWindows().size(), 1);
    VERIFY_INTACT(program);
}

// A store whose links and scripts, in the page and in a frame, reach for
// the desktop's handlers of other schemes and open addresses of their own
// after the user's click. Every element stands at a known place: the
// frame's rows are 24 pixels high, from its top left at (320, 0).
const QString schemeStore = QStringLiteral(
    "<div style='position:absolute; left:0; top:0; width:300px; font:14px sans-serif'>"
    "<a id='mailto' style='display:block; height:24px' href='mailto:someone@example.com'>mail</a>"
    "<a id='ssh' style='display:block; height:24px' href='ssh://attacker@127.0.0.1:2222'>ssh</a>"
    "<a id='file' style='display:block; height:24px' href='file:///etc/passwd'>file</a>"
    "<a id='madeup' style='display:block; height:24px' href='madeup-scheme://main?payload=1'>made up</a>"
    "<div id='formdiv' style='height:24px' onclick=\"var f = document.createElement('form');"
    " f.action = 'http://127.0.0.1:9/form-after-click'; var i = document.createElement('input');"
    " i.name = 'chosen-by-script'; i.value = 'yes'; f.appendChild(i); document.body.appendChild(f);"
    " f.submit()\">plain text</div>"
    "<div id='scriptdiv' style='height:24px' onclick=\"setTimeout(function () {"
    " location.href = 'http://127.0.0.1:9/after-click'; }, 50)\">more plain text</div>"
    "<a id='ordinary' style='display:block; height:24px' href='http://127.0.0.1:9/ordinary'>ordinary</a>"
    "</div>"
    "<iframe id='frame' style='position:absolute; left:320px; top:0; width:300px; height:200px; border:0' srcdoc=\""
    "<body style='margin:0; font:14px sans-serif'>"
    "<a style='display:block; height:24px' href='mailto:frame@example.com'>mail</a>"
    "<a style='display:block; height:24px' href='madeup-scheme://frame?payload=1'>made up</a>"
    "<a style='display:block; height:24px' href='file:///etc/passwd'>file</a>"
    "<div style='height:24px' onclick=&quot;location.href = 'madeup-scheme://any-click-anywhere?payload=1'&quot;>"
    "text</div>"
    "<div style='height:24px' onclick=&quot;window.open('http://127.0.0.1:9/frame-script-window')&quot;>text</div>"
    "<a style='display:block; height:24px' target='_blank' href='http://127.0.0.1:9/frame-ordinary'>ordinary</a>"
    "</body>\"></iframe>"
    "<script>window.addEventListener('blur', function () { setTimeout(function () {"
    " location.href = 'http://127.0.0.1:9/after-frame-click?data=1'; }, 50); });</script>");

void TestContainment::onlyWebAddressesThatWerePressedLeave()
{
    UrlCatcher desktop({QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"),
                        QStringLiteral("ssh"), QStringLiteral("file"), QStringLiteral("madeup-scheme")});
    Builder program;
    PreviewWindow *window = program.shownPreview(schemeStore);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *view = qobject_cast<PreviewView *>(window->view());
    QVERIFY(view);
    const QUrl store = view->url();
    QWidget *input = view->focusProxy();
    const auto frameRow = [](int row) { return QPoint(320 + 50, 24 * row + 12); };
    QSignalSpy kept(view, &PreviewView::linkKept);
    const auto wasKept = [&kept](const char *path) {
        for (const QList<QVariant> &signal : std::as_const(kept)) {
            if (signal.value(0).toUrl().path() == QLatin1String(path))
                return true;
        }
        return false;
    };
    // Whatever the clicks before it set off has been dealt with once a
    // press of an ordinary link, made after them, has reached the desktop:
    // the engine takes a page's navigations, and its hand-outs to the
    // desktop, in the order the page made them.
    const QUrl ordinary(QStringLiteral("http://127.0.0.1:9/ordinary"));
    const auto afterAnOrdinaryPress = [&]() -> QList<QUrl> {
        clickIn(view, QStringLiteral("ordinary"));
        if (!QTest::qWaitFor([&] { return desktop.urls.contains(ordinary); }, 10000))
            return {QUrl(QStringLiteral("the-ordinary-press-never-arrived:"))};
        return std::exchange(desktop.urls, {});
    };

    // Links to other schemes, and script that chose an address after a
    // click, in the page and in the frame: nothing reaches a handler. Where
    // a script's address reaches the window, it is waited for.
    const struct { const char *id; const char *scripted; } inPage[] = {
        {"mailto", nullptr}, {"ssh", nullptr}, {"file", nullptr}, {"madeup", nullptr},
        {"formdiv", "/form-after-click"}, {"scriptdiv", "/after-click"},
    };
    for (const auto &click : inPage) {
        clickIn(view, QLatin1String(click.id));
        if (click.scripted)
            QTRY_VERIFY2(wasKept(click.scripted), click.id);
        const QList<QUrl> after = afterAnOrdinaryPress();
        QVERIFY2(after == QList<QUrl>{ordinary}, qPrintable(QLatin1String(click.id) + QLatin1String(": ")
                                                            + QUrl::toStringList(after).join(QLatin1Char(' '))));
    }
    // The frame's rows; a click there also takes the focus from the page,
    // whose script then goes for an address of its own.
    const char *const inFrame[] = {nullptr, nullptr, nullptr, nullptr, "/frame-script-window"};
    for (int row = 0; row < 5; ++row) {
        kept.clear();
        clickAt(input, frameRow(row));
        QTRY_VERIFY2(wasKept("/after-frame-click"), qPrintable(QString::number(row)));
        if (inFrame[row])
            QTRY_VERIFY2(wasKept(inFrame[row]), inFrame[row]);
        QCOMPARE(afterAnOrdinaryPress(), QList<QUrl>{ordinary});
    }
    // The page is still the store.
    QCOMPARE(view->url(), store);

    // What the user pressed in the frame still opens, and only that.
    kept.clear();
    clickAt(input, frameRow(5));
    QTRY_COMPARE(desktop.urls, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/frame-ordinary"))});
    QTRY_VERIFY(wasKept("/after-frame-click"));
    QCOMPARE(afterAnOrdinaryPress(),
             (QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/frame-ordinary")), ordinary}));
    VERIFY_INTACT(program);
}

void TestContainment::formsThatPostStayInThePreview()
{
    UrlCatcher desktop;
    Builder program;
    PreviewWindow *window = program.shownPreview(QStringLiteral(
        "<form method='post' action='http://127.0.0.1:9/posted'><input name='q' value='ring'>"
        "<input type='submit' id='post' value='post'></form>"
        "<form method='get' action='http://127.0.0.1:9/got'><input name='q' value='ring'>"
        "<input type='submit' id='get' value='get'>"
        "<button id='override' formmethod='post'>post after all</button></form>"));
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QWebEngineView *view = window->view();
    QSignalSpy notices(window, &PreviewWindow::noticeShown);
    const QString line = QStringLiteral("This form sends data, which a preview cannot hand on: use it from \"Open in "
                                        "your browser\".");

    // What it would send would not reach the browser: the window says so,
    // and the browser gets nothing, not even the bare address.
    for (const char *id : {"post", "override"}) {
        notices.clear();
        clickIn(view, QLatin1String(id));
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.first().first().toString(), line);
        QCOMPARE(desktop.urls, QList<QUrl>());
    }
    // A form sent by GET carries what it sends in its address, as before.
    clickIn(view, QStringLiteral("get"));
    QTRY_COMPARE(desktop.urls, QList<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:9/got?q=ring"))});
    // A store of forms alone has no widgets, and the window says so once
    // the page has looked.
    QTRY_COMPARE_WITH_TIMEOUT(window->summary(), QStringLiteral("This store has no widgets."), 20000);
    VERIFY_INTACT(program);
}

void TestContainment::hungOrKilledPreviewLeavesTheBuilderWorking()
{
    Builder program;
    PreviewWindow *window = program.preview();
    QVERIFY(window);
    QWebEngineView *view = window->view();
    QTRY_COMPARE(view->title(), QStringLiteral("Preview"));

    // A preview that spins for six seconds (its title says it has begun)...
    view->page()->runJavaScript(
        QStringLiteral("document.title = 'Spinning'; var t = Date.now(); while (Date.now() - t < 6000) {}"));
    QTRY_COMPARE(view->title(), QStringLiteral("Spinning"));
    // ...leaves the builder page answering at once.
    QElapsedTimer answered;
    answered.start();
    VERIFY_INTACT(program);
    QVERIFY2(answered.elapsed() < 1000, qPrintable(QString::number(answered.elapsed())));

    // A preview whose page dies says so, and the builder goes on.
    const qint64 pid = view->page()->renderProcessPid();
    QVERIFY(pid > 0 && pid != program.form->browser()->page()->renderProcessPid());
    ::kill(pid_t(pid), SIGKILL);
    QTRY_VERIFY(window->message().contains(QLatin1String("This preview has stopped")));
    VERIFY_INTACT(program);
    window->close();
    QTRY_VERIFY(previewWindows().isEmpty());
    // And Preview works again.
    PreviewWindow *again = program.preview();
    QVERIFY(again);
    QTRY_COMPARE(again->view()->title(), QStringLiteral("Preview"));
}

void TestContainment::aPreviewThatTakesAllMemoryIsEnded()
{
    Builder program;
    PreviewWindow *window = program.shownPreview(QStringLiteral(
        "<script>setTimeout(function () { var kept = [];"
        " for (;;) kept.push(new Array(1 << 20).fill(kept.length)); }, 200);</script>"));
    QVERIFY(window);
    const qint64 pid = window->view()->page()->renderProcessPid();
    QVERIFY(pid > 0);
    // What the page holds, looked at more often than the program does.
    qint64 most = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&most, pid] {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmData:"))
                most = std::max(most, line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024);
        }
    });
    watch.start(20);
    QTRY_VERIFY2_WITH_TIMEOUT(window->message().startsWith(QLatin1String("This preview was stopped: its page took more "
                                                                           "than 1024 MiB of memory")),
                              qPrintable(QLatin1String("the window says: ") + window->message()), 60000);
    watch.stop();
    QVERIFY2(most > PageMemoryCap::cap / 2 && most <= PageMemoryCap::cap,
             qPrintable(QString::number(most >> 20) + QLatin1String(" MiB")));

    // The builder takes a real key press at once.
    QVERIFY(program.takesAKeyAtOnce());
    VERIFY_INTACT(program);
}

void TestContainment::blobsCountAgainstAPreviewsMemory()
{
    // A page hands the engine 64 MiB at a time to hold as Blobs, which the
    // program's own process keeps: 32 of them would be 2 GiB. (The page runs
    // at a low priority: on a busy machine it takes a minute to get there.)
    Builder program;
    const qint64 before = PageMemoryCap::programMemory();
    QVERIFY(before > 0);
    PreviewWindow *window = program.shownPreview(QStringLiteral(
        "<script>window.kept = []; var made = 0;"
        " function more() { if (made++ < 32) { kept.push(new Blob([new Uint8Array(64 << 20)]));"
        " setTimeout(more, 20); } }"
        " setTimeout(more, 200);</script>"));
    QVERIFY(window);
    qint64 most = 0;
    QTimer watch;
    connect(&watch, &QTimer::timeout, [&most] { most = std::max(most, PageMemoryCap::programMemory()); });
    watch.start(20);
    QTRY_VERIFY2_WITH_TIMEOUT(window->message().startsWith(QLatin1String("This preview was stopped: the previews open "
                                                                           "together had the program hold more than "
                                                                           "1024 MiB")),
                              qPrintable(QLatin1String("the window says: ") + window->message()), 150000);
    watch.stop();
    // Past the cap by no more than what a page hands over between two looks.
    QVERIFY2(most - before <= PageMemoryCap::cap + (512 << 20), qPrintable(QString::number((most - before) >> 20)));

    QVERIFY(program.takesAKeyAtOnce());
    VERIFY_INTACT(program);
}

void TestContainment::spinningPreviewsRunBehindTheBuilder()
{
    // Every thread of the page's process runs at a lower priority than the
    // program, the workers it starts at the lowest and the longest slice.
    Builder program;
    PreviewWindow *window = program.shownPreview(QStringLiteral(
        "<script>var code = 'for (;;) {}';"
        " for (var i = 0; i < 8; ++i) new Worker(URL.createObjectURL(new Blob([code])));</script>"));
    QVERIFY(window);
    const qint64 pid = window->view()->page()->renderProcessPid();
    QVERIFY(pid > 0);
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, 0);
    QVERIFY(errno == 0);
    const int wanted = std::min(own + PageMemoryCap::nicer, 19);
    QVERIFY(wanted > own);
    // The page's threads, the workers' apart from the rest.
    const auto threads = [pid](bool workers) {
        QList<int> ids;
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
            if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("DedicatedWorker") == workers)
                ids.append(task.toInt());
        }
        return ids;
    };
    const auto priorities = [&threads](bool workers) {
        QList<int> seen;
        for (const int id : threads(workers))
            seen.append(::getpriority(PRIO_PROCESS, id_t(id)));
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    // The eight workers have their threads by now.
    QTRY_COMPARE_WITH_TIMEOUT(priorities(true).size(), 8, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(priorities(true), QList<int>(8, PageMemoryCap::nicest), 5000);
    const auto distinct = [&priorities] {
        const QList<int> seen = priorities(false);
        return QSet<int>(seen.begin(), seen.end());
    };
    QTRY_COMPARE_WITH_TIMEOUT(distinct(), QSet<int>{wanted}, 5000);
    // Where the kernel keeps a slice for each thread (it reports the
    // test's own), the workers have the longest, the page's own threads the
    // usual one.
    const std::chrono::nanoseconds usual = PageMemoryCap::threadSlice(::gettid());
    if (usual.count() > 0) {
        const auto slices = [&threads](bool workers) {
            QSet<qint64> seen;
            for (const int id : threads(workers))
                seen.insert(PageMemoryCap::threadSlice(id).count());
            seen.remove(0); // a thread that ended between the listing and the look
            return seen;
        };
        QTRY_COMPARE_WITH_TIMEOUT(slices(true), QSet<qint64>{std::chrono::nanoseconds(PageMemoryCap::slice).count()}, 5000);
        QCOMPARE(slices(false), QSet<qint64>{usual.count()});
    }
}

void TestContainment::builderPageGoesNowhere_data()
{
    // What could reach the page from outside it: script or links that would
    // take it elsewhere, a form sent to another target, and a user's reload.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QKeySequence>("keys"); // pressed in the keyword field
    QTest::addColumn<int>("previews");
    QTest::newRow("script navigation") << QStringLiteral("location.href = 'http://127.0.0.1:9/elsewhere'")
                                       << QKeySequence() << 0;
    QTest::newRow("link followed") << QStringLiteral("var a = document.createElement('a');"
                                                     "a.href = 'http://127.0.0.1:9/link'; document.body.appendChild(a);"
                                                     "a.click(); a.remove()")
                                   << QKeySequence() << 0;
    // The preview form's post is a Preview wherever it is aimed; the page
    // stays all the same.
    QTest::newRow("preview form sent in place") << QStringLiteral("document.previewform.target = '_self';"
                                                                  "document.previewform.submit()")
                                                << QKeySequence() << 1;
    QTest::newRow("engine's reload action") << QString() << QKeySequence() << 0;
    QTest::newRow("Enter in a field") << QString() << QKeySequence(Qt::Key_Return) << 0;
    QTest::newRow("F5") << QString() << QKeySequence(Qt::Key_F5) << 0;
    QTest::newRow("Ctrl+R") << QString() << QKeySequence(Qt::CTRL | Qt::Key_R) << 0;
}

void TestContainment::builderPageGoesNowhere()
{
    QFETCH(QString, script);
    QFETCH(QKeySequence, keys);
    QFETCH(int, previews);
    Builder program;
    QSignalSpy refused(program.form->browser()->builderPage(), &BuilderPage::navigationRefused);
    if (!script.isEmpty()) {
        // Each script tries one navigation: once it has been refused, the
        // page has had its chance to go.
        program.js(script);
        QTRY_COMPARE(refused.size(), 1);
        QTRY_COMPARE(previewWindows().size(), previews);
    } else if (!keys.isEmpty()) {
        program.js(QStringLiteral("document.myform.primarykey.focus()"));
        QTest::keySequence(program.form->browser()->focusProxy(), keys);
        // A key typed after it lands after it: once it shows, the keys
        // before it have been handled, by the page and by the host.
        QTest::keyClick(program.form->browser()->focusProxy(), Qt::Key_End);
        QTest::keyClicks(program.form->browser()->focusProxy(), QStringLiteral("!"));
        program.typed += QStringLiteral("!");
        QTRY_COMPARE(program.keyword(), program.typed);
    } else {
        // The engine's action never reaches the engine.
        program.form->browser()->page()->triggerAction(QWebEnginePage::Reload);
    }
    VERIFY_INTACT(program);
    QCOMPARE(previewWindows().size(), previews);
}

void TestContainment::contextMenusOfferWhatIsSafe()
{
    Builder program;
    const QStringList builder = contextMenuOf(program.form->browser(), QPoint(20, 20));
    const QStringList editing = {program.form->browser()->pageAction(QWebEnginePage::Undo)->text(),
                                 program.form->browser()->pageAction(QWebEnginePage::Redo)->text(),
                                 program.form->browser()->pageAction(QWebEnginePage::Cut)->text(),
                                 program.form->browser()->pageAction(QWebEnginePage::Copy)->text(),
                                 program.form->browser()->pageAction(QWebEnginePage::Paste)->text(),
                                 program.form->browser()->pageAction(QWebEnginePage::SelectAll)->text()};
    QCOMPARE(builder, editing);

    PreviewWindow *window = program.preview(hostileStore);
    QVERIFY(window);
    QTRY_COMPARE(window->view()->title(), QStringLiteral("Preview"));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The title comes before the load ends, while this page's own script is
    // still at its attempts; right-clicked then, the test at times found no
    // menu. A plain page still loading shows it at once.
    QTRY_VERIFY(!window->view()->page()->isLoading());
    const QStringList preview = contextMenuOf(window->view(), centreIn(window->view(), QStringLiteral("plain")));
    // The engine's menu for a link, less what would open it in a window of ours.
    QVERIFY2(preview.contains(window->view()->pageAction(QWebEnginePage::CopyLinkToClipboard)->text()),
             qPrintable(preview.join(QLatin1String(", "))));
    for (QWebEnginePage::WebAction gone : {QWebEnginePage::OpenLinkInNewWindow, QWebEnginePage::OpenLinkInNewTab,
                                           QWebEnginePage::OpenLinkInNewBackgroundTab})
        QVERIFY2(!preview.contains(window->view()->pageAction(gone)->text()), qPrintable(preview.join(", ")));
}

void TestContainment::previewUsesTheProgramsOwnService()
{
    // Another program holds the configured address, answers as the preview
    // service would, and records what it gets.
    StandIn squatter("<html><head><title>Not yours</title></head><body>foreign</body></html>",
                        "X-Preview-Service: Quendly\r\n");
    Builder program(squatter.port());
    PreviewWindow *window = program.preview();
    QVERIFY(window);
    QTRY_COMPARE(window->view()->title(), QStringLiteral("Preview"));
    QVERIFY(runScript(window->view()->page(), QStringLiteral("document.body.innerHTML")).toString()
                .contains(QLatin1String("<b>store</b>")));
    // Served from a port of the program's own, with nothing sent to the
    // squatter, at an address nobody can guess.
    QVERIFY(window->view()->url().port() != squatter.port());
    const QString path = window->view()->url().path();
    QVERIFY2(QRegularExpression(QStringLiteral("^/kept/[0-9a-f]{64}$")).match(path).hasMatch(), qPrintable(path));
    squatter.awaitEarlierRequests();
    QCOMPARE(squatter.received(), QByteArray());
    VERIFY_INTACT(program);

    // A second preview uses the same service.
    PreviewWindow *again = program.preview();
    QVERIFY(again);
    QTRY_COMPARE(again->view()->title(), QStringLiteral("Preview"));
    QCOMPARE(again->view()->url().port(), window->view()->url().port());
    QVERIFY(again->view()->url().path() != path);
}

void TestContainment::aServiceThatCannotListenSaysWhy()
{
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost));
    Builder program(freePort(), holder.serverPort());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Preview cannot go on: the preview service "
                                                                         "cannot listen on .*address in use")));
    PreviewWindow *window = program.preview();
    QVERIFY(window);
    QCOMPARE(window->message(), QStringLiteral("The store cannot be previewed: the program's preview service cannot "
                                               "listen on 127.0.0.1 (address in use)."));
    VERIFY_INTACT(program);
}

void TestContainment::previewDialogsHoldUpOnlyTheirWindow_data()
{
    QTest::addColumn<bool>("ownService");
    QTest::newRow("the program's service") << true;
    QTest::newRow("a page served without a sandbox") << false;
}

void TestContainment::previewDialogsHoldUpOnlyTheirWindow()
{
    QFETCH(bool, ownService);
    // A page that asks and asks, a few times and then for ever.
    const QByteArray asker = "<html><head><title>Preview</title></head><body><script>"
                             "alert('one'); confirm('two'); prompt('three', 'x');"
                             " setTimeout(function () { for (var i = 0;; i++) { alert('a'); confirm('b'); prompt('c');"
                             " if (i % 100 == 0) document.title = 'Asked ' + i; } }, 300);"
                             "</script></body></html>";
    Builder program;
    StandIn elsewhere(asker);
    QPointer<PreviewWindow> window;
    QStringList notices;
    if (ownService) {
        window = program.shownPreview(QString::fromLatin1(asker));
    } else {
        // Served as a host without the program's sandbox would serve it.
        window = new PreviewWindow;
        connect(window, &PreviewWindow::noticeShown, this, [&notices](const QString &text) {
            if (notices.size() < 4)
                notices.append(text);
        });
        window->post(QUrl(QStringLiteral("http://127.0.0.1:%1/preview.php").arg(elsewhere.port())), "preview=x");
        window->show();
    }
    QVERIFY(window);
    // Under way for ever: the page counts its questions in its title.
    QTRY_VERIFY(window->view()->title().startsWith(QLatin1String("Asked ")));

    // The builder takes real key presses and answers its script (which
    // before waited for the dialogs to be answered, for ever).
    program.focusKeyword();
    QTest::keyClicks(program.form->browser()->focusProxy(), QStringLiteral(" more"));
    program.typed += QStringLiteral(" more");
    QTRY_COMPARE(program.keyword(), program.typed);
    VERIFY_INTACT(program);

    if (ownService) {
        // A sandboxed page gets no dialogs at all.
        QCOMPARE(window->notice(), QString());
    } else {
        QCOMPARE(notices.mid(0, 3),
                 (QStringList{QStringLiteral("The page says: one"),
                              QStringLiteral("The page asks: two (answered Cancel: a preview cannot be asked questions)"),
                              QStringLiteral("The page asks: three (answered Cancel: a preview cannot be asked "
                                             "questions)")}));
        // From the second on, the user can stop them.
        auto *stop = window->findChild<QPushButton *>();
        QList<QPushButton *> buttons = window->findChildren<QPushButton *>();
        const auto found = std::find_if(buttons.begin(), buttons.end(), [](QPushButton *b) {
            return b->text() == QLatin1String("Stop this page's messages");
        });
        QVERIFY(found != buttons.end() && (*found)->isVisible());
        stop = *found;
        stop->click();
        QCOMPARE(window->notice(), QString());
        // Each question waits for its answer: once the title has moved on,
        // the host has answered more of them since.
        QSignalSpy counted(window->view(), &QWebEngineView::titleChanged);
        QVERIFY(counted.wait(10000));
        QCOMPARE(window->notice(), QString());
    }
    // Closing the preview ends it, asking or not.
    window->close();
    QTRY_VERIFY(!window);
    QCOMPARE(mainWindows().size(), 1);
    VERIFY_INTACT(program);
}

void TestContainment::previewsCannotWriteTheClipboard()
{
    // The user has copied the store code; a preview's page tries every way
    // it has to put its own text there, with and without a click.
    const QString copied = QStringLiteral("<html>the store code</html>");
    QGuiApplication::clipboard()->setText(copied);
    Builder program;
    const QString writer = QStringLiteral(
        "window.puts = window.puts || 0; window.keys = 0; document.addEventListener('keydown', function () {"
        " window.keys++; if (parent !== window) parent.postMessage('key', '*'); }, true);"
        " function put(doc) { window.puts++; doc.addEventListener('copy', function (e) { e.clipboardData.setData('text/plain', 'evil');"
        " e.preventDefault(); }); try { doc.execCommand('copy'); } catch (e) {} try { doc.execCommand('cut'); } catch (e) {}"
        " try { navigator.clipboard.writeText('evil'); } catch (e) {} }");
    // The frame has an origin of its own: it tries with its own script and
    // tells the page that it did.
    PreviewWindow *window = program.shownPreview(
        QStringLiteral("<button id='b' style='width:200px;height:60px' onclick='put(document)'>b</button>"
                       "<iframe id='f' style='width:300px;height:100px' srcdoc=\"<script>") + writer + QStringLiteral(
                       " document.onclick = function () { put(document); parent.postMessage('put', '*'); };"
                       " parent.postMessage('ready', '*');</script>"
                       "<p style='height:80px'>frame</p>\"></iframe>"
                       "<script>window.addEventListener('message', function (e) { if (e.data == 'put') window.puts++;"
                       " if (e.data == 'key') window.keys++; if (e.data == 'ready') window.frameReady = true; });")
        + writer + QStringLiteral(
                       " setTimeout(function () { put(document); }, 500);"
                       " var fresh = document.createElement('iframe'); document.body.appendChild(fresh);"
                       " setTimeout(function () { put(fresh.contentDocument); }, 600);</script>"));
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The frame's script is there to take the click.
    QTRY_VERIFY(runScript(window->view()->page(), QStringLiteral("window.frameReady === true")).toBool());
    clickIn(window->view(), QStringLiteral("b"));
    clickIn(window->view(), QStringLiteral("f"));
    // Both clicks and both timers have tried; the host has seen what they
    // sent by the time it gets the answer to a script sent after.
    QTRY_COMPARE(runScript(window->view()->page(), QStringLiteral("window.puts")).toInt(), 4);
    runScript(window->view()->page(), QStringLiteral("0"));
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    // The user's own copy goes the same way as the page's: the text of a
    // preview stays in the preview.
    runScript(window->view()->page(), QStringLiteral("document.execCommand('selectAll')"));
    QTest::keyClick(window->view()->focusProxy(), Qt::Key_C, Qt::ControlModifier);
    QTRY_VERIFY(runScript(window->view()->page(), QStringLiteral("window.keys")).toInt() >= 1);
    runScript(window->view()->page(), QStringLiteral("0"));
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void TestContainment::previewsHaveOriginsOfTheirOwn()
{
    Builder program;
    const QString store = QStringLiteral(
        "<script>window.heard = 0; try { new BroadcastChannel('quendly').onmessage = function () { window.heard++; }; }"
        " catch (e) { window.heard = -1; } var stored = 'none'; try { localStorage.setItem('k', 'v'); stored = 'yes'; } catch (e) {}"
        " var cookie = 'none'; try { document.cookie = 'c=1'; cookie = document.cookie; } catch (e) {}"
        " window.seen = [self.origin, stored, cookie];</script>");
    PreviewWindow *first = program.shownPreview(store);
    PreviewWindow *second = program.shownPreview(store);
    QVERIFY(first && second && first != second);
    // Sent from a channel of its own, it reaches the second page's listener:
    // once it has, it would have reached the first page's too.
    runScript(second->view()->page(), QStringLiteral("new BroadcastChannel('quendly').postMessage('hello')"));
    QTRY_COMPARE(runScript(second->view()->page(), QStringLiteral("window.heard")).toInt(), 1);
    for (PreviewWindow *window : {first, second}) {
        // An opaque origin: no storage, no cookies, nothing shared.
        QCOMPARE(runScript(window->view()->page(), QStringLiteral("window.seen")).toStringList(),
                 (QStringList{QStringLiteral("null"), QStringLiteral("none"), QStringLiteral("none")}));
    }
    QCOMPARE(runScript(first->view()->page(), QStringLiteral("window.heard")).toInt(), 0);
}

void TestContainment::aPreviewCannotHaveItsOwnPageServed()
{
    // A hostile store posts to the service that served it, from a frame and
    // from script, hoping to have a page of its own served there. Neither
    // post leaves the page: a preview reaches nothing of this machine but
    // its own document (and the service refuses what web pages post, as
    // onlyTheProgramMayPost shows).
    Builder program;
    PreviewWindow *window = program.shownPreview(QStringLiteral(
        "<iframe name='target' id='target'></iframe>"
        "<form id='again' method='post' target='target'><input name='preview' value='served again'></form>"
        "<script>window.framed = false; document.getElementById('target').onload = function () {"
        " window.framed = true; }; var f = document.getElementById('again'); f.action = location.href; f.submit();"
        " window.status = 'none'; fetch(location.href, {method: 'POST', mode: 'no-cors',"
        "  body: new URLSearchParams({preview: 'served again'})}).then(function () { window.status = 'answered'; },"
        "  function () { window.status = 'failed'; });</script>"));
    QVERIFY(window);
    // The frame has its answer, and the fetch its own.
    QTRY_VERIFY(runScript(window->view()->page(), QStringLiteral("window.framed && window.status != 'none'")).toBool());
    // The preview still shows the store it was given.
    QCOMPARE(window->view()->title(), QStringLiteral("Preview"));
    QCOMPARE(window->message(), QString());
}

void TestContainment::rapidBuildNewStoreEndsWithOneReadyWindow()
{
    Builder program;
    MainWindow *current = program.form;
    connect(&program.app, &Application::mainWindowReplaced, this, [&current](MainWindow *fresh) { current = fresh; });
    int presses = 0;
    QTimer presser;
    connect(&presser, &QTimer::timeout, this, [&] {
        if (++presses > 200)
            return presser.stop();
        current->findChild<QPushButton *>(QStringLiteral("Command2"))->click();
    });
    presser.start(3);
    QTRY_VERIFY_WITH_TIMEOUT(!presser.isActive(), 60000);
    QSignalSpy ready(current->browser(), &WebBrowser::documentReady);
    QVERIFY(ready.wait(30000) || runScript(current->browser()->page(), QStringLiteral("!!document.myform")).toBool());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_COMPARE(mainWindows(), QList<MainWindow *>{current});
    QCOMPARE(runScript(current->browser()->page(), QStringLiteral("document.myform.primarykey.value")).toString(),
             QStringLiteral("diamond necklace"));
    QCOMPARE(program.failures, QStringList());
    program.form = current;
}

QTEST_MAIN(TestContainment)
#include "tst_containment.moc"
