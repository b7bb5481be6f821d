// The preview service: the page it renders from posted preview code, what it
// answers a hostile or broken client on every request of a connection, how it
// holds slow clients to its limits, and the served page offline.
#include "application.h"
#include "builderpage.h"
#include "connectionwatch.h"
#include "formbody.h"
#include "mainwindow.h"
#include "pagefixture.h"
#include "standin.h"
#include "previewgate.h"
#include "previewwindow.h"
#include "previewservice.h"
#include "webbrowser.h"
#include "storecode.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QWebEngineHttpRequest>
#include <QWebEngineView>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quendly;

namespace {

// One HTTP answer as `read()` parsed it. A status of 0 with `closed` set means no whole answer
// arrived, and that also covers the case where the deadline passed on a connection that is still
// up.
struct Answer
{
    int status = 0;
    // Whole "Name: value" lines without their CR, spelled as the service sent them, so
    // `contains()` checks compare name, case and value exactly.
    QList<QByteArray> headers;
    QByteArray body;
    bool closed = false; // the connection ended before a whole answer
};

// A raw connection, for requests that a client library would tidy up. The
// service runs on threads of its own, so blocking here holds nothing up.
class Connection
{
public:
    // A QVERIFY in a constructor would only return from it and let the test carry on with a dead
    // socket, so a failed connect ends the whole run.
    explicit Connection(quint16 port)
    {
        m_socket.connectToHost(QHostAddress::LocalHost, port);
        if (!m_socket.waitForConnected(5000))
            qFatal("cannot connect to port %u", port);
    }

    void send(const QByteArray &bytes)
    {
        // Nothing runs an event loop for this socket, so the bytes leave Qt's buffer only while
        // something waits on it. A failed wait ends the loop without an error: the service may
        // rightly close in the middle of a request, and the test then learns the outcome from
        // `read()` or `closedWithin()`.
        m_socket.write(bytes);
        while (m_socket.bytesToWrite() > 0 && m_socket.waitForBytesWritten(5000)) {
        }
    }

    // One answer; for a HEAD request, headers only.
    Answer read(bool head = false)
    {
        Answer answer;
        // One deadline covers the whole answer. Each `fill()` gets only the time that remains, so
        // an answer that dribbles in cannot stretch the wait beyond five seconds.
        const QDeadlineTimer deadline(5000);
        for (;;) {
            // Parsing starts over from the front of `m_buffer` on every pass. The buffer may
            // already hold a complete answer left by an earlier call, as with pipelined requests,
            // and then nothing is read from the socket.
            const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                // Splitting at LF leaves a CR at the end of the lines, which `trimmed()` takes off
                // below. The first line is the status line, hence `mid(1)`.
                const QList<QByteArray> lines = m_buffer.first(headEnd).split('\n');
                qsizetype length = 0;
                for (const QByteArray &line : lines.mid(1)) {
                    answer.headers.append(line.trimmed());
                    // "content-length:" is 15 characters, so `mid(15)` is the value. An answer to
                    // HEAD may state the length of a body that is not sent; counting it would make
                    // the read wait until the deadline.
                    if (line.toLower().startsWith("content-length:") && !head)
                        length = line.mid(15).trimmed().toLongLong();
                }
                // The 4 is the blank line's CR LF CR LF. With `headEnd` at 100 and a length of 20,
                // the answer is whole once 124 bytes are there.
                if (m_buffer.size() >= headEnd + 4 + length) {
                    // "HTTP/1.1 200 OK" gives "200" at index 1. `value()` returns an empty array
                    // for a line without a second word, which becomes status 0 instead of an
                    // assertion.
                    answer.status = lines.first().split(' ').value(1).toInt();
                    answer.body = m_buffer.mid(headEnd + 4, length);
                    // Only this answer's bytes go. What follows belongs to the next pipelined
                    // answer and must stay for the next `read()`.
                    m_buffer.remove(0, headEnd + 4 + length);
                    return answer;
                }
                // The body is not complete yet and the next pass parses the headers again, so
                // without this they would be listed twice.
                answer.headers.clear();
            }
            // Reached with the headers cleared or never found, so the caller gets status 0 and an
            // empty body. Partial bytes stay in `m_buffer`.
            if (!fill(deadline)) {
                answer.closed = true;
                return answer;
            }
        }
    }

    // Whether the service ends the connection before `ms` have passed.
    bool closedWithin(int ms)
    {
        // Data that arrives while waiting does not count as a close: `fill()` stores it and the
        // loop goes on with the time left. It stays available to a later `read()`.
        const QDeadlineTimer deadline(ms);
        while (fill(deadline)) {
        }
        return m_socket.state() != QAbstractSocket::ConnectedState || m_eof;
    }

