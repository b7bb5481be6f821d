// The store code where people put it: served from an https page (as every
// host serves pages today), from an http page and from a file, in a real
// browser, every widget resource it names loads and runs. And with the store
// options, what a visitor sees where a widget shows nothing (its host out of
// reach, its request cut as a blocker cuts it, scripts off) and where it
// draws. The widget hosts are mapped to a local stand-in that speaks TLS with
// a throw-away certificate, which only this test's browser accepts.
#include "pagefixture.h"
#include "storecode.h"
#include "standin.h"

#include "builderpage.h"
#include "webbrowser.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quendly;

namespace {

// Marks, in the page that loaded it, that a widget resource ran.
QByteArray markScript(const QByteArray &name)
{
    return "(function () { var m = document.createElement('meta'); m.name = 'ran'; m.content = '" + name
           + "'; document.head.appendChild(m); })();\n";
}

// What the Canada frame asks for once its script runs.
const QByteArray canadaRan = "/e/ran";

// Every widget host at once, and the https page: answers by path.
StandIn::Reply widgetAnswer(const QByteArray &path, const QByteArray &store)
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
    // The Canada frame has an origin of its own, and its own process: its
    // script marks that it ran by asking for an image, which the log shows.
    // A message to the page would cross processes, and could come after the
    // browser has dumped the page; the image holds the frame's load, and so
    // the page's, until it has been answered.
    if (path.startsWith("/e/cm?"))
        return {200, "text/html", "<script>document.write('<img src=\"" + canadaRan + "\">');</script>"};
    if (path == canadaRan)
        return {200, "image/gif", "GIF89a"};
    return {404, "text/plain", QByteArray()};
}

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

// Answers as widget hosts that draw: each widget a box where its script
// stands, as the real ones write theirs.
StandIn::Reply drawingAnswer(const QByteArray &path, const QByteArray &store)
{
    if (path == "/store.html")
        return {200, "text/html", store};
    if (path.startsWith("/files/js/min/ebay_activeContent-min.js"))
        return {200, "text/javascript", "var isFlashEnabled = false, _epn__pageTitle = '';\n"};
    const auto box = [](const char *id) {
        return QByteArray("document.write('<div id=\"drawn-") + id
               + "\" style=\"width:510px;height:240px;background:#dde\">items</div>');\n";
    };
    if (path.startsWith("/cb?"))
        return {200, "text/javascript", box("ebay")};
    if (path.startsWith("/20070822/"))
        return {200, "text/javascript", box("amazon")};
    if (path.startsWith("/e/cm?"))
        return {200, "text/html", "<body style='background:#dde'>items</body>"};
    return {404, "text/plain", QByteArray()};
}

