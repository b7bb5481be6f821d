// The preview gate on its own: which addresses it refuses, how it reads the
// heads it is sent, and the gate itself, spoken to over raw sockets as the
// engine and as an attacker on this machine would, at its limits and with a
// page loading through it meanwhile.
#include "gaterules.h"
#include "hostrules.h"
#include "previewgate.h"
#include "standin.h"
#include "testkit.h"

#include <QApplication>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <memory>
#include <vector>

using namespace quendly;

namespace {

// Short enough that a test sees a slow client cut off; the gate's limits
// are fixed for the process, as the engine's switches are.
GateLimits testLimits()
{
    GateLimits limits;
    // theGateHoldsUnderLoad opens ten connections more than this cap, and takes the number from
    // testLimits() again, so the cap can change here without touching that loop.
    limits.connections = 400;
    // Counted against the waits in theGateHoldsUnderLoad: the 3 s wait there must stay below this
    // limit, and the 20 s waits well above it.
    limits.headTime = std::chrono::milliseconds(4000);
    return limits;
}

std::unique_ptr<QTcpSocket> gateClient()
{
    // Connecting is asynchronous. The socket comes back before it is connected, and what a caller
    // writes meanwhile is buffered and sent once it is.
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QHostAddress::LocalHost, PreviewGate::port());
    return socket;
}

// Sends a head to the gate and returns all it answers until it closes.
QByteArray ask(const QByteArray &head)
{
    // The wait ends when the gate closes the connection or after 20 s, whichever comes first. A
    // timeout is not reported: the caller gets what had arrived by then and judges that.
    auto socket = gateClient();
    socket->write(head);
    QByteArray answer;
    (void)QTest::qWaitFor(
        [&] {
            answer += socket->readAll();
            return socket->state() == QAbstractSocket::UnconnectedState;
        },
        20000);
    // Takes whatever is still in the socket's buffer, which stays readable after the other end has
    // closed.
    return answer + socket->readAll();
}

} // namespace

// Qt Test runs the slots in this order and pairs each test with the _data slot of its name. The
// first three tests after initTestCase call the rule functions directly, and the rest go through
// the running gate.
class TestPreviewGate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addressesAreJudged_data();
    void addressesAreJudged();
    void requestHeadsAreRead_data();
    void requestHeadsAreRead();
    void answersCloseTheirConnection();
    void theGateJudgesWhereANameLeads_data();
    void theGateJudgesWhereANameLeads();
    void tunnelsCarryBothWays();
    void theGateHoldsUnderLoad();
};

void TestPreviewGate::initTestCase()
{
    // main() has to call PreviewGate::prepare() before the tests start. A failure here makes Qt
    // Test skip the other tests, which would otherwise fail one by one for the same cause.
    QVERIFY(PreviewGate::prepared());
}

void TestPreviewGate::addressesAreJudged_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<AddressKind>("kind");
    const struct
    {
        const char *address;
        AddressKind kind;
    } rows[] = {
        {"127.0.0.1", AddressKind::Loopback},        {"127.8.9.10", AddressKind::Loopback},
        {"::1", AddressKind::Loopback},              {"::ffff:127.0.0.1", AddressKind::Loopback},
        {"64:ff9b::7f00:1", AddressKind::Loopback},  {"0.0.0.0", AddressKind::Unspecified},
        {"0.1.2.3", AddressKind::Unspecified},       {"::", AddressKind::Unspecified},
        {"10.1.2.3", AddressKind::Private},          {"172.31.255.255", AddressKind::Private},
        {"172.32.0.1", AddressKind::Public},         {"192.168.1.1", AddressKind::Private},
        {"::ffff:10.0.0.1", AddressKind::Private},   {"169.254.169.254", AddressKind::LinkLocal},
        {"fe80::1", AddressKind::LinkLocal},         {"fd00::1", AddressKind::UniqueLocal},
        {"100.64.0.1", AddressKind::SharedAddressSpace}, {"100.128.0.1", AddressKind::Public},
        {"224.0.0.1", AddressKind::Multicast},       {"255.255.255.255", AddressKind::Multicast},
        {"ff02::1", AddressKind::Multicast},         {"240.0.0.1", AddressKind::Reserved},
        {"203.0.113.5", AddressKind::ThisMachine},   {"::ffff:203.0.113.5", AddressKind::ThisMachine},
        {"93.184.216.34", AddressKind::Public},      {"2606:4700::1111", AddressKind::Public},
    };
    // The address doubles as the row's name, so a failure says which one was misjudged. Two rows
    // with the same address could not be told apart.
    for (const auto &row : rows)
        QTest::newRow(row.address) << QString::fromLatin1(row.address) << row.kind;
}