    // A zero deadline polls the socket once without waiting, so a close that has already arrived
    // is noticed although no event loop is running.
    bool open() { return !closedWithin(0); }

private:
    // Reads what arrives before the deadline; false once nothing more will.
    bool fill(const QDeadlineTimer &deadline)
    {
        // The end is remembered, so later calls return at once instead of waiting on a finished
        // socket.
        if (m_eof)
            return false;
        // Bytes Qt has already buffered must be checked first, because `waitForReadyRead()` waits
        // for new data and would sit out the deadline while they lie there.
        if (m_socket.bytesAvailable() == 0 && !m_socket.waitForReadyRead(int(deadline.remainingTime()))) {
            // A failed wait means either a timeout or a disconnect, and only the state tells them
            // apart. After a timeout `m_eof` stays false and the connection can be used again.
            m_eof = m_socket.state() != QAbstractSocket::ConnectedState;
            return false;
        }
        m_buffer += m_socket.readAll();
        return true;
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
    bool m_eof = false;
};

// A form post as the browser sends it: line breaks as CR LF, blanks as "+".
QByteArray formPost(const QByteArray &path, const QString &preview)
{
    QString text = preview;
    // Expects bare LF in the input. Text that already has CR LF would come out as CR CR LF.
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    // Blanks are exempted from percent encoding so that they can become "+" afterwards. A plus in
    // the text is "%2B" by then, so the two stay distinct: "a +b" goes to "a %2Bb" and then to
    // "a+%2Bb".
    const QByteArray body = "preview=" + text.toUtf8().toPercentEncoding(" ").replace(' ', '+');
    // The length counts the encoded body including "preview=", not the characters of the preview
    // text.
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The probe that shows the service, or a given connection, still works. It starts with a blank and
// a line break, so a service that trimmed the code would fail `verifyGood()`, and its markers
// -LllL- and -GggG- must come back as < and >.
const QByteArray goodRequest = formPost("/preview.php", QStringLiteral(" \n-LllL-b-GggG-ok"));

// The CR LF that was posted is expected back as a plain LF, with the leading blank kept. A failure
// in here is recorded, but it returns only from this helper, so the calling test runs on to its
// next check.
void verifyGood(const Answer &answer)
{
    QCOMPARE(answer.status, 200);
    QVERIFY(answer.body.contains("<body bgcolor='#FFFFFF'>\n \n<b>ok\n</body>"));
}

// The head of a post. Each line in `headers` must bring its own CR LF, since the last one added
// here is the blank line that ends the head. No length is added, which lets the rows send wrong,
// doubled or absent ones.
QByteArray postHead(const QByteArray &headers)
{
    return "POST /preview.php HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n";
}


} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot named with "_data"
// supplies the rows of the test it is named after. Most tests share `service`; those that need
// other limits, a key or a separate process set up their own.
class TestPreview : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls `initMain()` before it creates the application object, which is the place for
    // setup that has to come before that.
    static void initMain() { prepareEngine(); }

private slots:
    void initTestCase();
    void roundTripShowsTheGeneratedStore_data();
    void roundTripShowsTheGeneratedStore();
    void everyRequestIsHeldToTheLimits_data();
    void everyRequestIsHeldToTheLimits();
    void slowClientsAreCutOff_data();
    void slowClientsAreCutOff();
    void aFullServiceStillAnswers();
    void standaloneServiceKeepsServingAtItsDescriptorLimit();
    void standaloneServiceSaysWhyItCannotServe();
    void addressesAreReadStrictly();
    void onlyTheProgramMayPost_data();
    void onlyTheProgramMayPost();
    void slowReaderGetsEveryAnswerBeforeTheClose();
    void anotherSitesPageInARealBrowserIsRefused_data();
    void anotherSitesPageInARealBrowserIsRefused();
    void theCapCountsOnlyLiveConnections();
    void offlinePreviewNamesWhatItCannotShow_data();
    void offlinePreviewNamesWhatItCannotShow();
    void previewButtonOpensTheServedStore();
    void keptPagesAnswerOnlyAtTheirAddress();

private:
    // Runs with the default limits and without a key, so it takes posts from plain clients. It
    // keeps listening for the whole run, so a test that broke it would make later tests fail too.
    PreviewService service;
};

void TestPreview::initTestCase()
{
    // Port 0 lets the system choose a free one, which tests then ask for with `port()`. If this
    // check fails, Qt Test runs none of the tests.
    QVERIFY(service.listen({QHostAddress(QHostAddress::LocalHost), 0}));
}

void TestPreview::roundTripShowsTheGeneratedStore_data()
{
    addStoreTypeAndMarketRows();
}

void TestPreview::roundTripShowsTheGeneratedStore()
{
    Store store = storeOfRow();
    PageFixture page;
    // Both kinds of quotes, angle brackets and an ampersand carry meaning in HTML, script or form
    // data, so text escaped once too often or too seldom on the way shows up in the comparison.
    store.keyword = QStringLiteral("men's \"gold\" <watch> & strap");
    const Generated result = generate(page, store);
    QCOMPARE(page.alerts, QStringList());

    Connection connection(service.port());
    // `result.preview` is what gets posted, while `result.code` from the same generation is what
    // the page must contain. The round trip thus checks that the service undoes the preview's
    // encoding.
    connection.send(formPost("/preview.php", result.preview));
    const Answer answer = connection.read();
    QCOMPARE(answer.status, 200);
    QVERIFY(answer.headers.contains("Content-Type: text/html; charset=utf-8"));

    // The served page is the generated one, titled "Preview", with the
    // service's script in its head; the body is the store code and nothing
    // else. The preview code joins two parts without generation's empty line
    // between them.
    QVERIFY(answer.body.startsWith("<html>\n<head>\n<title>Preview</title>\n<script>"));
    QUENDLY_COMPARE_TEXT(servedBodyOf(answer.body), expectedServedBody(result.code, store.type));
}

