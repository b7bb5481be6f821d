// What lives how long: stand-in pages for a preview's windows that never
// navigate, a write's answer that comes after its document was superseded
// or its browser went, a write that fails, the preview form's post as the
// one request for a preview, a Preview that cannot go on, and the window
// made ready for the next preview, which previews in the browser do without.
#include "builderpage.h"
#include "mainwindow.h"
#include "pagefixture.h"
#include "standin.h"
#include "previewwindow.h"
#include "programfixture.h"
#include "webbrowser.h"
#include "windowrequest.h"

#include <QCheckBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <csignal>
#include <memory>

using namespace quendly;

class TestLifetime : public QObject
{
    Q_OBJECT

public:
    static void initMain() { prepareEngine(); }

private slots:
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    void standInsForWindowsThatNeverNavigateGo();
    void onlyTheLastWriteIsReported();
    void aBrowserThatGoesReportsNothing();
    void aFailedWriteIsSignalled();
    void onlyThePreviewFormIsAPreview();
    void previewIsHandedOverWithoutThePagesPost();
    void previewThatCannotGoOnSaysSo();
    void previewsClosedWithCtrlWOpenAgain();
    void theNextPreviewsWindowIsReadyWhenOneCloses();
    void previewsInTheBrowserKeepNoWindowReady();
};

void TestLifetime::standInsForWindowsThatNeverNavigateGo()
{
    // An ad script in a preview opens a window with no address on a click,
    // and writes into it: no navigation ever reaches the stand-in.
    StandIn store("<html><head><title>Preview</title></head><body style='margin:0'>"
                     "<button id='b' style='width:400px;height:300px'"
                     " onclick=\"window.open().document.write('ad'); document.title = 'Opened'\">b</button>"
                     "</body></html>");
    PreviewWindow window;
    window.post(QUrl(QStringLiteral("http://127.0.0.1:%1/preview.php").arg(store.port())), "preview=x");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.view()->title(), QStringLiteral("Preview"));
    QVERIFY(waitUntilPageTakesInput(window.view()->focusProxy(), window.view()->page()));
    clickAt(window.view()->focusProxy(), elementCentre(window.view()->page(), QStringLiteral("#b")));
    QTRY_COMPARE(window.view()->title(), QStringLiteral("Opened"));
    const QList<WindowRequest *> made = window.view()->page()->findChildren<WindowRequest *>();
    QCOMPARE(made.size(), 1);
    const QPointer<WindowRequest> standIn = made.first();
    QTRY_VERIFY_WITH_TIMEOUT(!standIn, WindowRequest::waitMilliseconds + 3000);
    // The preview is none the worse.
    QCOMPARE(window.view()->url().path(), QStringLiteral("/preview.php"));
    QCOMPARE(window.message(), QString());
}

void TestLifetime::onlyTheLastWriteIsReported()
{
    // A second write that starts while the first one's answer is on its way.
    QWidget window;
    window.resize(400, 300);
    auto *browser = new WebBrowser(&window);
    window.show();
    QSignalSpy ready(browser, &WebBrowser::documentReady);
    QSignalSpy failed(browser, &WebBrowser::writeFailed);
    bool rewritten = false;
    connect(browser->page(), &QWebEnginePage::loadFinished, this, [&](bool) {
        // By now the first write has been sent to the page.
        if (!std::exchange(rewritten, true))
            browser->writeDocument(QStringLiteral("<title>second</title>"), WebBrowser::ScrollBars::Hidden);
    });
    browser->writeDocument(QStringLiteral("<title>first</title>") + QString(200000, QLatin1Char('x')),
                           WebBrowser::ScrollBars::Hidden);
    QVERIFY(ready.wait(20000));
    QCOMPARE(runScript(browser->page(), QStringLiteral("document.title")).toString(), QStringLiteral("second"));
    // The engine answers scripts in the order they were sent: the first
    // write's answer came before the second's.
    QCOMPARE(ready.size(), 1);
    QCOMPARE(failed.size(), 0);
}

