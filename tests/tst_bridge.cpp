// What the host adds to a written builder page, apart from its text: the
// page elements it relies on, checked and named when missing; and its
// scripts, each run on its own, so that one that throws takes nothing else
// with it.
#include "builderpage.h"
#include "composer.h"
#include "pagefixture.h"
#include "pagecontract.h"
#include "testkit.h"
#include "webbrowser.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineScript>

using namespace quendly;

namespace {

// The builder page with one element the host relies on renamed: its name
// (and, for a field, its id, by which a form finds it too) or its id.
QString pageWithout(const char *kind, const char *name)
{
    QString page = composeBuilderPage(PageHosts::configured());
    const bool field = qstrcmp(kind, "field") == 0;
    bool renamed = false;
    for (const char *attribute : {"name", "id"}) {
        if (qstrcmp(attribute, qstrcmp(kind, "id") == 0 ? "id" : "name") != 0 && !field)
            continue;
        const QString was = QStringLiteral("%1=\"%2\"").arg(QLatin1String(attribute), QLatin1String(name));
        if (page.count(was) > 1)
            qFatal("the page has more than one %s", qPrintable(was));
        renamed = renamed || page.contains(was);
        page.replace(was, QStringLiteral("%1=\"%2-renamed\"").arg(QLatin1String(attribute), QLatin1String(name)));
    }
    if (!renamed)
        qFatal("the page has no element %s to rename", name);
    return page;
}

// The page fixture's window with nothing written yet, and what the host
// reports of the pages written into it.
struct Written
{
    PageFixture fixture{PageFixture::Unwritten{}};
    WebBrowser *browser = fixture.browser();
    QSignalSpy missing{browser->builderPage(), &BuilderPage::elementsMissing};
    QSignalSpy failed{browser->builderPage(), &BuilderPage::hostScriptFailed};

    explicit Written(const QVariantMap &keptIds = {}) { browser->builderPage()->setKeptIds(keptIds); }

    bool write(const QString &page) const { return fixture.write(page); }
};

} // namespace

class TestBridge : public QObject
{
    Q_OBJECT

public:
    static void initMain() { prepareEngine(); }

private slots:
    void missingElementsAreNamed_data();
    void missingElementsAreNamed();
    void aScriptThatThrowsTakesNothingElse();
    void thePartsShareOneWatchAndOneWait();
    void aHiddenPageRunsWhatWasPutOffAllTheSame();
};

void TestBridge::missingElementsAreNamed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("the page as composed") << QString() << QString();
    for (const PageElement &element : pageContract)
        QTest::newRow(element.name) << QString::fromLatin1(element.kind) << QString::fromLatin1(element.name);
}

void TestBridge::missingElementsAreNamed()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    Written written;
    if (name.isEmpty()) {
        QVERIFY(written.write(composeBuilderPage(PageHosts::configured())));
        // The check answers before the page is reported written.
        QCOMPARE(written.missing.size(), 0);
        QCOMPARE(written.failed.size(), 0);
        return;
    }
    // The log names the element, what kind it is and why the host needs it.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("the page has no element %1 \\( %2 \\), which the host needs: .+")
                                                .arg(name, kind)));
    QVERIFY(written.write(pageWithout(kind.toLatin1().constData(), name.toLatin1().constData())));
    QCOMPARE(written.missing.size(), 1);
    QCOMPARE(written.missing.first().first().toStringList(), QStringList{name});
}