void TestPreview::everyRequestIsHeldToTheLimits_data()
{
    QTest::addColumn<QString>("when");  // "first", "kept-alive" (after a good exchange) or "pipelined" (same write)
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("closes");   // the service ends the connection after answering
    QTest::addColumn<QByteArray>("header");

    // Announces 52428800 bytes but sends 4096. The refusal has to come from the stated length
    // alone, as the rest never arrives.
    const QByteArray huge = postHead("Content-Length: 52428800\r\n") + QByteArray(4096, 'p');
    // Twice the limit of 1 MiB, again with only a small part of the body sent, so the service
    // cannot wait for the end before it answers.
    const QByteArray twoMiB = postHead("Content-Length: 2097152\r\n") + "preview=" + QByteArray(65536, 'x');
    // A complete and well-formed chunked body: 9 bytes, then the empty last chunk. The 411 is
    // therefore for the missing length and not for broken framing.
    const QByteArray chunked = postHead("Transfer-Encoding: chunked\r\n") + "9\r\npreview=x\r\n0\r\n\r\n";
    // Four requests at three moments give twelve rows. A limit checked only on the first request
    // of a connection would pass "first" and fail the other two.
    for (const char *when : {"first", "kept-alive", "pipelined"}) {
        // Returns the row with its first column already filled, so each use streams just the
        // remaining four.
        auto row = [when](const char *name) -> QTestData & { return QTest::addRow("%s: %s", when, name) << QString::fromLatin1(when); };
        row("50 MiB body") << huge << 413 << true << QByteArray("Connection: close");
        row("2 MiB body") << twoMiB << 413 << true << QByteArray();
        row("chunked body") << chunked << 411 << true << QByteArray();
        row("GET") << QByteArray("GET /preview.php HTTP/1.1\r\nHost: x\r\n\r\n") << 405 << true
                   << QByteArray("Allow: POST");
    }
    auto row = [](const char *name) -> QTestData & { return QTest::newRow(name) << QStringLiteral("first"); };
    row("HEAD: headers only") << QByteArray("HEAD /preview.php HTTP/1.1\r\nHost: x\r\n\r\n") << 405 << true
                              << QByteArray("Allow: POST");
    row("other path") << formPost("/other.php", QStringLiteral("x")) << 404 << true << QByteArray();
    row("root") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << 404 << true << QByteArray();
    // The body is exactly 11 bytes, and its field name merely begins with "preview", so matching
    // by prefix would wrongly accept it. It was read to its end, so the connection can go on,
    // unlike in the rows where the end of the body is in doubt.
    row("no preview field") << postHead("Content-Length: 11\r\n") + "previews=ab" << 400 << false << QByteArray();
    // The second length fits the body, so a service that went by the last header would answer 200,
    // and one that went by the first would answer 413.
    row("conflicting lengths, the second small")
        << postHead("Content-Length: 2097152\r\nContent-Length: 9\r\n") + "preview=x" << 400 << true << QByteArray();
    // Equal lengths leave no doubt about where the body ends, so the repetition is accepted.
    row("the same length twice") << postHead("Content-Length: 9\r\nContent-Length: 9\r\n") + "preview=x" << 200
                                 << false << QByteArray();
    // The body is always 9 bytes. A lenient number parser could read 9 out of "9, 9" or "0x9" and
    // accept the post; only plain digits may count as a length.
    for (const char *length : {"abc", "-1", "1e9", "9, 9", "0x9", " "})
        QTest::addRow("length \"%s\"", length) << QStringLiteral("first")
                                               << postHead("Content-Length: " + QByteArray(length) + "\r\n")
                                                      + "preview=x"
                                               << 400 << true << QByteArray();
    row("no length") << postHead(QByteArray()) + "preview=x" << 411 << true << QByteArray();
    // The two headers disagree about where the body ends, so this is a malformed request (400) and
    // not merely one without a length (411).
    row("length and transfer encoding")
        << postHead("Content-Length: 9\r\nTransfer-Encoding: chunked\r\n") + "preview=x" << 400 << true << QByteArray();
    row("lines ended by LF alone")
        << QByteArray("POST /preview.php HTTP/1.1\nHost: x\nContent-Length: 9\n\npreview=x") << 200 << false
        << QByteArray();
    QByteArray manyLines;
    // About 2 KB in all, far below the 70000 bytes of the next case: many short lines are fine,
    // and it is the size of the headers that gets refused.
    for (int i = 0; i < 150; ++i)
        manyLines += "X-Line-" + QByteArray::number(i) + ": y\r\n";
    row("150 header lines") << postHead(manyLines + "Content-Length: 9\r\n") + "preview=x" << 200 << false
                            << QByteArray();
    row("headers over the limit") << postHead("X: " + QByteArray(70000, 'a') + "\r\n") << 431 << true << QByteArray();
    row("not HTTP") << QByteArray("HELLO THERE\r\n\r\n") << 400 << true << QByteArray();
}

void TestPreview::everyRequestIsHeldToTheLimits()
{
    QFETCH(QString, when);
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(bool, closes);
    QFETCH(QByteArray, header);
    const bool head = request.startsWith("HEAD");

    Connection connection(service.port());
    // Here the good answer is read before the second request leaves. In the pipelined case both
    // requests go out in one write, so the second is already waiting while the first is answered,
    // and the first `read()` must leave the second answer's bytes alone.
    if (when == QLatin1String("kept-alive")) {
        connection.send(goodRequest);
        verifyGood(connection.read());
        connection.send(request);
    } else if (when == QLatin1String("pipelined")) {
        connection.send(goodRequest + request);
        verifyGood(connection.read());
    } else {
        connection.send(request);
    }
    const Answer answer = connection.read(head);
    QCOMPARE(answer.status, status);
    // The service's own header is demanded except with 400 and 431, where an answer without it
    // passes too.
    QVERIFY2(answer.headers.contains(QByteArray("X-Preview-Service: Quendly")) || status == 400 || status == 431,
             answer.headers.join(" | ").constData());
    if (!header.isEmpty())
        QVERIFY2(answer.headers.contains(header), answer.headers.join(" | ").constData());
    if (head)
        QVERIFY(answer.body.isEmpty());

    // After a refusal that closes, a new connection shows that only the offending one was ended.
    if (closes) {
        QVERIFY(connection.closedWithin(5000));
        Connection next(service.port());
        next.send(goodRequest);
        verifyGood(next.read());
    } else {
        // Where the connection stays open, the next request must be understood on it, which fails
        // if any bytes of the previous body were left unread.
        connection.send(goodRequest);
        verifyGood(connection.read());
    }
}