void TestPreviewGate::addressesAreJudged()
{
    QFETCH(QString, address);
    QFETCH(AddressKind, kind);
    // 203.0.113.5 stands for an address of one of this machine's interfaces.
    QCOMPARE(addressKind(QHostAddress(address), {QHostAddress(QStringLiteral("203.0.113.5"))}), kind);
}

void TestPreviewGate::requestHeadsAreRead_data()
{
    // A row with status 0 gives what must be read from the head. In a refused row the last three
    // columns are fillers, since requestHeadsAreRead returns before it looks at them.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("status"); // 0: read
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QByteArray>("forward");

    // The host comes out in lower case, so that later comparisons by name need not care how it was
    // typed. A tunnel has no head to pass on, hence the empty last column.
    QTest::newRow("a tunnel") << QByteArray("CONNECT Widgets.Example:443 HTTP/1.1\r\nHost: widgets.example:443\r\n\r\n")
                              << 0 << "widgets.example" << 443 << QByteArray();
    // The brackets only separate an IPv6 address from its port, so they are not part of the host
    // that is read.
    QTest::newRow("a tunnel to IPv6") << QByteArray("CONNECT [::1]:8443 HTTP/1.1\r\n\r\n") << 0 << "::1" << 8443
                                      << QByteArray();
    // A proxy is sent a whole address, but a server expects only the path, so the request line is
    // rewritten. The query and its %20 must come through unchanged. The client's Connection header
    // goes too, and one saying close is put at the end.
    QTest::newRow("plain, the proxy's headers dropped")
        << QByteArray("GET http://a.example:8080/p/q?x=1&y=%20 HTTP/1.1\r\nHost: a.example:8080\r\n"
                      "Proxy-Connection: keep-alive\r\nProxy-Authorization: Basic eA==\r\nConnection: keep-alive\r\n"
                      "Accept: */*\r\n\r\n")
        << 0 << "a.example" << 8080
        << QByteArray("GET /p/q?x=1&y=%20 HTTP/1.1\r\nHost: a.example:8080\r\nAccept: */*\r\nConnection: close\r\n\r\n");
    // With no port in the address, 80 is assumed and left out of the Host header that is added.
    // The headers that were sent keep their place before the added ones.
    QTest::newRow("plain, no Host header") << QByteArray("POST http://b.example/ HTTP/1.1\r\nContent-Length: 1\r\n\r\n")
                                           << 0 << "b.example" << 80
                                           << QByteArray("POST / HTTP/1.1\r\nContent-Length: 1\r\nHost: b.example\r\n"
                                                         "Connection: close\r\n\r\n");
    // Here the head is well formed but asks for something the gate does not do, so the status is
    // 501 and not the 400 of a malformed head.
    QTest::newRow("https not tunnelled") << QByteArray("GET https://a.example/ HTTP/1.1\r\n\r\n") << 501 << QString()
                                         << 0 << QByteArray();
    QTest::newRow("a path, not an address") << QByteArray("GET /x HTTP/1.1\r\nHost: a\r\n\r\n") << 400 << QString()
                                            << 0 << QByteArray();
    QTest::newRow("user info") << QByteArray("GET http://u:p@a.example/ HTTP/1.1\r\n\r\n") << 400 << QString() << 0
                               << QByteArray();
    // Unlike a plain address, a tunnel has no default port to fall back on, so the port must be
    // given.
    QTest::newRow("a tunnel without a port") << QByteArray("CONNECT a.example HTTP/1.1\r\n\r\n") << 400 << QString()
                                             << 0 << QByteArray();
    QTest::newRow("a tunnel with a path") << QByteArray("CONNECT a.example:443/x HTTP/1.1\r\n\r\n") << 400 << QString()
                                          << 0 << QByteArray();
    // Heads that two programs could split into headers differently are refused, not repaired: this
    // one, a header continued on the next line, and lines ended by a line feed alone.
    QTest::newRow("a blank in a header's name") << QByteArray("GET http://a.example/ HTTP/1.1\r\nX Y: 1\r\n\r\n")
                                                << 400 << QString() << 0 << QByteArray();
    QTest::newRow("a folded header") << QByteArray("GET http://a.example/ HTTP/1.1\r\nA: 1\r\n 2\r\n\r\n") << 400
                                     << QString() << 0 << QByteArray();
    QTest::newRow("bare line feeds") << QByteArray("GET http://a.example/ HTTP/1.1\nHost: a\n\r\n") << 400 << QString()
                                     << 0 << QByteArray();
    QTest::newRow("not HTTP/1") << QByteArray("GET http://a.example/ SPDY/3\r\n\r\n") << 400 << QString() << 0
                                << QByteArray();
}