// What a visitor sees, found once the page has settled: each link with its
// address, whether it shows and is the topmost thing where it stands; the
// disclosure's text and whether it shows; each drawn widget's box likewise,
// and whether a link stands over it. Left in the page for --dump-dom.
const QByteArray visitorProbe = R"JS(<script nonce="visitor">
window.addEventListener('load', function () { setTimeout(function () {
    function seen(e) {
        var r = e.getBoundingClientRect();
        if (!r.width || !r.height || getComputedStyle(e).visibility !== 'visible') return false;
        var hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return !!hit && (hit === e || e.contains(hit));
    }
    var out = {links: [], disclosure: null, drawn: []};
    document.querySelectorAll('a[href]').forEach(function (a) {
        var u = new URL(a.href);
        out.links.push({origin: u.origin, path: u.pathname, seen: seen(a),
                        params: Array.from(u.searchParams.entries()).map(function (e) { return e[0] + '=' + e[1]; })});
    });
    var d = document.querySelector('[data-store-disclosure]');
    if (d) out.disclosure = {text: d.textContent, seen: seen(d)};
    document.querySelectorAll('[id^=drawn-], iframe').forEach(function (e) {
        var r = e.getBoundingClientRect(), covered = false;
        document.querySelectorAll('[data-store-links]').forEach(function (p) {
            var q = p.getBoundingClientRect();
            covered = covered || (q.top < r.bottom && q.bottom > r.top && q.left < r.right && q.right > r.left);
        });
        out.drawn.push({id: e.id || e.tagName, seen: seen(e), covered: covered});
    });
    var m = document.createElement('meta');
    m.name = 'visitor';
    m.content = JSON.stringify(out);
    document.head.appendChild(m);
}, 4000); });
</script>
)JS";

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
    void plainLinksWhereWidgetsShowNothing_data();
    void plainLinksWhereWidgetsShowNothing();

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
    const QByteArray served = code.toUtf8();
    const QStringList expected = expectedMarks(store.type, store.market);

    StandIn standIn([&served](const StandIn::Request &request) { return widgetAnswer(request.path, served); },
                    {QHostAddress(QHostAddress::LocalHost), 0, &m_certificate});
    StandIn plain(served);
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
        const qsizetype before = standIn.requests().size();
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
        // Logged as read, before it is answered: the frame's load waited
        // for the answer.
        QStringList asked;
        for (const StandIn::Request &request : standIn.requests().mid(before))
            asked << QString::fromLatin1(request.path);
        if (asked.contains(QLatin1String(canadaRan)))
            ran << QStringLiteral("amazon-CA");
        ran.sort();
        ran.removeDuplicates();
        qInfo("%s page, %s: %lld of %lld widget resources loaded and ran", page.kind,
              qPrintable(QTest::currentDataTag()), static_cast<long long>(ran.size()),
              static_cast<long long>(expected.size()));
        QVERIFY2(ran == expected, qPrintable(QStringLiteral("%1 page: ran %2, expected %3; the hosts were asked for %4")
                                                 .arg(QLatin1String(page.kind), ran.join(QLatin1Char(',')),
                                                      expected.join(QLatin1Char(',')), asked.join(QLatin1Char(' ')))));
    }
}

void TestSecureStore::plainLinksWhereWidgetsShowNothing_data()
{
    QTest::addColumn<QString>("visit");
    addStoreColumns();
    const struct { const char *type, *market, *list, *category; } stores[] = {
        {"ebay", "US", "usamzcat", "Books"},
        {"amazon", "GB", "ukamzcat", "ForeignBooks"},
        {"ebayamazon", "CA", "caamzcat", "dvd-ca"},
        {"amazonebay", "FR", "framzcat", "KindleStore"},
    };
    for (const char *visit : {"unreachable", "blocked", "scripts off", "drawn"}) {
        for (const auto &store : stores)
            QTest::addRow("%s, %s %s", visit, store.type, store.market)
                << visit << store.type << store.market << store.list << store.category;
    }
}