void TestLifetime::aBrowserThatGoesReportsNothing()
{
    // "Build a new Store" pressed again and again: a window goes while its
    // page is still being written.
    QWidget window;
    auto *browser = new WebBrowser(&window);
    window.show();
    int reported = 0;
    connect(browser, &WebBrowser::documentReady, this, [&reported] { ++reported; });
    connect(browser, &WebBrowser::writeFailed, this, [&reported] { ++reported; });
    QSignalSpy blankLoaded(browser->page(), &QWebEnginePage::loadFinished);
    browser->writeDocument(QStringLiteral("<title>going</title>") + QString(500000, QLatin1Char('x')),
                           WebBrowser::ScrollBars::Hidden);
    QVERIFY(blankLoaded.wait(20000));
    delete browser;
    // Another page written to its end has been through the engine after
    // whatever the first one's answers left behind.
    auto *next = new WebBrowser(&window);
    QSignalSpy nextReady(next, &WebBrowser::documentReady);
    next->writeDocument(QStringLiteral("<title>next</title>"), WebBrowser::ScrollBars::Hidden);
    QVERIFY(nextReady.wait(20000));
    QCOMPARE(reported, 0);
}

void TestLifetime::aFailedWriteIsSignalled()
{
    QWidget window;
    auto *browser = new WebBrowser(&window);
    window.show();
    QSignalSpy ready(browser, &WebBrowser::documentReady);
    QSignalSpy failed(browser, &WebBrowser::writeFailed);
    // The page's process dies while the write is under way.
    connect(browser->page(), &QWebEnginePage::loadFinished, this, [browser] {
        ::kill(pid_t(browser->page()->renderProcessPid()), SIGKILL);
    });
    browser->writeDocument(QString(2000000, QLatin1Char('x')), WebBrowser::ScrollBars::Hidden);
    QVERIFY(failed.wait(20000));
    QCOMPARE(ready.size(), 0);
}

void TestLifetime::onlyThePreviewFormIsAPreview()
{
    // Another form posted to a new window is refused, as any window the page
    // asks for; the Preview press that follows is the one request.
    PageFixture page;
    QSignalSpy requested(page.browser()->builderPage(), &BuilderPage::previewRequested);
    page.js(QStringLiteral("var f = document.createElement('form'); f.method = 'post'; f.target = '_blank';"
                           " f.action = 'http://127.0.0.1:9/other.php'; var i = document.createElement('input');"
                           " i.name = 'preview'; i.value = 'other'; f.appendChild(i); document.body.appendChild(f);"
                           " f.submit(); document.myform.usamzcat.value = 'Watches'; generatecode();"
                           " document.myform.PB.click()"));
    // The page tells the host in order: by the time the preview's entries
    // have arrived, any word of the other form's would have too.
    QTRY_COMPARE(requested.size(), 1);
    QCOMPARE(requested.first().at(0).toUrl(),
             QUrl(QStringLiteral("http://%1/preview.php").arg(PageHosts::configured().previewHost)));
    QCOMPARE(requested.first().at(1).toString(), page.text(QStringLiteral("document.previewform.preview.value")));
    QVERIFY(!requested.first().at(1).toString().contains(QLatin1String("other")));
}

void TestLifetime::previewIsHandedOverWithoutThePagesPost()
{
    // A press of Preview hands the host the preview form's entries, and the
    // page's own post, for a window the engine would make only to drop it,
    // does not happen: the page's submit is watched in the page's world.
    PageFixture page;
    QSignalSpy requested(page.browser()->builderPage(), &BuilderPage::previewRequested);
    page.js(QStringLiteral("document.myform.usamzcat.value = 'Watches'; generatecode(); window.posts = 0;"
                           " document.previewform.submit = function () {"
                           "     ++window.posts; HTMLFormElement.prototype.submit.call(this); };"
                           " var press = new MouseEvent('click', {bubbles: true, cancelable: true});"
                           " window.taken = !document.myform.PB.dispatchEvent(press);"));
    QTRY_COMPARE(requested.size(), 1);
    QCOMPARE(requested.first().at(1).toString(), page.text(QStringLiteral("document.previewform.preview.value")));
    QCOMPARE(page.js(QStringLiteral("window.posts")).toInt(), 0);
    QVERIFY(page.js(QStringLiteral("window.taken")).toBool());
}

