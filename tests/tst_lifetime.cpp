// What lives how long: stand-in pages for windows that never navigate, a
// write's answer that comes after its document was superseded or its
// browser went, a write that fails, and a Preview that cannot go on.
#include "builderpage.h"
#include "pagefixture.h"
#include "webbrowser.h"
#include "windowrequest.h"

#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <csignal>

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
    void previewThatCannotGoOnSaysSo_data();
    void previewThatCannotGoOnSaysSo();
};

void TestLifetime::standInsForWindowsThatNeverNavigateGo()
{
    // Ad scripts open windows with no address, or about:blank, and write
    // into them: no navigation ever reaches the stand-in.
    PageFixture page;
    BuilderPage *builder = page.browser()->builderPage();
    page.js(QStringLiteral("window.open(); window.open('about:blank'); window.open('', 'named')"));
    QTRY_COMPARE(builder->findChildren<WindowRequest *>().size(), 3);
    QList<QPointer<WindowRequest>> standIns;
    for (WindowRequest *standIn : builder->findChildren<WindowRequest *>())
        standIns.append(standIn);
    QTRY_COMPARE_WITH_TIMEOUT(builder->findChildren<WindowRequest *>().size(), 0, WindowRequest::waitMilliseconds + 3000);
    for (const QPointer<WindowRequest> &standIn : standIns)
        QVERIFY(!standIn);
    // The page is none the worse.
    QCOMPARE(page.text(QStringLiteral("location.href")), QStringLiteral("about:blank"));
    QCOMPARE(page.scriptErrors, QStringList());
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
    QTest::qWait(500);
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
    QTest::qWait(300);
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

void TestLifetime::previewThatCannotGoOnSaysSo_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("logged");
    const QString otherForm = QStringLiteral(
        "var f = document.createElement('form'); f.method = 'post'; f.target = '_blank';"
        " f.action = 'http://127.0.0.1:9/other.php'; document.body.appendChild(f); f.submit();");
    QTest::newRow("another form posted") << otherForm
                                         << QStringLiteral("Preview cannot go on: a form for .* was posted, but the "
                                                           "preview form is for .*");
    QTest::newRow("no preview form") << QStringLiteral("document.previewform.remove();") + otherForm
                                     << QStringLiteral("Preview cannot go on: the page has no preview form to read");
}

void TestLifetime::previewThatCannotGoOnSaysSo()
{
    QFETCH(QString, script);
    QFETCH(QString, logged);
    PageFixture page;
    QSignalSpy requested(page.browser()->builderPage(), &BuilderPage::previewRequested);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(logged));
    page.js(script);
    QTest::qWait(1000);
    QCOMPARE(requested.size(), 0);
}

QTEST_MAIN(TestLifetime)
#include "tst_lifetime.moc"