void TestSecureStore::plainLinksWhereWidgetsShowNothing()
{
    QFETCH(QString, visit);
    Store store = storeOfRow();
    // IDs of the user's own, which the links must carry and no other.
    store.campId = QStringLiteral("1234567890");
    store.associateId = QStringLiteral("mystore-21");
    store.country = store.market == QLatin1String("GB") ? QStringLiteral("UK") : store.market;
    store.ebayList = store.country == QLatin1String("CA") ? QStringLiteral("cacat")
                     : store.country == QLatin1String("US") ? QStringLiteral("uscat")
                                                             : QStringLiteral("ukcat");
    store.ebayCategory = store.country == QLatin1String("CA") ? QStringLiteral("6000") : QStringLiteral("353");
    if (store.country == QLatin1String("US"))
        store.ebayCategory = QStringLiteral("281");
    QString code;
    {
        PageFixture page;
        page.browser()->builderPage()->setStoreOptions({true, true});
        code = generate(page, store).code;
        QVERIFY(code.contains(QLatin1String("data-store-links")));
    }
    QByteArray served = code.toUtf8();
    QCOMPARE(served.count("</body>"), 1);
    served.replace("</body>", visitorProbe + "</body>");
    // Headless Chromium with scripts off shows nothing at all: instead the
    // page's policy refuses every script of the store, which then runs none,
    // and lets only the visitor's probe run.
    if (visit == QLatin1String("scripts off"))
        served.replace("<head>\n", "<head>\n<meta http-equiv=\"Content-Security-Policy\" content=\"script-src "
                                   "'nonce-visitor'\">\n");
    StandIn standIn(
        [&](const StandIn::Request &request) {
            if (visit == QLatin1String("blocked") && request.path != "/store.html")
                return StandIn::Reply{0, {}, {}};
            return drawingAnswer(request.path, served);
        },
        {QHostAddress(QHostAddress::LocalHost), 0, &m_certificate});
    const QString rules = visit == QLatin1String("unreachable")
                              ? QStringLiteral("MAP store.test 127.0.0.1:%1, MAP * ~NOTFOUND").arg(standIn.port())
                              : QStringLiteral("MAP * 127.0.0.1:%1").arg(standIn.port());
    QTemporaryDir profile;
    QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                          QStringLiteral("--user-data-dir=") + profile.path(),
                          QStringLiteral("--ignore-certificate-errors"), QStringLiteral("--host-resolver-rules=") + rules,
                          QStringLiteral("--window-size=1000,2400"), QStringLiteral("--virtual-time-budget=15000"),
                          QStringLiteral("--dump-dom"), QStringLiteral("https://store.test/store.html")};
    QProcess browser;
    browser.start(m_chromium, arguments);
    QVERIFY(browser.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(browser.state() == QProcess::NotRunning, 60000);
    const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
    QVERIFY2(dom.contains(QLatin1String("data-store-links")), qPrintable(dom.left(300)));

    QStringList widgets;
    if (store.type.contains(QLatin1String("ebay")))
        widgets << QStringLiteral("ebay");
    if (store.type.contains(QLatin1String("amazon")))
        widgets << QStringLiteral("amazon");
    static const QRegularExpression probe(QStringLiteral("<meta name=\"visitor\" content=\"([^\"]*)\">"));
    const QRegularExpressionMatch found = probe.match(dom);
    QVERIFY2(found.hasMatch(), "the page did not settle");
    QString json = found.captured(1);
    json.replace(QLatin1String("&quot;"), QLatin1String("\"")).replace(QLatin1String("&amp;"), QLatin1String("&"));
    const QJsonObject seen = QJsonDocument::fromJson(json.toUtf8()).object();

    // Every link the visitor can follow carries the user's IDs, in the
    // documented form; each widget has one, and it shows.
    const QJsonArray links = seen.value(QLatin1String("links")).toArray();
    QCOMPARE(links.size(), widgets.size());
    for (const QString &widget : widgets) {
        const StoreLink expected = expectedLink(store, widget);
        const auto link = std::find_if(links.begin(), links.end(), [&](const QJsonValue &l) {
            return l[QLatin1String("origin")].toString() == expected.origin;
        });
        QVERIFY2(link != links.end(), qPrintable(widget));
        QCOMPARE((*link)[QLatin1String("path")].toString(), expected.path);
        QCOMPARE((*link)[QLatin1String("params")].toVariant().toStringList(), expected.params);
        QVERIFY2((*link)[QLatin1String("seen")].toBool(), qPrintable(widget + QStringLiteral(" link hidden")));
    }
    const QJsonObject disclosure = seen.value(QLatin1String("disclosure")).toObject();
    QVERIFY(disclosure.value(QLatin1String("seen")).toBool());
    QVERIFY(disclosure.value(QLatin1String("text")).toString().contains(store.type.contains(QLatin1String("amazon"))
                                                                            ? amazonDisclosure
                                                                            : ebayDisclosure));

    // A widget that draws is shown where it stands, and nothing of the
    // store's covers it; one that cannot draw leaves nothing drawn.
    const QJsonArray drawn = seen.value(QLatin1String("drawn")).toArray();
    if (visit != QLatin1String("drawn")) {
        for (const QJsonValue &box : drawn)
            QVERIFY2(box[QLatin1String("id")].toString() == QLatin1String("IFRAME"), "a widget drew");
        return;
    }
    QCOMPARE(drawn.size(), widgets.size());
    for (const QJsonValue &box : drawn) {
        QVERIFY2(box[QLatin1String("seen")].toBool(), qPrintable(box[QLatin1String("id")].toString()));
        QVERIFY2(!box[QLatin1String("covered")].toBool(), qPrintable(box[QLatin1String("id")].toString()));
    }
}

QTEST_MAIN(TestSecureStore)
#include "tst_securestore.moc"