void TestPreview::slowClientsAreCutOff_data()
{
    QTest::addColumn<QByteArray>("start");   // sent at once
    QTest::addColumn<QByteArray>("trickle"); // then one byte every 100 ms, if any

    QTest::newRow("idle between requests") << goodRequest << QByteArray();
    QTest::newRow("idle before a request") << QByteArray() << QByteArray();
    QTest::newRow("half-sent headers") << QByteArray("POST /preview.php HTTP/1.1\r\nHo") << QByteArray();
    QTest::newRow("half-sent body") << postHead("Content-Length: 100\r\n") + "preview=" << QByteArray();
    // Every byte is a sign of life, so a timer that restarts with each byte would not fire. The
    // trickle lasts ten seconds against a limit of 600 ms, which the request as a whole has to
    // meet.
    QTest::newRow("headers trickled") << QByteArray("POST /preview.php HTTP/1.1\r\nX: ")
                                      << QByteArray(100, 'a');
    // 8 bytes at once and 100 trickled make 108 of the promised 200, so the request cannot
    // complete and only the time limit can end it.
    QTest::newRow("body trickled") << postHead("Content-Length: 200\r\n") + "preview=" << QByteArray(100, 'a');
}

void TestPreview::slowClientsAreCutOff()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, trickle);
    // Limits as short as a test can wait for; users get seconds.
    PreviewService quick(nullptr, {std::chrono::milliseconds(600), 64});
    QVERIFY(quick.listen({QHostAddress(QHostAddress::LocalHost), 0}));

    Connection connection(quick.port());
    connection.send(start);
    // Holds only for the row that sends a whole request. Its answer is read first, so the close
    // that is measured falls in the idle time after it.
    if (start.startsWith(goodRequest))
        verifyGood(connection.read());
    bool closed = false;
    if (trickle.isEmpty()) {
        closed = connection.closedWithin(5000);
    } else {
        // Ten seconds of trickle at most; the limit ends it long before.
        for (char byte : trickle) {
            connection.send(QByteArray(1, byte));
            // This wait is also the pause between bytes: it lasts the full 100 ms while the
            // connection is open and returns early once it ends.
            if ((closed = connection.closedWithin(100)))
                break;
        }
    }
    QVERIFY(closed);

    Connection next(quick.port());
    next.send(goodRequest);
    verifyGood(next.read());
}

void TestPreview::aFullServiceStillAnswers()
{
    // Limits long enough that no slow client is cut off by time in this test.
    PreviewService capped(nullptr, {std::chrono::seconds(60), 8});
    QVERIFY(capped.listen({QHostAddress(QHostAddress::LocalHost), 0}));
    // A socket object can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<Connection>> slow;
    // Five times the cap of 8. Each client stops inside a header line, so it keeps occupying a
    // slot until it is pushed out.
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<Connection>(capped.port()));
        slow.back()->send("POST /preview.php HTTP/1.1\r\nX: a");
    }
    // The 41st connection. It has to be let in although the slots are taken, which works only if
    // an older client gives way.
    Connection normal(capped.port());
    normal.send(goodRequest);
    verifyGood(normal.read());
    // The newest slow clients hold the slots that are left; the rest were
    // pushed out to make room.
    int open = 0;
    for (auto &connection : slow)
        open += connection->open() ? 1 : 0;
    QVERIFY2(open <= 8, qPrintable(QString::number(open)));
    // Turning newcomers away would also keep the count at 8 or less, but then the last slow client
    // would be closed. It must still be open.
    QVERIFY(slow.back()->open());
}

void TestPreview::standaloneServiceKeepsServingAtItsDescriptorLimit()
{
    // The standalone service under a small descriptor limit, flooded with
    // more slow connections than it has descriptors.
    const quint16 port = freePort();
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Bash hands the binary to the script as $0 and the address as $1. The limit applies to the
    // child alone, so the test can hold its 200 sockets, and `exec` replaces the shell so that
    // `terminate()` reaches the service itself.
    server.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("ulimit -n 64 && exec \"$0\" \"$1\""),
                                          QStringLiteral(QUENDLY_PREVIEW_BINARY),
                                          QStringLiteral("127.0.0.1:%1").arg(port)});
    QVERIFY(server.waitForStarted());
    // A started process is not listening yet, and a `Connection` made too early would abort the
    // run, so the port is polled first.
    QTRY_VERIFY_WITH_TIMEOUT(portTaken(port), 5000);
    std::vector<std::unique_ptr<Connection>> slow;
    for (int i = 0; i < 200; ++i) {
        slow.push_back(std::make_unique<Connection>(port));
        slow.back()->send("POST /preview.php HTTP/1.1\r\nX: a");
    }
    Connection normal(port);
    normal.send(goodRequest);
    verifyGood(normal.read());
    // The answer above could come from a service that dies right after it, so it must also still
    // be running.
    QCOMPARE(server.state(), QProcess::Running);
    server.terminate();
    QVERIFY(server.waitForFinished());
}

