// The store code where people put it: served from an https page (as every
// host serves pages today), from an http page and from a file, in a real
// browser, every widget resource it names loads and runs. The widget hosts
// are mapped to a local stand-in that speaks TLS with a throw-away
// certificate, which only this test's browser accepts.
#include "pagefixture.h"
#include "storecode.h"
#include "tlsstandin.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Marks, in the page that loaded it, that a widget resource ran.
QByteArray markScript(const QByteArray &name)
{
    return "(function () { var m = document.createElement('meta'); m.name = 'ran'; m.content = '" + name
           + "'; document.head.appendChild(m); })();\n";
}

// Every widget host at once, and the https page: answers by path.
TlsStandIn::Reply widgetAnswer(const QByteArray &path, const QByteArray &store)
{
    if (path == "/store.html")
        return {200, "text/html", store};
    // The content script defines what the eBay template's own script hands
    // to the widget it writes.
    if (path.startsWith("/files/js/min/ebay_activeContent-min.js"))
        return {200, "text/javascript", "var isFlashEnabled = false, _epn__pageTitle = '';\n" + markScript("ebay-content")};
    if (path.startsWith("/cb?"))
        return {200, "text/javascript", markScript("ebay-widget")};
    static const QRegularExpression amazon(QStringLiteral("^/20070822/(US|GB|DE|FR)/js/AmazonWidgets\\.js$"));
    if (const auto match = amazon.match(QString::fromLatin1(path)); match.hasMatch())
        return {200, "text/javascript", markScript("amazon-" + match.captured(1).toLatin1())};
    // The Canada frame has an origin of its own: it tells the page.
    if (path.startsWith("/e/cm?"))
        return {200, "text/html", "<script>parent.postMessage('amazon-CA', '*');</script>"};
    return {404, "text/plain", QByteArray()};
}

// Records the Canada frame's word as a mark.
const QByteArray frameListener = "<script>window.addEventListener('message', function (e) {"
                                 " if (e.data === 'amazon-CA') {" + markScript("amazon-CA") + "} });</script>\n";

// What each kind of store loads.
QStringList expectedMarks(const QString &type, const QString &market)
{
    QStringList marks;
    if (type.contains(QLatin1String("ebay")))
        marks << QStringLiteral("ebay-content") << QStringLiteral("ebay-widget");
    if (type.contains(QLatin1String("amazon")))
        marks << QStringLiteral("amazon-") + market;
    marks.sort();
    return marks;
}

} // namespace

class TestSecureStore : public QObject
{
    Q_OBJECT

public:
    static void initMain() { prepareEngine(); }

private slots:
    void initTestCase();
    void widgetsLoadOnEveryKindOfPage_data();
    void widgetsLoadOnEveryKindOfPage();

private:
    QString m_chromium;
    QTemporaryDir m_dir;
    ThrowAwayCertificate m_certificate;
};

void TestSecureStore::initTestCase()
{
    m_chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (m_chromium.isEmpty())
        QSKIP("needs Debian's chromium (the test command installs it)");
    m_certificate = ThrowAwayCertificate::make(m_dir.path(), QStringLiteral("widgets.test"));
    if (m_certificate.certificate.isNull())
        QSKIP("needs openssl to make a throw-away certificate");
}

void TestSecureStore::widgetsLoadOnEveryKindOfPage_data()
{
    // Each row a different set of widget resources.
    addStoreColumns();
    QTest::newRow("ebay") << "ebay" << "US" << "usamzcat" << "Books";
    QTest::newRow("amazon US") << "amazon" << "US" << "usamzcat" << "Books";
    QTest::newRow("amazon GB") << "amazon" << "GB" << "ukamzcat" << "ForeignBooks";
    QTest::newRow("amazon DE") << "amazon" << "DE" << "deamzcat" << "Magazines";
    QTest::newRow("amazon FR") << "amazon" << "FR" << "framzcat" << "KindleStore";
    QTest::newRow("amazon CA") << "amazon" << "CA" << "caamzcat" << "dvd-ca";
    QTest::newRow("ebayamazon GB") << "ebayamazon" << "GB" << "ukamzcat" << "ForeignBooks";
    QTest::newRow("amazonebay CA") << "amazonebay" << "CA" << "caamzcat" << "dvd-ca";
}

void TestSecureStore::widgetsLoadOnEveryKindOfPage()
{
    const Store store = storeOfRow();
    QString code;
    {
        PageFixture page;
        code = generate(page, store).code;
        QVERIFY(!code.isEmpty());
    }
    // The listener goes into the head, before the frame can load and speak.
    QByteArray served = code.toUtf8();
    QCOMPARE(served.count("</head>"), 1);
    served.replace("</head>", frameListener + "</head>");
    const QStringList expected = expectedMarks(store.type, store.market);

    TlsStandIn standIn(m_certificate, [&served](const QByteArray &path) { return widgetAnswer(path, served); });
    PageServer plain(served);
    const QString file = m_dir.filePath(QStringLiteral("store.html"));
    QFile written(file);
    QVERIFY(written.open(QIODevice::WriteOnly | QIODevice::Truncate) && written.write(served) == served.size());
    written.close();

    const struct { const char *kind; QString url; } pages[] = {
        {"https", QStringLiteral("https://store.test/store.html")},
        {"http", QStringLiteral("http://127.0.0.1:%1/store.html").arg(plain.port())},
        {"file", QUrl::fromLocalFile(file).toString()},
    };
    for (const auto &page : pages) {
        QTemporaryDir profile;
        QProcess browser;
        // Every host name goes to the stand-in; the http page is an address.
        browser.start(m_chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                                   QStringLiteral("--disable-gpu"), QStringLiteral("--user-data-dir=") + profile.path(),
                                   QStringLiteral("--ignore-certificate-errors"),
                                   QStringLiteral("--host-resolver-rules=MAP * 127.0.0.1:%1, EXCLUDE 127.0.0.1").arg(standIn.port()),
                                   QStringLiteral("--virtual-time-budget=15000"), QStringLiteral("--dump-dom"), page.url});
        QVERIFY(browser.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(browser.state() == QProcess::NotRunning, 60000);
        const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
        QStringList ran;
        static const QRegularExpression mark(QStringLiteral("<meta name=\"ran\" content=\"([^\"]+)\">"));
        for (auto it = mark.globalMatch(dom); it.hasNext();)
            ran << it.next().captured(1);
        ran.sort();
        ran.removeDuplicates();
        qInfo("%s page, %s: %lld of %lld widget resources loaded and ran", page.kind,
              qPrintable(QTest::currentDataTag()), static_cast<long long>(ran.size()),
              static_cast<long long>(expected.size()));
        QVERIFY2(ran == expected, qPrintable(QStringLiteral("%1 page: ran %2, expected %3")
                                                 .arg(QLatin1String(page.kind), ran.join(QLatin1Char(',')),
                                                      expected.join(QLatin1Char(',')))));
    }
}

QTEST_MAIN(TestSecureStore)
#include "tst_securestore.moc"
