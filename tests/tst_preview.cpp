// The preview service: the page it renders from posted preview code, its
// answers to bad requests, and "Preview" in the program end to end.
#include "form1.h"
#include "builderpage.h"
#include "pagefixture.h"
#include "previewservice.h"
#include "storecode.h"
#include "webbrowser.h"

#include <QEventLoop>
#include <QTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>
#include <QWebEngineView>

using namespace quendly;

namespace {

struct Answer
{
    int status = 0;
    QList<QByteArray> headers;
    QByteArray body;
    bool closed = false; // the service closed the connection without answering
};

// Sends raw bytes and reads one answer (or the connection closing). The
// service shares this thread, so the wait runs the event loop.
Answer exchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    QByteArray received;
    Answer answer;
    QEventLoop loop;
    auto readAnswer = [&] {
        received += socket.readAll();
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> head = received.first(headEnd).split('\n');
        qsizetype length = -1;
        for (const QByteArray &line : head) {
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        }
        if (length < 0 || received.size() < headEnd + 4 + length)
            return;
        answer.status = head.first().split(' ').value(1).toInt();
        for (const QByteArray &line : head.mid(1))
            answer.headers.append(line.trimmed());
        answer.body = received.mid(headEnd + 4, length);
        loop.quit();
    };
    QObject::connect(&socket, &QTcpSocket::readyRead, &loop, readAnswer);
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, [&] {
        answer.closed = answer.status == 0;
        loop.quit();
    });
    QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] { socket.write(request); });
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    socket.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    return answer;
}

// A form post as the browser sends it: line breaks as CR LF, blanks as "+".
QByteArray formPost(const QByteArray &path, const QString &preview)
{
    QString text = preview;
    text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    const QByteArray body = "preview=" + text.toUtf8().toPercentEncoding(" ").replace(' ', '+');
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// A port nobody listens on right now.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

public:
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); }

private slots:
    void initTestCase();
    void roundTripShowsTheGeneratedStore_data();
    void roundTripShowsTheGeneratedStore();
    void badRequestsGetClearAnswers_data();
    void badRequestsGetClearAnswers();
    void startsOnlyOnAFreeLoopbackAddress();
    void previewButtonOpensTheServedStore();

private:
    PreviewService service;
};

void TestPreview::initTestCase()
{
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
    store.keyword = QStringLiteral("men's \"gold\" <watch> & strap");
    const Generated result = generate(page, store);
    QCOMPARE(page.alerts, QStringList());

    const Answer answer = exchange(service.port(), formPost("/preview.php", result.preview));
    QCOMPARE(answer.status, 200);
    QVERIFY(answer.headers.contains("Content-Type: text/html; charset=utf-8"));

    // The served page is the generated one, titled "Preview"; the preview
    // code joins two parts without generation's empty line between them.
    QCOMPARE(QString::fromUtf8(answer.body),
             QStringLiteral("<html>\n<head>\n<title>Preview</title>\n</head>\n<body bgcolor='#FFFFFF'>\n")
                 + previewBodyOf(result.code, store.type) + QStringLiteral("\n</body>\n</html>\n"));
}

void TestPreview::badRequestsGetClearAnswers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status"); // 0: the connection is closed
    QTest::addColumn<QByteArray>("header");

    QTest::newRow("GET on the form's address") << QByteArray("GET /preview.php HTTP/1.1\r\nHost: x\r\n\r\n") << 405
                                               << QByteArray("Allow: POST");
    QTest::newRow("other path") << formPost("/other.php", QStringLiteral("x")) << 404 << QByteArray();
    QTest::newRow("root") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n") << 404 << QByteArray();
    QTest::newRow("no preview field")
        << QByteArray("POST /preview.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                      "Content-Length: 11\r\n\r\npreviews=ab")
        << 400 << QByteArray();
    QTest::newRow("body over 1 MiB, refused before it is sent")
        << QByteArray("POST /preview.php HTTP/1.1\r\nHost: x\r\nContent-Length: 1048577\r\n\r\npreview=")
        << 413 << QByteArray("Connection: close");
    QTest::newRow("no stated length") << QByteArray("POST /preview.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nprevi\r\n")
                                      << 411 << QByteArray();
    QTest::newRow("not HTTP") << QByteArray("HELLO THERE\r\n\r\n") << 0 << QByteArray();
    QTest::newRow("headers that never end") << QByteArray("POST /preview.php HTTP/1.1\r\nX: ") + QByteArray(70000, 'a')
                                            << 0 << QByteArray();
}