void TestPreview::standaloneServiceSaysWhyItCannotServe()
{
    // Keeps its port occupied until the test ends, which makes the first case fail to bind.
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost));
    const struct { QString address; QString says; } cases[] = {
        {QStringLiteral("127.0.0.1:%1").arg(holder.serverPort()), QStringLiteral("address in use")},
        // An address from the documentation range, which no machine has.
        {QStringLiteral("192.0.2.1:8647"), QStringLiteral("not an address of this machine")},
    };
    for (const auto &c : cases) {
        QProcess server;
        server.start(QStringLiteral(QUENDLY_PREVIEW_BINARY), {c.address});
        // The service has to give up by itself; nothing here tells it to stop.
        QVERIFY(server.waitForFinished());
        QCOMPARE(server.exitCode(), 1);
        // The whole error output is compared, so an additional line fails as well.
        QCOMPARE(QString::fromLocal8Bit(server.readAllStandardError()),
                 QStringLiteral("quendly-preview: cannot serve on %1: %2\n").arg(c.address, c.says));
    }

    // Served beyond this machine: one line says who can use it.
    QProcess wide;
    wide.start(QStringLiteral(QUENDLY_PREVIEW_BINARY), {QStringLiteral("0.0.0.0:%1").arg(freePort())});
    QVERIFY(wide.waitForStarted());
    QByteArray said;
    // Output can arrive in pieces, and each retry appends what is new. The line waited for follows
    // the warning, so once it is there the warning is complete and can be compared.
    QTRY_VERIFY((said += wide.readAllStandardError()).contains("serving previews"));
    QVERIFY2(said.startsWith("quendly-preview: warning: anyone who can reach " + wide.arguments().first().toLatin1()
                             + " can post to it\n"),
             said.constData());
    wide.terminate();
    QVERIFY(wide.waitForFinished());

    // An HTTP library that cannot be loaded (a broken install): a line that
    // names the file, not a crash.
    QTemporaryDir broken;
    QVERIFY(broken.isValid());
    // Carries the real library's file name and comes first in the search path, so the loader finds
    // this file before the working one.
    QFile library(broken.filePath(QStringLiteral(QUENDLY_MICROHTTPD_FILE)));
    QVERIFY(library.open(QIODevice::WriteOnly) && library.write("not a library\n") > 0);
    // Closing flushes the text to disk before the service is started and looks at the file.
    library.close();
    QProcess server;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString searched = environment.value(QStringLiteral("LD_LIBRARY_PATH"));
    // The separator is added only if there was a value before, because the loader takes an empty
    // entry to mean the current directory.
    environment.insert(QStringLiteral("LD_LIBRARY_PATH"),
                       searched.isEmpty() ? broken.path() : broken.path() + u':' + searched);
    server.setProcessEnvironment(environment);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(freePort());
    server.start(QStringLiteral(QUENDLY_PREVIEW_BINARY), {address});
    QVERIFY(server.waitForFinished());
    // An exit code says something only after a normal exit, so a crash is ruled out first.
    QCOMPARE(server.exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.exitCode(), 1);
    const QString told = QString::fromLocal8Bit(server.readAllStandardError());
    const QString expected =
        QStringLiteral("quendly-preview: cannot serve on %1: the HTTP library could not be loaded: ").arg(address);
    // The end of the message is the loader's own wording, so only its known start, the file name
    // and the single line are checked.
    QVERIFY2(told.startsWith(expected) && told.contains(library.fileName()) && told.endsWith(u'\n')
                 && told.count(u'\n') == 1,
             qPrintable(told));
}

void TestPreview::addressesAreReadStrictly()
{
    QVERIFY(ServiceAddress::parse(QStringLiteral("[::1]:8647")).has_value());
    QVERIFY(ServiceAddress::parse(QStringLiteral("localhost:8647"))->address.isLoopback());
    QCOMPARE(ServiceAddress::parse(QStringLiteral("127.0.0.1:8647"))->port, 8647);
    // A path, a missing port, port 0, a host name, a user part and a port above 65535. Port 0 is
    // refused only in text: the tests still listen on it by building the address directly.
    for (const char *wrong : {"127.0.0.1:8647/x", "127.0.0.1", "127.0.0.1:0", "preview.example.com:8647",
                              "user@127.0.0.1:8647", "127.0.0.1:99999"})
        QVERIFY2(!ServiceAddress::parse(QLatin1String(wrong)).has_value(), wrong);
}

void TestPreview::onlyTheProgramMayPost_data()
{
    QTest::addColumn<bool>("keyed");     // the program's private service, or a standalone one
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("says");
    // Must equal the key that `onlyTheProgramMayPost()` gives its private service.
    const QByteArray key = "X-Preview-Key: " + QByteArray(64, 'k') + "\r\n";
    // The two refusals tell the cases apart: this one goes to a request that bears a browser
    // page's marks, even with the right key, and the other to a client without the key.
    const QByteArray page = "Refused: a web page posted this request. Previews are made only for the program.";
    const QByteArray stranger = "Refused: this preview service serves only the program that started it.";
    // What a browser adds to another site's form post, or to a post from a
    // sandboxed preview page, whose origin is opaque.
    const QByteArray crossSite = "Origin: http://attacker.example\r\nSec-Fetch-Site: cross-site\r\n"
                                 "Sec-Fetch-Mode: navigate\r\n";
    const QByteArray fromPreview = "Origin: null\r\nSec-Fetch-Site: cross-site\r\n";
    QTest::newRow("program: key") << true << key << 200 << QByteArray();
    // What the program's own post carries besides the key.
    const QByteArray own = "Origin: null\r\nSec-Fetch-Site: none\r\nSec-Fetch-Mode: navigate\r\n";
    QTest::newRow("program: key, own navigation") << true << key + own << 200 << QByteArray();
    QTest::newRow("program: no key") << true << QByteArray() << 403 << stranger;
    // As long as the right key, so a check of the length alone would let it through.
    QTest::newRow("program: wrong key") << true << "X-Preview-Key: " + QByteArray(64, 'j') + "\r\n" << 403 << stranger;
    // Both copies are right and the post is still refused: the header has to appear exactly once.
    QTest::newRow("program: key twice") << true << key + key << 403 << stranger;
    QTest::newRow("program: key, another site") << true << key + crossSite << 403 << page;
    QTest::newRow("program: key, a preview page") << true << key + fromPreview << 403 << page;
    QTest::newRow("program: key, same site") << true << key + "Sec-Fetch-Site: same-origin\r\n" << 403 << page;
    QTest::newRow("standalone: program's post") << false << own << 200 << QByteArray();
    QTest::newRow("standalone: plain client") << false << QByteArray() << 200 << QByteArray();
    // Without the fetch header nothing shows that the program made the post, so the opaque origin
    // counts against it.
    QTest::newRow("standalone: opaque origin, no metadata") << false << QByteArray("Origin: null\r\n") << 403 << page;
    QTest::newRow("standalone: another site") << false << crossSite << 403 << page;
    // A browser that sends no fetch headers can still be recognised by its origin.
    QTest::newRow("standalone: origin only") << false << QByteArray("Origin: http://attacker.example\r\n") << 403
                                             << page;
    QTest::newRow("standalone: a preview page") << false << fromPreview << 403 << page;
}

