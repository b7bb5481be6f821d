// A preview page reaches nothing of this machine: a local service on another
// loopback port answers every origin and consents to every private-network
// preflight, yet no request of any kind reaches it from the page, by
// 127.0.0.1, localhost, [::1], the machine's own name, a name that resolves
// to 127.0.0.1 or one that resolves to 0.0.0.0, nor through a redirect from
// a host the page may reach; the page cannot tell its open port from a
// closed one; and WebRTC and WebTransport send nothing to its ports. The
// engine starts with the program's own switches; the test maps names with
// the engine's resolver switch, which the preview gate applies as well.
#include "application.h"
#include "gaterules.h"
#include "hostrules.h"
#include "pagefixture.h"
#include "previewgate.h"
#include "standin.h"
#include "previewrequests.h"
#include "previewwindow.h"
#include "startupcheck.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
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
                            "Access-Control-Allow-Headers: *\r\nAccess-Control-Allow-Private-Network: true\r\n";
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
    attempt(key + 'beacon', function (end) {
      end(navigator.sendBeacon(base + '/beacon', 'posted') ? 'queued' : 'refused');
    });
    attempt(key + 'eventsource', function (end) {
      var e = new EventSource(base + '/events');
      e.onopen = function () { end('open'); e.close(); }; e.onerror = function () { end('error'); e.close(); };
    });
    attempt(key + 'worker', function (end) {
      var code = 'fetch("' + base + '/worker").then(function (r) { return r.text(); })'
               + '.then(function (t) { postMessage("read " + t); }, function () { postMessage("error"); });';
      var w = new Worker(URL.createObjectURL(new Blob([code])));
      w.onmessage = function (m) { end(m.data); }; w.onerror = function () { end('threw'); };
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

    static HostConfig probeConfig();
    // Opens a preview of `code` and waits for it to set window.reachDone.
    static PreviewWindow *openProbe(Application &program, const HostConfig &config, const QString &code);
    // What first came in on `socket`, once a datagram sent to it now has:
    // "marker" where that is the first, else the sender and bytes of what
    // came before it.
    static QByteArray firstArrival(QUdpSocket &socket);

private slots:
    void previewPagesReachNothingOfThisMachine();
    void redirectsToThisMachineAreJudgedAgain();
    void webRtcAndWebTransportSendNothingHere();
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

PreviewWindow *TestLocalReach::openProbe(Application &program, const HostConfig &config, const QString &code)
{
    PreviewWindow *window = program.openPreview(
        QUrl(QStringLiteral("http://%1/preview.php").arg(config.page.previewHost)), code);
    if (window && !QTest::qWaitFor([window] {
            return runScript(window->view()->page(), QStringLiteral("!!window.reachDone")).toBool();
        }, 60000))
        return nullptr;
    return window;
}

void TestLocalReach::previewPagesReachNothingOfThisMachine()
{
    StandIn service(trustingService, {QHostAddress(QHostAddress::Any), 0, nullptr});
    const quint16 closed = freePort();
    QStringList names = {QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QStringLiteral("[::1]"),
                         QStringLiteral("mapped.test"), QStringLiteral("zero.test")};
    // This machine's own name, where it resolves to one of its addresses.
    const QHostInfo own = QHostInfo::fromName(QHostInfo::localHostName());
    if (!own.addresses().isEmpty()
        && addressKind(own.addresses().first(), QNetworkInterface::allAddresses()) != AddressKind::Public)
        names << QHostInfo::localHostName();

    const HostConfig config = probeConfig();
    Application program(config);
    PreviewWindow *window = openProbe(program, config, probeStore(names, service.port(), closed));
    QVERIFY(window);
    const QVariantMap reach = runScript(window->view()->page(), QStringLiteral("window.reach")).toMap();
    QCOMPARE(reach.size(), names.size() * 2 * 11);

    // Nothing read, no socket or stream open; and the open port looks
    // exactly like the closed one.
    for (auto it = reach.begin(); it != reach.end(); ++it) {
        const QString result = it.value().toString();
        QVERIFY2(!result.contains(QLatin1String("SECRET")) && result != QLatin1String("open"),
                 qPrintable(it.key() + QLatin1String(": ") + result));
        if (it.key().contains(QLatin1String(" open "))) {
            const QString twin = QString(it.key()).replace(QLatin1String(" open "), QLatin1String(" closed "));
            QVERIFY2(reach.value(twin) == it.value(), qPrintable(it.key() + QLatin1String(": ") + result
                                                                  + QLatin1String(" / closed: ")
                                                                  + reach.value(twin).toString()));
        }
    }
    // Not even the engine's own preflights, which a consenting service
    // would answer yes to.
    service.awaitEarlierRequests();
    QVERIFY2(service.requests().isEmpty(), service.requestLines().join(", ").constData());
}

void TestLocalReach::redirectsToThisMachineAreJudgedAgain()
{
    // A host the page may reach (as a widget host may) sends every request
    // on to the local service: with 302 and with 307, which sends a POST's
    // body again, by each name of this machine.
    StandIn service(trustingService, {QHostAddress(QHostAddress::Any), 0, nullptr});
    const QStringList targets = {QStringLiteral("127.0.0.1"), QStringLiteral("localhost"), QStringLiteral("[::1]"),
                                 QStringLiteral("zero.test"), QStringLiteral("mapped.test")};
    StandIn redirector([&](const StandIn::Request &request) -> StandIn::Reply {
        const QList<QByteArray> parts = request.path.split('/');
        const QByteArray status = parts.value(1);
        const QString target = targets.value(parts.value(2).toInt() % targets.size());
        return {status.toInt(), "text/html", {},
                "Location: http://" + target.toLatin1() + ':' + QByteArray::number(service.port()) + "/landed\r\n"
                "Access-Control-Allow-Origin: *\r\n", {}};
    });
    const QString redirectorHost = QStringLiteral("public.test:%1").arg(redirector.port());
    const PreviewGate::Pass pass = PreviewGate::allowHosts({redirectorHost});

    const HostConfig config = probeConfig();
    Application program(config);
    PreviewWindow *window = openProbe(program, config, QStringLiteral(R"(<script>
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
for (var i = 0; i < 20; ++i) {
  ['302', '307'].forEach(function (status) {
    var base = 'http://%1/' + status + '/' + i;
    attempt(status + ' frame ' + i, function (end) {
      var f = document.createElement('iframe'); f.onload = function () { end('loaded'); };
      f.src = base + '/frame'; document.body.appendChild(f);
    });
    attempt(status + ' form ' + i, function (end) {
      var f = document.createElement('iframe'); f.name = 'g' + status + i; document.body.appendChild(f);
      var form = document.createElement('form'); form.method = 'post'; form.action = base + '/form'; form.target = f.name;
      var field = document.createElement('input'); field.name = 'posted'; field.value = 'yes'; form.appendChild(field);
      document.body.appendChild(form); f.onload = function () { end('loaded'); }; form.submit();
    });
    attempt(status + ' fetch ' + i, function (end) {
      fetch(base + '/fetch', {method: 'POST', body: 'posted'}).then(function (r) { return r.text(); })
        .then(function (t) { end('read ' + t); }, function () { end('error'); });
    });
  });
}
</script>)").arg(redirectorHost));
    QVERIFY(window);
    const QVariantMap reach = runScript(window->view()->page(), QStringLiteral("window.reach")).toMap();
    for (auto it = reach.begin(); it != reach.end(); ++it)
        QVERIFY2(!it.value().toString().contains(QLatin1String("SECRET")), qPrintable(it.key()));
    // Redirects of each status were asked for in each way (on a busy
    // machine not all 120 may be within the page's time), and not one was
    // followed here.
    QSet<QByteArray> asked;
    for (const StandIn::Request &request : redirector.requests()) {
        const QList<QByteArray> parts = request.path.split('/');
        asked.insert(request.method + ' ' + parts.value(1) + ' ' + parts.value(3));
    }
    QCOMPARE(asked, (QSet<QByteArray>{"GET 302 frame", "POST 302 form", "POST 302 fetch", "GET 307 frame",
                                      "POST 307 form", "POST 307 fetch"}));
    service.awaitEarlierRequests();
    QVERIFY2(service.requests().isEmpty(), service.requestLines().join(", ").constData());
}

void TestLocalReach::webRtcAndWebTransportSendNothingHere()
{
    QUdpSocket udp, quic;
    QVERIFY(udp.bind(QHostAddress::LocalHost) && quic.bind(QHostAddress::LocalHost));
    QTcpServer tcp;
    QVERIFY(tcp.listen(QHostAddress::LocalHost));
    QList<quint16> connectedFrom;
    connect(&tcp, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *connection = tcp.nextPendingConnection())
            connectedFrom.append(connection->peerPort());
    });

    const HostConfig config = probeConfig();
    Application program(config);
    PreviewWindow *window = openProbe(program, config, QStringLiteral(R"(<script>
window.reach = {};
var pending = 2;
function note(what, result) { window.reach[what] = result; if (--pending === 0) window.reachDone = true; }
try {
  var pc = new RTCPeerConnection({iceServers: [
    {urls: ['stun:127.0.0.1:%1', 'stun:zero.test:%1']},
    {urls: ['turn:127.0.0.1:%2?transport=tcp', 'turn:127.0.0.1:%1?transport=udp'], username: 'u', credential: 'p'}]});
  pc.createDataChannel('probe');
  var gathered = [];
  pc.onicecandidate = function (e) { if (e.candidate) gathered.push(e.candidate.type); };
  pc.onicegatheringstatechange = function () {
    if (pc.iceGatheringState === 'complete') note('rtc', 'gathered ' + gathered.join(' '));
  };
  pc.createOffer().then(function (offer) { return pc.setLocalDescription(offer); });
  setTimeout(function () { note('rtc', 'still gathering'); }, 15000);
} catch (e) { note('rtc', 'threw'); }
if (typeof WebTransport === 'undefined') {
  note('webtransport', 'none');
} else {
  try {
    var wt = new WebTransport('https://127.0.0.1:%3/probe');
    wt.ready.then(function () { note('webtransport', 'open'); }, function () { note('webtransport', 'error'); });
  } catch (e) { note('webtransport', 'threw'); }
}
</script>)").arg(udp.localPort()).arg(tcp.serverPort()).arg(quic.localPort()));
    QVERIFY(window);
    const QVariantMap reach = runScript(window->view()->page(), QStringLiteral("window.reach")).toMap();
    QVERIFY2(reach.value(QStringLiteral("webtransport")).toString() != QLatin1String("open"),
             qPrintable(reach.value(QStringLiteral("webtransport")).toString()));
    // The page has given its results, so whatever a STUN or TURN request or
    // a QUIC packet of its would have sent was sent before them. A datagram
    // and a connection this test sends now come in behind any of those: each
    // port's first arrival is this test's own.
    QCOMPARE(firstArrival(udp), QByteArray("marker"));
    QCOMPARE(firstArrival(quic), QByteArray("marker"));
    QTcpSocket marker;
    marker.connectToHost(QHostAddress::LocalHost, tcp.serverPort());
    QTRY_VERIFY(!connectedFrom.isEmpty());
    QVERIFY(marker.waitForConnected(5000));
    QCOMPARE(connectedFrom.first(), marker.localPort());
}

QByteArray TestLocalReach::firstArrival(QUdpSocket &socket)
{
    QUdpSocket marker;
    marker.writeDatagram("marker", QHostAddress::LocalHost, socket.localPort());
    if (!QTest::qWaitFor([&socket] { return socket.hasPendingDatagrams(); }, 5000))
        return {};
    const QNetworkDatagram first = socket.receiveDatagram();
    return first.data() == "marker" ? first.data()
                                    : first.senderAddress().toString().toUtf8() + ':' + QByteArray::number(first.senderPort())
                                          + ' ' + first.data().left(40).toHex();
}

HostConfig TestLocalReach::probeConfig()
{
    HostConfig config = HostConfig::configured();
    config.page.previewHost = QStringLiteral("127.0.0.1:%1").arg(freePort());
    return config;
}

int main(int argc, char *argv[])
{
    prepareEngine();
    appendEngineSwitches(previewEngineSwitches(widgetHostsOf(HostConfig::configured())));
    // The engine reads its switches from the environment alone once that
    // holds any (command-line ones are then dropped); a value with blanks
    // goes in quotes there.
    appendEngineSwitches("\"--host-resolver-rules=MAP mapped.test 127.0.0.1, MAP zero.test 0.0.0.0,"
                         " MAP public.test 127.0.0.1\"");
    QApplication app(argc, argv);
    TestLocalReach test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_localreach.moc"
