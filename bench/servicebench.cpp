/*
 * Measures an HTTP preview service over loopback sockets and collects the results in one
 * ServiceFigures. The steps run one after another: request rate and latency with 50 keep-alive
 * clients, then the peak memory of a standalone process given a body close to the size limit, then
 * the longest pause of this thread's event loop while slow connections and one large request are
 * open. The blocking Client carries the HTTP traffic in each step, with whole requests built by
 * post.
 */
#include "servicebench.h"

#include "measure.h"
#include "previewservice.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace bench {
namespace {

// A blocking HTTP/1.1 client on loopback, for worker threads.
class Client
{
public:
    explicit Client(quint16 port)
    {
        // SOCK_CLOEXEC keeps the descriptor out of programs started by exec.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(m_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            ::close(m_fd);
            // Makes connected() false and stops the destructor from closing the descriptor a
            // second time.
            m_fd = -1;
        }
        // Without TCP_NODELAY, a small write could wait for the acknowledgement of the one before
        // it, which would distort latencies and hold back the one-byte sends in guiStall.
        const int on = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~Client()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice.
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    bool connected() const { return m_fd >= 0; }

    // The kernel may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into an error, where SIGPIPE would end the whole benchmark. After false,
    // part of the request may already be sent.
    bool send(const QByteArray &bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // The status of one whole answer, or 0 if the connection ended first.
    int read()
    {
        for (;;) {
            const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                const qsizetype at = m_buffer.indexOf("Content-Length: ");
                // 16 is the length of "Content-Length: ". From "Content-Length: 5\r\n" the slice
                // is cut at the carriage return and gives 5. A match beyond the head belongs to
                // the body and is ignored; with no such header the length counts as 0.
                const qsizetype length = at >= 0 && at < headEnd ? m_buffer.mid(at + 16, 12).split('\r').value(0).toLongLong() : 0;
                if (m_buffer.size() >= headEnd + 4 + length) {
                    // In "HTTP/1.1 200 OK" the three digits start at offset 9.
                    const int status = m_buffer.mid(9, 3).toInt();
                    // Bytes beyond this answer stay in the buffer for the next read.
                    m_buffer.remove(0, headEnd + 4 + length);
                    return status;
                }
            }
            char chunk[65536];
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return 0;
            m_buffer.append(chunk, n);
        }
    }

private:
    int m_fd = -1;
    QByteArray m_buffer;
};

// The value goes in as it is, so the caller must have form-encoded it already. The "preview="
// prefix adds 8 bytes to the body, which the size limits further down subtract.
QByteArray post(const QByteArray &formValue)
{
    const QByteArray body = "preview=" + formValue;
    return "POST /preview.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// About the size of one widget's preview code, in its token form.
QByteArray typicalPreview()
{
    QByteArray code = "+%0A-LllL--ScpT-+type%3D-SssS-text%2Fjava-ScpT--SssS--GggG-+%0A";
    for (int i = 0; i < 18; ++i)
        code += "amzn_wdgt.field" + QByteArray::number(i) + "%3D-SssS-value+of+the+field-SssS-%3B+%0A";
    return code + "-LllL-%2F-ScpT--GggG-+%0A";
}

// Each client has one request in flight at a time. The calling thread blocks in join and runs no
// events, so the service has to answer from threads of its own.
void throughput(quint16 port, ServiceFigures &figures)
{
    constexpr int clients = 50;
    constexpr int seconds = 3;
    const QByteArray request = post(typicalPreview());
    std::mutex mutex;
    QList<double> latencies;
    std::atomic<qint64> answered{0};
    std::atomic<bool> failed{false};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            Client client(port);
            // Samples stay local to the thread and are merged under the mutex once at the end, so
            // the timed loop never waits for a lock.
            QList<double> mine;
            QElapsedTimer each;
            while (client.connected() && clock.elapsed() < seconds * 1000) {
                each.start();
                if (!client.send(request) || client.read() != 200) {
                    failed = true;
                    break;
                }
                mine.append(each.nsecsElapsed() / 1000.0);
            }
            answered += mine.size();
            std::lock_guard lock(mutex);
            latencies += mine;
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    if (failed)
        qFatal("the preview service failed a keep-alive request");
    figures.clients = clients;
    // Divides by the time really elapsed, since requests begun just before the 3 seconds are up
    // finish later: 150000 answers in 3.01 s give about 49834 per second.
    figures.requestsPerSecond = answered * 1e9 / clock.nsecsElapsed();
    figures.medianUs = median(latencies);
    figures.p99Us = percentile(latencies, 0.99);
}

void largestRequest(const QString &previewBinary, ServiceFigures &figures)
{
    quint16 port = 0;
    {
        // Listening without a port number lets the system pick an unused one; the scope closes the
        // listener so that the server can bind to it.
        QTcpServer free;
        free.listen(QHostAddress::LocalHost);
        port = free.serverPort();
    }
    QProcess server;
    server.start(previewBinary, {QStringLiteral("127.0.0.1:%1").arg(port)});
    if (!server.waitForStarted())
        qFatal("cannot start %s", qPrintable(previewBinary));
    std::unique_ptr<Client> client;
    // A started process may not be listening yet, so this tries to connect up to 500 times, 10 ms
    // apart.
    for (int i = 0; i < 500 && !(client && client->connected()); ++i) {
        if (i)
            QThread::msleep(10);
        client = std::make_unique<Client>(port);
    }
    // Memory the service takes on its first request thus falls into the baseline read next. If no
    // connection was made, send fails and the run ends here.
    if (!client->send(post(typicalPreview())) || client->read() != 200)
        qFatal("the standalone service did not answer");
    const qint64 before = processFieldKiB(server.processId(), "status", "VmRSS:");
    // Resets the peak, so that it tells of this one request.
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(server.processId()));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        qFatal("cannot reset the service's peak memory");
    // QFile buffers the write, so closing is what makes sure the reset reaches the kernel before
    // the large request is sent.
    clear.close();
    // Plain text, which decodes to as many bytes as it was sent in: the
    // largest page the service can be made to build.
    const QByteArray piece = "-LllL-p-GggG-Watches+and+jewellery+for+every+day-LllL-%2Fp-GggG-%0A";
    QByteArray value;
    // Leaves room for the 8 bytes of "preview=", so the body ends within one piece of the limit
    // and never above it.
    while (value.size() + piece.size() <= quendly::PreviewService::maxBodyBytes - 8)
        value += piece;
    const QByteArray request = post(value);
    figures.largestRequestBodyMiB = (request.size() - request.indexOf("\r\n\r\n") - 4) / (1024.0 * 1024.0);
    if (!client->send(request) || client->read() != 200)
        qFatal("the standalone service refused a request of the largest allowed size");
    figures.largestRequestPeakMiB = (processFieldKiB(server.processId(), "status", "VmHWM:") - before) / 1024.0;
    server.terminate();
    server.waitForFinished();
}

// With `previewBinary`, the service runs in a process of its own: the
// floor, what the clients and the look at the GUI thread cost by themselves.
void guiStall(ServiceFigures &figures, const QString &previewBinary = {})
{
    constexpr int slowConnections = 1000;
    // The clients here and the service's own connections share this process.
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    // With the service in this process, both ends of each slow connection count here: 1000
    // connections take 2000 descriptors, more than the common soft limit of 1024.
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);