void TestPreview::onlyTheProgramMayPost()
{
    QFETCH(bool, keyed);
    QFETCH(QByteArray, headers);
    QFETCH(int, status);
    QFETCH(QByteArray, says);
    PreviewService privateService(nullptr, {}, QByteArray(64, 'k'));
    QVERIFY(privateService.listen({QHostAddress(QHostAddress::LocalHost), 0}));
    Connection connection(keyed ? privateService.port() : service.port());
    // Comes back as a script element, which shows that the service passes script through unchanged
    // and relies on the sandbox header to keep it apart.
    const QByteArray body = "preview=-LllL--ScpT--GggG-alert(1)-LllL-/-ScpT--GggG-";
    connection.send(postHead(headers + "Content-Length: " + QByteArray::number(body.size()) + "\r\n") + body);
    const Answer answer = connection.read();
    QCOMPARE(answer.status, status);
    if (status == 200) {
        // Served in a sandbox: its origin is its own, not the service's.
        QVERIFY2(answer.headers.contains("Content-Security-Policy: sandbox allow-scripts allow-forms allow-popups; "
                                         "treat-as-public-address"),
                 answer.headers.join(" | ").constData());
        QVERIFY(answer.body.contains("<script>alert(1)</script>"));
    } else {
        // The exact text and nothing else, so none of the posted code is echoed in a refusal.
        QCOMPARE(answer.body, says + '\n');
        QVERIFY(connection.closedWithin(5000));
    }
}

void TestPreview::slowReaderGetsEveryAnswerBeforeTheClose()
{
    // A first request with a large answer and, in the same write, a second
    // whose body is refused: the client reads through a small receive buffer,
    // a second late, while the service has already answered both and closed.
    const QByteArray big = formPost("/preview.php", QString(200 * 1024, QLatin1Char('s')));
    const QByteArray refused = postHead("Content-Length: 2097152\r\n") + "preview=" + QByteArray(16384, 'x');
    // The outcome depends on how the two sides are timed, so one lucky run would prove little.
    for (int run = 0; run < 3; ++run) {
        // A plain socket, because the receive buffer has to be set before connecting to limit the
        // window from the start, and because nothing may read ahead in the background.
        const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(descriptor >= 0);
        const int small = 4096;
        ::setsockopt(descriptor, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(service.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        const QByteArray both = big + refused;
        qsizetype sent = 0;
        while (sent < both.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an error that the check below
            // can report, where SIGPIPE would kill the test program. `send()` may also take just a
            // part, hence the loop.
            const ssize_t wrote = ::send(descriptor, both.constData() + sent, size_t(both.size() - sent), MSG_NOSIGNAL);
            QVERIFY2(wrote > 0, qPrintable(QStringLiteral("run %1: send failed after %2 bytes").arg(run).arg(sent)));
            sent += wrote;
        }
        QThread::msleep(1000);
        QByteArray received;
        char chunk[65536];
        for (;;) {
            const ssize_t got = ::recv(descriptor, chunk, sizeof chunk, 0);
            // 0 is an orderly end and -1 an error such as a reset. A TCP host that closes with
            // unread input sends a reset, which can destroy answers the client has not read yet,
            // so the service must not end the connection that way.
            if (got <= 0) {
                QVERIFY2(got == 0, qPrintable(QStringLiteral("run %1: %2 after %3 bytes")
                                                  .arg(run)
                                                  .arg(QString::fromLocal8Bit(strerror(errno)))
                                                  .arg(received.size())));
                break;
            }
            received.append(chunk, got);
        }
        ::close(descriptor);
        QVERIFY2(received.startsWith("HTTP/1.1 200"), received.left(100).constData());
        const qsizetype second = received.indexOf("HTTP/1.1 413");
        // The first body alone is at least 204800 bytes, so a second status line found earlier
        // would mean that part of the first answer was lost.
        QVERIFY2(second > 200 * 1024, qPrintable(QString::number(received.size())));
        // These are the last bytes of the second answer, so nothing was cut off at the end either.
        QVERIFY(received.endsWith("A preview may be at most 1 MiB.\n"));
    }
}

void TestPreview::anotherSitesPageInARealBrowserIsRefused_data()
{
    QTest::addColumn<bool>("standalone");
    QTest::newRow("quendly-preview") << true;
    QTest::newRow("the program's private service, its port known") << false;
}

void TestPreview::anotherSitesPageInARealBrowserIsRefused()
{
    QFETCH(bool, standalone);
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        QSKIP("needs Debian's chromium (the test command installs it)");

    // The service under attack.
    QProcess server;
    PreviewService privateService(nullptr, {}, QByteArray(64, 'k'));
    quint16 port = 0;
    if (standalone) {
        port = freePort();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The refusal is logged at info level, and the standalone case reads that line from the
        // service's error output at the end.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("quendly.preview.info=true"));
        server.setProcessEnvironment(environment);
        server.start(QStringLiteral(QUENDLY_PREVIEW_BINARY), {QStringLiteral("127.0.0.1:%1").arg(port)});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY(portTaken(port));
    } else {
        QVERIFY(privateService.listen({QHostAddress(QHostAddress::LocalHost), 0}));
        port = privateService.port();
        // In this case the service logs inside the test process. The test fails if the message
        // does not come, so this line is also the proof that the post reached the service.
        QTest::ignoreMessage(QtInfoMsg, "refused a preview posted by a web page");
    }

    // Another site, open in the user's browser: its page posts a preview
    // whose code, if it ran, would call back to a server of the site's.
    StandIn callback("ran");
    // The page submits its form by itself as soon as it loads. The image address inside the posted
    // code points at `callback`, so a request there would mean that the code was rendered.
    StandIn site("<html><body><form id='f' method='post' action='http://127.0.0.1:" + QByteArray::number(port)
                    + "/preview.php'><input name='preview' value=\"<img src='http://localhost:"
                    + QByteArray::number(callback.port()) + "/ran'>\"></form>"
                      "<script>document.getElementById('f').submit()</script></body></html>");
    // A fresh profile keeps the user's own browser settings and any running instance out of the
    // test.
    QTemporaryDir profile;
    QProcess browser;
    browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"),
                             QStringLiteral("--disable-gpu"), QStringLiteral("--user-data-dir=") + profile.path(),
                             QStringLiteral("--virtual-time-budget=5000"), QStringLiteral("--dump-dom"),
                             QStringLiteral("http://localhost:%1/").arg(site.port())});
    QVERIFY(browser.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(browser.state() == QProcess::NotRunning, 60000);
    // The browser has ended: whatever it sent has arrived.
    site.awaitEarlierRequests();
    callback.awaitEarlierRequests();
    // The browser fetched the page, which posted; the service refused it, so
    // the posted code never ran at the service's address.
    QVERIFY2(site.requestLines().contains("GET / HTTP/1.1"), site.requestLines().join(" | ").constData());
    QCOMPARE(callback.requestLines(), QList<QByteArray>());
    if (standalone) {
        server.terminate();
        QVERIFY(server.waitForFinished());
        // Shows that the post arrived and was refused, rather than having been lost on the way.
        QVERIFY2(server.readAllStandardError().contains("refused a preview posted by a web page"), "no refusal seen");
    }
}

void TestPreview::theCapCountsOnlyLiveConnections()
{
    using namespace std::chrono_literals;
    // A lease of 1000 ms and room for two. All times are passed in, so the test runs through more
    // than a second without waiting.
    ConnectionWatch watch(1000ms, 2);
    const ConnectionWatch::Clock::time_point start{};
    // Only the addresses of these variables are used, as identities of connections. The numbers 10
    // to 13 stand for their descriptors, which come back in the lists of what to cut.
    int a = 0, b = 0, c = 0, d = 0;
    QCOMPARE(watch.arrived(&a, 10, start), std::vector<int>{});
    QCOMPARE(watch.arrived(&b, 11, start + 100ms), std::vector<int>{});
    // The first runs out of time and is cut; the request it was in then ends,
    // which must not give it a new lease.
    ConnectionWatch::Clock::time_point next;
    // The first lease ends at 0 + 1000 ms and is due now. The second ends at 100 + 1000, which is
    // the next time to look.
    QCOMPARE(watch.expire(start + 1000ms, &next), std::vector<int>{10});
    QVERIFY(next == start + 1100ms);
    watch.answered(&a, start + 1001ms);
    QCOMPARE(watch.live(), std::size_t(1));
    // A newcomer fits beside the one live connection; the next pushes out
    // the live one that has waited longest, not the one already going.
    QCOMPARE(watch.arrived(&c, 12, start + 1050ms), std::vector<int>{});
    // The second, third and fourth would make three live connections where two are allowed. The
    // second arrived at 100 ms and has waited longest, so its descriptor 11 is returned.
    QCOMPARE(watch.arrived(&d, 13, start + 1060ms), std::vector<int>{11});
    // The second would be due at 1100 ms and the third at 2050, so nothing is due, and a
    // connection that was pushed out is not reported again.
    QCOMPARE(watch.expire(start + 1070ms, &next), std::vector<int>{});
    // Both had stopped counting when they were cut. Their actual close must not lower the count
    // again, which would leave fewer than the two that remain.
    watch.closed(&a);
    watch.closed(&b);
    QCOMPARE(watch.live(), std::size_t(2));
}

void TestPreview::offlinePreviewNamesWhatItCannotShow_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("boxes");
    const QString ebay = QStringLiteral("The eBay listing widget cannot be shown: its script could not be loaded "
                                        "from 127.0.0.1:9. Check the connection to the Internet and try the "
                                        "preview again.");
    const QString amazon = QStringLiteral("The Amazon search widget cannot be shown: its script could not be loaded "
                                          "from 127.0.0.2:9. Check the connection to the Internet and try the "
                                          "preview again.");
    QTest::newRow("ebay") << QStringLiteral("ebay") << QStringList{ebay};
    QTest::newRow("amazon") << QStringLiteral("amazon") << QStringList{amazon};
    QTest::newRow("ebayamazon") << QStringLiteral("ebayamazon") << QStringList{ebay, amazon};
    QTest::newRow("amazonebay") << QStringLiteral("amazonebay") << QStringList{amazon, ebay};
}