void TestLifetime::previewThatCannotGoOnSaysSo()
{
    // The preview form made to post elsewhere: no window, a line in the builder.
    Program program;
    program.loaded();
    program.js(QStringLiteral("document.myform.usamzcat.value = 'Watches'; generatecode();"
                              " document.previewform.action = 'http://127.0.0.1:9/other.php';"
                              " document.myform.PB.click()"));
    QTRY_VERIFY(!program.form->notice().isEmpty());
    QVERIFY2(program.form->notice().contains(QLatin1String("http://127.0.0.1:9/other.php")),
             qPrintable(program.form->notice()));
    QCOMPARE(program.app.previewWindows().size(), 0);

    // A preview service that does not answer: a line in the preview window
    // in place of the engine's error page.
    PreviewWindow window;
    window.show();
    const QUrl closed(QStringLiteral("http://127.0.0.1:%1/preview.php").arg(freePort()));
    window.post(closed, QByteArrayLiteral("preview=x"));
    QTRY_VERIFY_WITH_TIMEOUT(!window.message().isEmpty(), 20000);
    QVERIFY2(window.message().contains(QLatin1String("could not be reached"))
                 && window.message().contains(QStringLiteral("127.0.0.1:%1").arg(closed.port())),
             qPrintable(window.message()));
}

namespace {

// The program with a preview service of its own and a store generated.
std::unique_ptr<Program> programWithAStore(const QString &settingsFile = {})
{
    ProgramSetup setup;
    setup.settingsFile = settingsFile;
    setup.previewHost = QStringLiteral("127.0.0.1:%1").arg(freePort());
    auto program = std::make_unique<Program>(setup);
    program->loaded();
    program->js(QStringLiteral("document.myform.usamzcat.value = 'Watches'; generatecode();"));
    return program;
}

} // namespace