void TestPreview::badRequestsGetClearAnswers()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, header);
    const Answer answer = exchange(service.port(), request);
    if (status == 0) {
        QVERIFY(answer.closed);
        QCOMPARE(answer.status, 0);
    } else {
        QCOMPARE(answer.status, status);
        // One line that says what is wrong.
        QVERIFY(answer.body.endsWith('\n') && answer.body.count('\n') == 1 && answer.body.size() > 10);
        if (!header.isEmpty())
            QVERIFY2(answer.headers.contains(header), answer.headers.join(" | ").constData());
    }
    // The service answers the next good request all the same.
    const Answer good = exchange(service.port(), formPost("/preview.php", QStringLiteral(" \n-LllL-b-GggG-ok")));
    QCOMPARE(good.status, 200);
    QVERIFY(good.body.contains("<body bgcolor='#FFFFFF'>\n \n<b>ok\n</body>"));
}

void TestPreview::startsOnlyOnAFreeLoopbackAddress()
{
    QObject owner;
    const quint16 port = freePort();
    const QString host = QStringLiteral("127.0.0.1:%1").arg(port);
    PreviewService *first = startLocalPreviewService(host, &owner);
    QVERIFY(first);
    QCOMPARE(first->port(), port);
    // Taken, as by another running instance: nothing starts, nothing fails.
    QVERIFY(!startLocalPreviewService(host, &owner));
    QVERIFY(!startLocalPreviewService(QStringLiteral("preview.example.com:8647"), &owner));
    QVERIFY(!startLocalPreviewService(QStringLiteral("192.0.2.1:8647"), &owner));
    QVERIFY(!startLocalPreviewService(QStringLiteral("127.0.0.1"), &owner));
    QVERIFY(ServiceAddress::parse(QStringLiteral("[::1]:8647")).has_value());
    QVERIFY(ServiceAddress::parse(QStringLiteral("localhost:8647"))->address.isLoopback());
    QVERIFY(!ServiceAddress::parse(QStringLiteral("127.0.0.1:8647/x")).has_value());
    QCOMPARE(exchange(port, formPost("/preview.php", QStringLiteral("x"))).status, 200);
}

void TestPreview::previewButtonOpensTheServedStore()
{
    HostConfig config = HostConfig::configured();
    config.page.previewHost = QStringLiteral("127.0.0.1:%1").arg(freePort());
    QObject owner;
    QVERIFY(startLocalPreviewService(config.page.previewHost, &owner));
    std::unique_ptr<Form1> form(Form1::showNew(config));
    QSignalSpy ready(form->browser(), &WebBrowser::documentReady);
    QVERIFY(ready.wait());
    QList<QWebEngineView *> opened;
    connect(form->browser()->builderPage(), &BuilderPage::windowOpened, this,
            [&opened](QWebEngineView *view) { opened.append(view); });

    QWebEnginePage *page = form->browser()->page();
    runScript(page, QStringLiteral("document.myform.usamzcat.value = 'Watches'; generatecode();"
                                   "document.myform.PB.click();"));
    QTRY_COMPARE(opened.size(), 1);
    QWebEngineView *view = opened.first();
    QTRY_COMPARE(view->title(), QStringLiteral("Preview"));
    QCOMPARE(runScript(view->page(), QStringLiteral("document.scripts.length")).toInt(), 2);
    QVERIFY(runScript(view->page(), QStringLiteral("document.body.innerHTML")).toString()
                .contains(QLatin1String("amzn_wdgt.searchIndex='Watches';")));
    QVERIFY(view->window()->isVisible() && view->window() != form.get());
    view->window()->close();
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"