void TestPreviewGate::requestHeadsAreRead()
{
    QFETCH(QByteArray, head);
    QFETCH(int, status);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QByteArray, forward);
    int refused = 0;
    const std::optional<ProxyRequest> request = readProxyRequest(head, &refused);
    // Folds both results into one number: 0 when the head was read, else the status
    // readProxyRequest wrote to refused.
    QCOMPARE(request ? 0 : refused, status);
    if (!request)
        return;
    QCOMPARE(request->host, host);
    QCOMPARE(int(request->port), port);
    QCOMPARE(request->forwardHead, forward);
}

void TestPreviewGate::answersCloseTheirConnection()
{
    // Both headers about keeping the connection are dropped and two that close it are added.
    // Content-Length stays, since the body that follows is not changed.
    QCOMPARE(closingResponseHead("HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nKeep-Alive: timeout=5\r\n"
                                 "Content-Length: 2\r\n\r\n"),
             QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\nProxy-Connection: close\r\n\r\n"));
    // A status line that is not HTTP gives an empty result, which a caller can tell from a real
    // head because that is never empty.
    QCOMPARE(closingResponseHead("ICY 200 OK\r\n\r\n"), QByteArray());
}

void TestPreviewGate::theGateJudgesWhereANameLeads_data()
{
    QTest::addColumn<QByteArray>("target"); // %1: the stand-in's port
    QTest::addColumn<bool>("passed");
    QTest::addColumn<QByteArray>("answer"); // how the gate's answer starts

    // The rows without a pass lead to this machine in different spellings, or nowhere. The test
    // names are resolved by the rules main() gives the engine, so no real name lookup is involved.
    QTest::newRow("loopback") << QByteArray("http://127.0.0.1:%1/") << false << QByteArray("HTTP/1.1 403");
    QTest::newRow("IPv4 in IPv6") << QByteArray("http://[::ffff:127.0.0.1]:%1/") << false
                                  << QByteArray("HTTP/1.1 403");
    QTest::newRow("localhost, in capitals, with a dot") << QByteArray("http://LOCALHOST.:%1/") << false
                                                        << QByteArray("HTTP/1.1 403");
    QTest::newRow("a name mapped to loopback") << QByteArray("http://mapped.test:%1/") << false
                                               << QByteArray("HTTP/1.1 403");
    QTest::newRow("a name mapped to 0.0.0.0") << QByteArray("http://zero.test:%1/") << false
                                              << QByteArray("HTTP/1.1 403");
    // Where a host cannot be reached, the engine is told by the connection's
    // end, as without a proxy.
    QTest::newRow("a name mapped to nothing") << QByteArray("http://gone.test:%1/") << false << QByteArray();
    QTest::newRow("a tunnel to loopback") << QByteArray("127.0.0.1:%1") << false << QByteArray("HTTP/1.1 403");
    QTest::newRow("a passed host") << QByteArray("http://public.test:%1/") << true << QByteArray("HTTP/1.1 200");
    QTest::newRow("a passed host, tunnelled") << QByteArray("public.test:%1") << true
                                              << QByteArray("HTTP/1.1 200 Connection Established");
    QTest::newRow("a passed name at another port") << QByteArray("http://public.test:1/") << true
                                                   << QByteArray("HTTP/1.1 403");
}

void TestPreviewGate::theGateJudgesWhereANameLeads()
{
    QFETCH(QByteArray, target);
    QFETCH(bool, passed);
    QFETCH(QByteArray, answer);
    StandIn local(QByteArray("SECRET"));
    // Held until the function ends, so the pass outlasts the request. A row that is not passed
    // holds a null one.
    const PreviewGate::Pass pass =
        passed ? PreviewGate::allowHosts({QStringLiteral("public.test:%1").arg(local.port())}) : nullptr;
    const QByteArray address = QString::fromLatin1(target).arg(local.port()).toLatin1();
    // The form of the target picks the method: a plain request names its scheme, while a tunnel's
    // target is only a host and a port.
    const bool tunnel = !address.startsWith("http:");
    // The plain request asks the gate to keep the connection. ask() reads until the end, so the
    // gate has to close it all the same.
    const QByteArray got = ask(tunnel ? "CONNECT " + address + " HTTP/1.1\r\n\r\n"
                                      : "GET " + address + " HTTP/1.1\r\nProxy-Connection: keep-alive\r\n\r\n");
    // An empty answer needs its own check, because startsWith() with an empty array is true for
    // whatever was received.
    QVERIFY2(answer.isEmpty() ? got.isEmpty() : got.startsWith(answer), got.constData());
    if (!answer.startsWith("HTTP/1.1 200")) {
        QVERIFY2(!got.contains("SECRET"), got.constData());
        // The wait comes before the count. Counted first, 0 could merely mean that a request was
        // still on its way.
        local.awaitEarlierRequests();
        QCOMPARE(local.requests().size(), 0);
    } else if (!tunnel) {
        QVERIFY(got.contains("\r\nConnection: close\r\n") && got.endsWith("SECRET"));
        QCOMPARE(local.requests().value(0).header("Connection"), QByteArray("close"));
    }
}

void TestPreviewGate::tunnelsCarryBothWays()
{
    // A megabyte each way through one tunnel, none of it lost or reordered.
    StandIn echo([](const StandIn::Request &request) -> StandIn::Reply { return {200, "text/plain", request.body}; });
    const PreviewGate::Pass pass = PreviewGate::allowHosts({QStringLiteral("public.test:%1").arg(echo.port())});
    auto socket = gateClient();
    // The request below is written without waiting for the gate's 200, so its first bytes may
    // arrive together with this head. The gate must pass on whatever follows the blank line.
    socket->write("CONNECT public.test:" + QByteArray::number(echo.port()) + " HTTP/1.1\r\n\r\n");
    QByteArray body(1024 * 1024, Qt::Uninitialized);
    // The letters repeat every 23 bytes, a length that divides no power of two. A lost block
    // therefore shifts the pattern: 4096 is 178 times 23 and 2 over, so what follows would be two
    // letters off.
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char('a' + i % 23);
    socket->write("POST /echo HTTP/1.1\r\nHost: public.test\r\nContent-Length: " + QByteArray::number(body.size())
                  + "\r\nConnection: close\r\n\r\n" + body);
    QByteArray got;
    (void)QTest::qWaitFor(
        [&] {
            got += socket->readAll();
            // An early close ends the wait too, so a broken tunnel fails at once and not after 30
            // s.
            return got.endsWith(body) || socket->state() == QAbstractSocket::UnconnectedState;
        },
        30000);
    QVERIFY(got.startsWith("HTTP/1.1 200 Connection Established\r\n\r\nHTTP/1.1 200"));
    // On failure only the first 300 bytes are printed, enough for both heads without a megabyte of
    // letters.
    QVERIFY2(got.endsWith(body), got.left(300).constData());
}

void TestPreviewGate::theGateHoldsUnderLoad()
{
    StandIn widget(QByteArray("window.widgetRan = true;"), "Content-Type: text/javascript\r\n");
    StandIn store(QStringLiteral("<script src=\"http://widget.test:%1/w.js\"></script>").arg(widget.port()).toLatin1());
    const PreviewGate::Pass pass = PreviewGate::allowHosts(
        {QStringLiteral("widget.test:%1").arg(widget.port()), QStringLiteral("public.test:%1").arg(store.port())});

    // 256 connections that never finish their heads, and 256 more that
    // ask at once, all open together.
    std::vector<std::unique_ptr<QTcpSocket>> idle, busy;
    for (int i = 0; i < 256; ++i) {
        idle.push_back(gateClient());
        // No version and no blank line, so this head stays unfinished and the gate has to keep
        // waiting for the rest.
        idle.back()->write("GET http://public.test/");
    }
    for (int i = 0; i < 256; ++i) {
        busy.push_back(gateClient());
        busy.back()->write("GET http://public.test:" + QByteArray::number(store.port()) + "/" + QByteArray::number(i)
                           + " HTTP/1.1\r\n\r\n");
    }
    // A client that sends its head a byte at a time, never finishing.
    auto slow = gateClient();
    // Declared after the slow client and so destroyed before it, as the timer's lambda holds that
    // client by reference.
    QTimer trickle;
    connect(&trickle, &QTimer::timeout, this, [&slow] { slow->write("G"); });
    // A byte every 100 ms keeps the connection busy, about 40 bytes within the 4 s limit. The
    // limit must run from the start and not begin again with each byte, or this client would never
    // be cut off.
    trickle.start(100);

    // A page loads its widget through the gate meanwhile.
    QWebEngineProfile profile;
    // Declared after its profile so that it is destroyed first: a web engine page must not outlive
    // the profile it uses.
    QWebEnginePage page(&profile);
    page.load(QUrl(QStringLiteral("http://public.test:%1/store").arg(store.port())));
    // True only once both the page and its script, from two different hosts, have come through the
    // gate while the other connections were open.
    QTRY_VERIFY_WITH_TIMEOUT(runScript(&page, QStringLiteral("window.widgetRan === true")).toBool(), 30000);

    // Every asking client had its answer.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(busy.begin(), busy.end(),
                                         [](const auto &socket) {
                                             return socket->state() == QAbstractSocket::UnconnectedState;
                                         }),
                             30000);
    // The sockets are closed by now, but what they received can still be read from their buffers.
    for (const auto &socket : busy)
        QVERIFY(socket->readAll().startsWith("HTTP/1.1 200"));
    // The slow client and the idle ones are cut off at the head's time
    // limit, and the gate answered none of them.
    QTRY_VERIFY_WITH_TIMEOUT(slow->state() == QAbstractSocket::UnconnectedState, 20000);
    QVERIFY(slow->readAll().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.begin(), idle.end(),
                                         [](const auto &socket) {
                                             return socket->state() == QAbstractSocket::UnconnectedState;
                                         }),
                             20000);

    // At the cap, the connection that has waited longest for its head goes
    // first; the gate still answers.
    idle.clear();
    // With a cap of 400 this opens 410, so ten have to go: the ones at index 0 to 9.
    for (int i = 0; i < int(testLimits().connections) + 10; ++i) {
        idle.push_back(gateClient());
        idle.back()->write("GET http://public.test/");
        // Waiting for each connection before opening the next keeps the order of arrival the same
        // as the order in the vector, which the check of the first ten relies on.
        QVERIFY(idle.back()->waitForConnected(5000));
    }
    // (Well before the head's time limit would cut them.)
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(idle.begin(), idle.begin() + 10,
                                         [](const auto &socket) {
                                             return socket->state() == QAbstractSocket::UnconnectedState;
                                         }),
                             3000);
    // The newest connection is still open, so room was made by dropping old ones and not by
    // turning away new ones.
    QCOMPARE(idle.back()->state(), QAbstractSocket::ConnectedState);
    QVERIFY(ask("GET http://public.test:" + QByteArray::number(store.port()) + "/ HTTP/1.1\r\n\r\n")
                .startsWith("HTTP/1.1 200"));
    // A head past its size is refused.
    QVERIFY(ask("GET http://public.test/ HTTP/1.1\r\nX: " + QByteArray(40 * 1024, 'x') + "\r\n\r\n")
                .startsWith("HTTP/1.1 431"));
}

// Written out in place of QTEST_MAIN because the switches must be set before the engine and the
// application start.
int main(int argc, char *argv[])
{
    // The inner quotes keep the rules together as one switch, since they contain blanks. ~NOTFOUND
    // makes a name fail to resolve, and the other names lead to this machine.
    appendEngineSwitches("\"--host-resolver-rules=MAP mapped.test 127.0.0.1, MAP zero.test 0.0.0.0,"
                         " MAP gone.test ~NOTFOUND, MAP public.test 127.0.0.1, MAP widget.test 127.0.0.1\"");
    appendEngineSwitches(PreviewGate::prepare(testLimits()));
    prepareEngine();
    QApplication app(argc, argv);
    TestPreviewGate test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_previewgate.moc"