void TestLifetime::previewsClosedWithCtrlWOpenAgain()
{
    // Preview pressed and its window closed with Ctrl+W, again and again, as
    // a user looking at one store after another does: with the page loaded
    // or still loading, the keyboard in the page or on the window. Each
    // press opens a window of its own, which goes with its page.
    const std::unique_ptr<Program> made = programWithAStore();
    Program &program = *made;
    QWebEngineView *builder = program.form->browser();
    for (int round = 0; round < 12; ++round) {
        const QString which = QStringLiteral("round %1").arg(round);
        QPointer<PreviewWindow> window;
        const auto opened = connect(&program.app, &Application::previewOpened, this,
                                    [&window](PreviewWindow *shown) { window = shown; });
        program.form->activateWindow();
        QVERIFY2(QTest::qWaitForWindowActive(program.form), qPrintable(which));
        clickAt(builder->focusProxy(), elementCentre(builder->page(), QStringLiteral("input[name=PB]")));
        QTRY_VERIFY2(window && window->isVisible(), qPrintable(which));
        disconnect(opened);
        QCOMPARE(program.app.previewWindows().size(), 1);
        const bool loaded = round % 3 != 0;
        if (loaded)
            QTRY_VERIFY2(window->view()->title() == QLatin1String("Preview"),
                         qPrintable(which + QStringLiteral(": ") + window->view()->title() + QStringLiteral(" / ")
                                    + window->message()));
        window->activateWindow();
        QVERIFY2(QTest::qWaitForWindowActive(window), qPrintable(which));
        QWidget *target = round % 2 ? window->view()->focusProxy() : static_cast<QWidget *>(window);
        QTest::keyClick(target, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY2(!window, qPrintable(which));
        QTRY_COMPARE(program.app.previewWindows().size(), 0);
    }
}

void TestLifetime::theNextPreviewsWindowIsReadyWhenOneCloses()
{
    // Once a preview window closes, the next one waits, hidden, its page's
    // process started and nothing loaded in it: the next press shows the
    // store in it, in that process. A ready window whose process ends goes,
    // and the press after it still shows the store, in a window of its own.
    const std::unique_ptr<Program> made = programWithAStore();
    Program &program = *made;
    QPointer<PreviewWindow> window;
    connect(&program.app, &Application::previewOpened, this, [&window](PreviewWindow *shown) { window = shown; });
    const auto preview = [&] {
        window = nullptr;
        program.js(QStringLiteral("document.myform.PB.click()"));
        QTRY_VERIFY(window && window->isVisible());
        QTRY_COMPARE(window->view()->title(), QStringLiteral("Preview"));
        QCOMPARE(window->message(), QString());
    };
    QVERIFY(hiddenPreviewWindows().isEmpty());
    preview();
    QVERIFY(hiddenPreviewWindows().isEmpty());
    window->close();
    QTRY_VERIFY(!window);
    QTRY_COMPARE(hiddenPreviewWindows().size(), 1);
    QPointer<PreviewWindow> ready = hiddenPreviewWindows().first();
    QWebEnginePage *page = ready->view()->page();
    QTRY_VERIFY(page->renderProcessPid() > 0);
    const qint64 started = page->renderProcessPid();
    QCOMPARE(page->url(), QUrl());
    QCOMPARE(program.app.previewWindows().size(), 0);

    preview();
    QCOMPARE(window.data(), ready.data());
    QCOMPARE(window->view()->page()->renderProcessPid(), started);
    QVERIFY(hiddenPreviewWindows().isEmpty());

    window->close();
    QTRY_VERIFY(!window);
    QTRY_COMPARE(hiddenPreviewWindows().size(), 1);
    ready = hiddenPreviewWindows().first();
    QTRY_VERIFY(ready->view()->page()->renderProcessPid() > 0);
    ::kill(pid_t(ready->view()->page()->renderProcessPid()), SIGKILL);
    QTRY_VERIFY(!ready);
    preview();
}

void TestLifetime::previewsInTheBrowserKeepNoWindowReady()
{
    // With "Always open previews in my browser" chosen, the window kept
    // ready goes, and a window that closes after it readies none.
    QTemporaryDir settings;
    QVERIFY(settings.isValid());
    const std::unique_ptr<Program> made = programWithAStore(settings.filePath(QStringLiteral("quendly.conf")));
    Program &program = *made;
    QList<QPointer<PreviewWindow>> shown;
    connect(&program.app, &Application::previewOpened, this, [&shown](PreviewWindow *window) { shown.append(window); });
    for (int press = 1; press <= 2; ++press) {
        program.js(QStringLiteral("document.myform.PB.click()"));
        QTRY_COMPARE(shown.size(), press);
    }
    shown.first()->close();
    QTRY_VERIFY(!shown.first());
    QTRY_COMPARE(hiddenPreviewWindows().size(), 1);
    const QPointer<PreviewWindow> ready = hiddenPreviewWindows().first();

    PreviewWindow *open = shown.last();
    auto *always = open->findChild<QCheckBox *>();
    QVERIFY(always && always->text() == QLatin1String("Always open previews in my browser"));
    QTest::mouseClick(always, Qt::LeftButton);
    QVERIFY(program.app.previewsInBrowser());
    QTRY_VERIFY(!ready);

    // The close's own readying has had its turn once a turn queued after it
    // comes.
    bool turned = false;
    connect(open, &QObject::destroyed, this, [&turned] { QTimer::singleShot(0, [&turned] { turned = true; }); });
    open->close();
    QTRY_VERIFY(turned);
    QVERIFY(!shown.last());
    QCOMPARE(hiddenPreviewWindows(), QList<PreviewWindow *>());
}

QTEST_MAIN(TestLifetime)
#include "tst_lifetime.moc"