void TestPreview::offlinePreviewNamesWhatItCannotShow()
{
    QFETCH(QString, type);
    QFETCH(QStringList, boxes);
    // Widget hosts where nothing answers, as when the machine is offline.
    PageHosts hosts = PageHosts::configured();
    // The two widgets get different hosts, so each message shows whether it names the right one.
    hosts.ebayContentHost = QStringLiteral("127.0.0.1:9");
    hosts.amazonWidgetHostUS = QStringLiteral("127.0.0.2:9");
    PageFixture page(hosts);
    Store store;
    store.type = type;
    const Generated result = generate(page, store);
    QCOMPARE(page.alerts, QStringList());

    // A visitor's browser: the service is a host it may reach, the widget
    // hosts are not.
    const PreviewGate::Pass visitor = PreviewGate::allowHosts({QStringLiteral("127.0.0.1:%1").arg(service.port())});
    QWebEngineView view;
    view.resize(800, 600);
    view.show();
    // Created before the load starts, so the signal cannot be missed.
    QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
    view.load(QWebEngineHttpRequest::postRequest(
        QUrl(QStringLiteral("http://127.0.0.1:%1/preview.php").arg(service.port())),
        {{QStringLiteral("preview"), result.preview}}));
    QVERIFY(loaded.wait(10000));
    // Gives the width and text of each box in document order, so the two combined types also check
    // which widget comes first.
    const QString read = QStringLiteral(
        "Array.from(document.querySelectorAll('[data-widget-state=unreachable]')).map(function (box) {"
        " return box.getBoundingClientRect().width + ' ' + box.textContent; })");
    QStringList expected;
    for (const QString &box : boxes)
        expected.append(QStringLiteral("510 ") + box);
    // The boxes may appear after the page has finished loading, once the widget scripts have
    // failed, so the page is asked repeatedly.
    QTRY_COMPARE_WITH_TIMEOUT(runScript(view.page(), read).toStringList(), expected, 10000);
}

