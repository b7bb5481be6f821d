// A preview page reaches nothing of this machine: a local service on another
// loopback port answers every origin, yet the page can neither read it, post
// to it nor open a WebSocket to it, by 127.0.0.1, localhost, [::1], the
// machine's own name or a name that resolves to 127.0.0.1, and cannot tell
// its open port from a closed one. The engine starts with the program's own
// switches; the test maps one name to 127.0.0.1 with the engine's resolver
// switch.
#include "application.h"
#include "hostrules.h"
#include "pagefixture.h"
#include "standin.h"
#include "previewrequests.h"
#include "previewwindow.h"
#include "startupcheck.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QHostInfo>
#include <QTest>
#include <QWebEngineView>

using namespace quendly;

namespace {

// Answers every origin, every method and every preflight, and takes
// WebSockets: a service that trusts whoever reaches it.
StandIn::Reply trustingService(const StandIn::Request &request)
{
    if (request.header("Upgrade").toLower() == "websocket") {
        const QByteArray key = request.header("Sec-WebSocket-Key");
        return {101, {}, {}, {},
                "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                "Sec-WebSocket-Accept: "
                    + QCryptographicHash::hash(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11", QCryptographicHash::Sha1)
                          .toBase64()
                    + "\r\n\r\n"};
    }
    const QByteArray cors = "Access-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: *\r\n"
                            "Access-Control-Allow-Headers: *\r\n";
    if (request.method == "OPTIONS")
        return {204, "text/html", {}, cors, {}};
    return {200, "text/html", "SECRET-FROM-LOCAL-SERVICE", cors, {}};
}

// Tries every way a page has to reach an address, for each name of this
// machine at the open and the closed port, and records what the page could
// tell of each in window.reach; window.reachDone once all have ended.
QString probeStore(const QStringList &names, quint16 open, quint16 closed)
{
    QStringList hosts;
    for (const QString &name : names)
        hosts << QLatin1Char('\'') + name + QLatin1Char('\'');
    return QStringLiteral(R"(<script>
window.reach = {};
var pending = 0;
function note(what, result) { window.reach[what] = result; if (--pending === 0) window.reachDone = true; }
function attempt(what, run) {
  ++pending;
  var settled = false;
  var end = function (result) { if (!settled) { settled = true; note(what, result); } };
  setTimeout(function () { end('no answer'); }, 8000);
  try { run(end); } catch (e) { end('threw'); }
}
[%1].forEach(function (host) {
  [['open', %2], ['closed', %3]].forEach(function (port) {
    var base = 'http://' + host + ':' + port[1];
    var key = host + ' ' + port[0] + ' ';
    attempt(key + 'fetch', function (end) {
      fetch(base + '/read').then(function (r) { return r.text(); }).then(function (t) { end('read ' + t); }, function () { end('error'); });
    });
    attempt(key + 'post', function (end) {
      fetch(base + '/post', {method: 'POST', mode: 'no-cors', body: 'posted'}).then(function () { end('sent'); }, function () { end('error'); });
    });
    attempt(key + 'xhr', function (end) {
      var x = new XMLHttpRequest(); x.open('GET', base + '/xhr');
      x.onload = function () { end('read ' + x.responseText); }; x.onerror = function () { end('error'); }; x.send();
    });
    attempt(key + 'image', function (end) {
      var i = new Image(); i.onload = function () { end('load'); }; i.onerror = function () { end('error'); }; i.src = base + '/image';
    });
    attempt(key + 'script', function (end) {
      var s = document.createElement('script'); s.onload = function () { end('load'); }; s.onerror = function () { end('error'); };
      s.src = base + '/script'; document.head.appendChild(s);
    });
    attempt(key + 'websocket', function (end) {
      var w = new WebSocket('ws://' + host + ':' + port[1] + '/socket');
      w.onopen = function () { end('open'); }; w.onerror = function () { end('error'); };
    });
    attempt(key + 'frame', function (end) {
      var f = document.createElement('iframe'); f.name = 'f' + Math.random().toString(36).slice(2);
      f.onload = function () { end('loaded'); }; f.src = base + '/frame'; document.body.appendChild(f);
    });
    attempt(key + 'form', function (end) {
      var f = document.createElement('iframe'); f.name = 'g' + Math.random().toString(36).slice(2);
      document.body.appendChild(f);
      var form = document.createElement('form'); form.method = 'post'; form.action = base + '/form'; form.target = f.name;
      var field = document.createElement('input'); field.name = 'posted'; field.value = 'yes'; form.appendChild(field);
      document.body.appendChild(form); f.onload = function () { end('loaded'); }; form.submit();
    });
  });
});
</script>)")
        .arg(hosts.join(QLatin1Char(',')))
        .arg(open)
        .arg(closed);
}

} // namespace

class TestLocalReach : public QObject
{
    Q_OBJECT

private slots:
    void previewPagesReachNothingOfThisMachine();
    void namesAreJudgedByTheEnginesMapping_data();
    void namesAreJudgedByTheEnginesMapping();
};

void TestLocalReach::namesAreJudgedByTheEnginesMapping_data()
{
    QTest::addColumn<QString>("switches");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("connectsTo");

    const QString rules = QStringLiteral("--a \"--host-resolver-rules=MAP *.stand.in 127.0.0.1:9, EXCLUDE real.stand.in,"
                                         " MAP gone.test ~NOTFOUND,MAP six.test [::1]:80\" --b=\"x y\"");
    QTest::newRow("no rules") << QStringLiteral("--no-sandbox") << QStringLiteral("a.test") << QStringLiteral("a.test");
    QTest::newRow("a pattern, its port dropped") << rules << QStringLiteral("w.stand.in") << QStringLiteral("127.0.0.1");
    QTest::newRow("case") << rules << QStringLiteral("W.Stand.In") << QStringLiteral("127.0.0.1");
    QTest::newRow("an exclusion, after the mapping") << rules << QStringLiteral("real.stand.in")
                                                     << QStringLiteral("real.stand.in");
    QTest::newRow("the first mapping that matches counts")
        << QStringLiteral("\"--host-resolver-rules=MAP a.test 10.0.0.1,MAP *.test 10.0.0.2\"") << QStringLiteral("a.test")
        << QStringLiteral("10.0.0.1");
    QTest::newRow("not found") << rules << QStringLiteral("gone.test") << QString();
    QTest::newRow("an IPv6 address") << rules << QStringLiteral("six.test") << QStringLiteral("::1");
    QTest::newRow("a name no rule names") << rules << QStringLiteral("stand.in") << QStringLiteral("stand.in");
    QTest::newRow("the last switch counts")
        << QStringLiteral("--host-resolver-rules=MAP a.test 10.0.0.1 --host-resolver-rules=MAP b.test 10.0.0.2")
        << QStringLiteral("a.test") << QStringLiteral("a.test");
    QTest::newRow("an exclusion before a pattern")
        << QStringLiteral("\"--host-resolver-rules=EXCLUDE keep.test,MAP *.test 127.0.0.1\"") << QStringLiteral("keep.test")
        << QStringLiteral("keep.test");
}

void TestLocalReach::namesAreJudgedByTheEnginesMapping()
{
    QFETCH(QString, switches);
    QFETCH(QString, host);
    QFETCH(QString, connectsTo);
    QCOMPARE(HostRules::fromEngineSwitches(switches).map(host), connectsTo);
}

void TestLocalReach::previewPagesReachNothingOfThisMachine()
{
    StandIn service(trustingService, {QHostAddress(QHostAddress::Any), 0, nullptr});
    const quint16 closed = freePort();
    QStringList names = {QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QStringLiteral("[::1]"),
                         QStringLiteral("mapped.test")};
    // This machine's own name, where it resolves to one of its addresses.
    const QHostInfo own = QHostInfo::fromName(QHostInfo::localHostName());
    if (!own.addresses().isEmpty() && PreviewRequests::isLocal(own.addresses().first()))
        names << QHostInfo::localHostName();

    HostConfig config = HostConfig::configured();
    config.page.previewHost = QStringLiteral("127.0.0.1:%1").arg(freePort());
    Application program(config);
    PreviewWindow *window = program.openPreview(
        QUrl(QStringLiteral("http://%1/preview.php").arg(config.page.previewHost)),
        probeStore(names, service.port(), closed));
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(runScript(window->view()->page(), QStringLiteral("!!window.reachDone")).toBool(), 30000);
    const QVariantMap reach = runScript(window->view()->page(), QStringLiteral("window.reach")).toMap();
    QCOMPARE(reach.size(), names.size() * 2 * 8);

    // Nothing read, nothing sent, no socket open; and the open port looks
    // exactly like the closed one.
    for (auto it = reach.begin(); it != reach.end(); ++it) {
        const QString result = it.value().toString();
        QVERIFY2(!result.contains(QLatin1String("SECRET")) && result != QLatin1String("sent")
                     && result != QLatin1String("open"),
                 qPrintable(it.key() + QLatin1String(": ") + result));
        if (it.key().contains(QLatin1String(" open "))) {
            const QString twin = QString(it.key()).replace(QLatin1String(" open "), QLatin1String(" closed "));
            QVERIFY2(reach.value(twin) == it.value(), qPrintable(it.key() + QLatin1String(": ") + result
                                                                  + QLatin1String(" / closed: ")
                                                                  + reach.value(twin).toString()));
        }
    }
    // The service never answered the page: at most the engine asked it, in
    // a preflight that carries nothing of the page's, whether it consents.
    for (const StandIn::Request &request : service.requests())
        QVERIFY2(request.method == "OPTIONS", (request.method + ' ' + request.path).constData());
}

int main(int argc, char *argv[])
{
    prepareEngine();
    appendEngineSwitches(previewEngineSwitches(widgetHostsOf(HostConfig::configured())));
    // The engine reads its switches from the environment alone once that
    // holds any (command-line ones are then dropped); a value with blanks
    // goes in quotes there.
    appendEngineSwitches("\"--host-resolver-rules=MAP mapped.test 127.0.0.1\"");
    QApplication app(argc, argv);
    TestLocalReach test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_localreach.moc"