void TestBridge::aScriptThatThrowsTakesNothingElse()
{
    // Without the code text, the script that names fields for screen
    // readers throws; the kept IDs, filled in by a script that runs after
    // it, still come in, and the page is written all the same.
    Written written({{QStringLiteral("amazonid"), QStringLiteral("mystore-21")}});
    QSignalSpy writeFailed(written.browser, &WebBrowser::writeFailed);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("the page has no element GeneratedCode")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("host script accessibility failed: TypeError")));
    QVERIFY(written.write(pageWithout("field", "GeneratedCode")));
    QCOMPARE(writeFailed.size(), 0);
    QCOMPARE(written.failed.size(), 1);
    QCOMPARE(written.failed.first().first().toString(), QStringLiteral("accessibility"));
    QVERIFY2(written.failed.first().at(1).toString().contains(QLatin1String("TypeError")),
             qPrintable(written.failed.first().at(1).toString()));

    QCOMPARE(runScript(written.browser->page(), QStringLiteral("document.myform.amazonid.value")).toString(),
             QStringLiteral("mystore-21"));
}

void TestBridge::thePartsShareOneWatchAndOneWait()
{
    // The host's parts follow the page's styles through one watch and put
    // work off until the next frame through one wait: each part still gets
    // only what it asked for, in the order the parts asked, and one that
    // throws takes none of the others with it.
    Written written;
    QVERIFY(written.write(composeBuilderPage(PageHosts::configured())));
    QWebEnginePage *page = written.browser->page();
    // What throws is still reported, as any error of a script in the page.
    for (const char *thrown : {"first", "first", "a"}) {
        const QRegularExpression error(QStringLiteral("Uncaught Error: %1$").arg(QLatin1String(thrown)));
        QTest::ignoreMessage(QtWarningMsg, error);
        QTest::ignoreMessage(QtCriticalMsg, error);
    }
    runScript(page, QStringLiteral(R"((function () {
        var log = window.quendlyTestLog = [], list = document.getElementById("country");
        quendlyHost.watchStyle([list], function (records) { log.push("first " + records.length); throw new Error("first"); });
        quendlyHost.watchStyle([document.body], function () { log.push("not its element"); });
        quendlyHost.watchStyle([list], function (records) { log.push("second " + records.length); });
        list.style.color = "red";
        list.style.color = "blue";
        quendlyHost.watchNow();
        log.push("delivered at once");
        list.style.color = "green";
        quendlyHost.afterFrame(function () { log.push("a"); throw new Error("a"); });
        quendlyHost.afterFrame(function () {
            log.push("b");
            quendlyHost.afterFrame(function () { log.push("put off again"); });
        });
    })())"), 10000, QWebEngineScript::ApplicationWorld);
    const auto logged = [page] {
        return runScript(page, QStringLiteral("window.quendlyTestLog"), 10000, QWebEngineScript::ApplicationWorld)
            .toStringList();
    };
    QTRY_VERIFY_WITH_TIMEOUT(logged().contains(QLatin1String("put off again")), 5000);
    QCOMPARE(logged(), (QStringList{"first 2", "second 2", "delivered at once", "first 1", "second 1", "a", "b",
                                    "put off again"}));
    // The page's own world sees none of it.
    QCOMPARE(runScript(page, QStringLiteral("typeof window.quendlyHost")).toString(), QStringLiteral("undefined"));
}

void TestBridge::aHiddenPageRunsWhatWasPutOffAllTheSame()
{
    // A hidden page draws no frame to wait for: what is put off there runs
    // a moment later all the same.
    Written written;
    QVERIFY(written.write(composeBuilderPage(PageHosts::configured())));
    QWebEnginePage *page = written.browser->page();
    written.browser->window()->hide();
    QTRY_VERIFY_WITH_TIMEOUT(runScript(page, QStringLiteral("document.hidden")).toBool(), 5000);
    runScript(page, QStringLiteral("quendlyHost.afterFrame(function () { window.quendlyTestRan = true; })"), 10000,
              QWebEngineScript::ApplicationWorld);
    QTRY_VERIFY_WITH_TIMEOUT(
        runScript(page, QStringLiteral("window.quendlyTestRan === true"), 10000, QWebEngineScript::ApplicationWorld)
            .toBool(),
        5000);
}

QTEST_MAIN(TestBridge)
#include "tst_bridge.moc"