    std::unique_ptr<quendly::PreviewService> service;
    QProcess own;
    quint16 port = 0;
    if (previewBinary.isEmpty()) {
        service = std::make_unique<quendly::PreviewService>();
        service->listen({QHostAddress(QHostAddress::LocalHost), 0});
        port = service->port();
    } else {
        {
            QTcpServer free;
            free.listen(QHostAddress::LocalHost);
            port = free.serverPort();
        }
        own.start(previewBinary, {QStringLiteral("127.0.0.1:%1").arg(port)});
        if (!own.waitForStarted())
            qFatal("cannot start %s", qPrintable(previewBinary));
        for (int i = 0; i < 500 && !Client(port).connected(); ++i)
            QThread::msleep(10);
    }
    std::atomic<bool> done{false};
    // The clients block, so they run on a thread of their own and leave this one free to process
    // events.
    std::thread attacker([&] {
        std::vector<std::unique_ptr<Client>> slow;
        for (int i = 0; i < slowConnections; ++i) {
            slow.push_back(std::make_unique<Client>(port));
            // No blank line follows, so the request head stays unfinished, and each later "a" only
            // lengthens the X header.
            slow.back()->send("POST /preview.php HTTP/1.1\r\nX: a");
        }
        QByteArray value;
        // One preview is about 1100 bytes, so the last one added still fits within the 4096 bytes
        // of margin.
        while (value.size() < quendly::PreviewService::maxBodyBytes - 8 - 4096)
            value += typicalPreview();
        Client big(port);
        big.send(post(value));
        big.read();
        for (int round = 0; round < 5; ++round) {
            for (auto &client : slow)
                client->send("a");
            QThread::msleep(100);
        }
        done = true;
    });
    QElapsedTimer gap;
    gap.start();
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    // The timer is due every millisecond, so a longer gap means the event loop was held up: a
    // handler that runs for 40 ms shows as a gap of about 40 ms.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, gap.nsecsElapsed());
        gap.restart();
    });
    tick.start(1);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The thread uses locals of this function by reference, so it must end before they go out of
    // scope.
    attacker.join();
    double &figure = previewBinary.isEmpty() ? figures.longestGuiStallMs : figures.longestGuiStallFloorMs;
    // Keeps the worst value over repeated calls, converted from nanoseconds to milliseconds.
    figure = std::max(figure, longest / 1e6);
    figures.slowConnections = slowConnections;
    if (own.state() != QProcess::NotRunning) {
        own.terminate();
        own.waitForFinished();
    }
}

} // namespace

ServiceFigures measureService(const QString &previewBinary)
{
    ServiceFigures figures;
    {
        // The scope destroys this service before the later measurements begin.
        quendly::PreviewService service;
        service.listen({QHostAddress(QHostAddress::LocalHost), 0});
        throughput(service.port(), figures);
    }
    largestRequest(previewBinary, figures);
    // The worst of a few rounds: one round's figure depends on how the two
    // cores were shared at that moment.
    for (int round = 0; round < 5; ++round) {
        guiStall(figures);
        guiStall(figures, previewBinary);
    }
    return figures;
}

} // namespace bench