void TestPreview::previewButtonOpensTheServedStore()
{
    HostConfig config = HostConfig::configured();
    const quint16 port = freePort();
    // A free port, so the check at the end can tell whether anything was ever served on the
    // configured host.
    config.page.previewHost = QStringLiteral("127.0.0.1:%1").arg(port);
    Application program(config);
    MainWindow *form = program.showMainWindow();
    QSignalSpy ready(form->browser(), &WebBrowser::documentReady);
    QVERIFY(ready.wait());
    int opened = 0;
    connect(&program, &Application::previewOpened, this, [&opened] { ++opened; });

    // The service starts with the first press of Preview, not before, on a
    // port of its own.
    QCOMPARE(program.previewWindows().size(), 0);
    QWebEnginePage *page = form->browser()->page();
    // Sets a category, generates the store and clicks Preview in one script, as a user would do in
    // the form. The category must turn up in the served page below.
    runScript(page, QStringLiteral("document.myform.usamzcat.value = 'Watches'; generatecode();"
                                   "document.myform.PB.click();"));
    QTRY_COMPARE(opened, 1);
    QWebEngineView *view = program.previewWindows().first()->view();
    QTRY_COMPARE(view->title(), QStringLiteral("Preview"));
    QCOMPARE(runScript(view->page(), QStringLiteral("document.body.getElementsByTagName('script').length")).toInt(), 2);
    QVERIFY(runScript(view->page(), QStringLiteral("document.body.innerHTML")).toString()
                .contains(QLatin1String("amzn_wdgt.searchIndex='Watches';")));
    QVERIFY(view->window()->isVisible() && view->window() != form);
    // The configured port is still free after a preview was shown, so the program's service took a
    // different one.
    QVERIFY(!portTaken(port));
}

void TestPreview::keptPagesAnswerOnlyAtTheirAddress()
{
    // A service with a key: the browser outside the program has none.
    PreviewService keyed(nullptr, {}, "the-key");
    QVERIFY(keyed.listen({QHostAddress(QHostAddress::LocalHost), 0}));
    // A letter outside ASCII and a CR LF, the parts most easily changed when the code takes two
    // different ways to the page.
    const QString code = QStringLiteral("-LllL-b-GggG-held \u00e9\r\nline");
    const QByteArray held = keyed.keepPage(code);
    const QByteArray brief = keyed.keepPage(QStringLiteral("-LllL-b-GggG-brief"), std::chrono::milliseconds(300));
    QVERIFY(held != brief);
    // 64 hexadecimal digits are 256 bits. The browser outside has no key to show, so the address
    // itself has to be impossible to guess.
    QVERIFY2(QRegularExpression(QStringLiteral("^/kept/[0-9a-f]{64}$")).match(QString::fromLatin1(held)).hasMatch(),
             held.constData());

    // Every call opens its own connection, so an answer that closes it cannot affect the next. The
    // post states a length of 0 so that it is refused for its method (405) and not for a missing
    // length (411).
    auto get = [&keyed](const QByteArray &method, const QByteArray &path) {
        Connection connection(keyed.port());
        connection.send(method + ' ' + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                        + (method == "POST" ? "Content-Length: 0\r\n" : "") + "\r\n");
        return connection.read(method == "HEAD");
    };
    const Answer page = get("GET", held);
    QCOMPARE(page.status, 200);
    QVERIFY(page.body.contains("<b>held"));
    QVERIFY(page.headers.contains(QByteArray("Content-Security-Policy: ") + PreviewService::pagePolicy));
    QVERIFY(page.headers.contains("Cache-Control: no-store"));
    QVERIFY(page.headers.contains("Referrer-Policy: no-referrer"));
    // The same page as the service's answer to a post of the same code.
    Connection post(keyed.port());
    // Encoded with the program's own function: the code already has CR LF, which `formPost()`
    // above would turn into CR CR LF.
    const QByteArray form = previewFormBody(code);
    post.send("POST /preview.php HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Preview-Key: the-key\r\n"
              "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
              + QByteArray::number(form.size()) + "\r\n\r\n" + form);
    const Answer posted = post.read();
    QCOMPARE(posted.status, 200);
    QCOMPARE(page.body, posted.body);

    // The wrong methods get 405 at an address that exists. An address never given out, one with a
    // character too many and an empty one get 404, so neither a prefix nor a partial match may
    // find the page.
    const struct { const char *method; QByteArray path; int status; } refused[] = {
        {"POST", held, 405},
        {"HEAD", held, 405},
        {"GET", "/kept/" + QByteArray(64, 'a'), 404},
        {"GET", held + "x", 404},
        {"GET", "/kept/", 404},
    };
    for (const auto &request : refused) {
        const Answer answer = get(request.method, request.path);
        QVERIFY2(answer.status == request.status, request.method + QByteArray(" ") + request.path);
        QVERIFY(!answer.body.contains("<b>held"));
    }
    QVERIFY(get("GET", "/kept/" + QByteArray(64, 'a')).body.contains("no longer kept"));

    QCOMPARE(get("GET", brief).status, 200);
    // Each retry fetches the page again. If a visit renewed the 300 ms, the page would outlive the
    // polling and this would time out.
    QTRY_COMPARE_WITH_TIMEOUT(get("GET", brief).status, 404, 5000);
    keyed.forgetPage(held);
    // Still available until `forgetPage()`, as the refused requests did not use it up, and gone
    // with the very next request.
    QCOMPARE(get("GET", held).status, 404);
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
