/*
 * Runs a forward proxy on a loopback port, in a thread of its own, and decides for each connection
 * whether the addresses behind its host may be reached. prepare() takes the port and fills the one
 * GateState; start() hands the listening descriptor to a GateThread, whose GateServer makes a
 * GateConnection for an accepted socket. A connection moves through stages, from the request's
 * head over look-up, judgement and connecting to piping, and its handlers choose what to do by the
 * stage. Passes change the tables of allowed hosts from other threads, under the state's mutex.
 * start() does nothing until prepare() has run.
 */
#include "previewgate.h"

#include "gaterules.h"
#include "hostrules.h"
#include "logging.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QHostInfo>
#include <QMutex>
#include <QNetworkInterface>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quendly {
namespace {

// How much of one side's data waits, unsent, before the gate stops reading
// the other: a page that sends faster than a server takes holds no memory.
constexpr qint64 pipeBytes = 256 * 1024;

class GateThread;

// The mutex covers hosts and keptPages, which the gate's thread reads while passes come and go.
// The other fields are used without it; GateThread gets the descriptor and the limits as copies.
struct GateState
{
    QMutex mutex;
    // -1 until prepare() has the port; prepared() and start() go by this.
    int listening = -1;
    quint16 port = 0;
    GateLimits limits;
    // Lower-case host:port to the number of holds on it; the entry goes when the last hold does.
    QHash<QString, int> hosts;
    QHash<QString, int> keptPages;
    GateThread *thread = nullptr;
};

GateState &gate()
{
    static GateState state;
    return state;
}

// Host skips the address check for any request. KeptPage does so only for a GET or HEAD under
// /kept/; readHead() lowers it to None for the rest.
enum class Allowance { None, Host, KeptPage };

// Host is asked first because it allows more, so a name in both tables gets it. The name must come
// in lower case, as holdCounts() stores its keys that way. value() adds no entry for a name that
// is not there.
Allowance allowanceFor(const QString &hostPort)
{
    GateState &state = gate();
    QMutexLocker lock(&state.mutex);
    if (state.hosts.value(hostPort) > 0)
        return Allowance::Host;
    if (state.keptPages.value(hostPort) > 0)
        return Allowance::KeptPage;
    return Allowance::None;
}

// Counts rather than flags let passes overlap: two passes on one host make 2, and dropping one
// leaves 1, so the host stays allowed. The pass is a shared pointer to null whose deleter still
// runs when the last copy goes, so it tests as false even while it holds. The deleter takes the
// lock itself, so a pass may be dropped on any thread.
PreviewGate::Pass holdCounts(QHash<QString, int> GateState::*table, const QStringList &keys)
{
    GateState &state = gate();
    {
        QMutexLocker lock(&state.mutex);
        for (const QString &key : keys)
            ++(state.*table)[key.toLower()];
    }
    return PreviewGate::Pass(nullptr, [table, keys](void *) {
        GateState &state = gate();
        QMutexLocker lock(&state.mutex);
        for (const QString &key : keys) {
            if (--(state.*table)[key.toLower()] <= 0)
                (state.*table).remove(key.toLower());
        }
    });
}

QString namedAs(const QString &host, quint16 port)
{
    return host + QLatin1Char(':') + QString::number(port);
}

QByteArray refusal(int status, const QByteArray &reason, const QString &text)
{
    // The body is encoded before it is measured, since Content-Length counts bytes, not
    // characters.
    const QByteArray body = "Quendly's preview gate: " + text.toUtf8() + '\n';
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason
           + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\nProxy-Connection: close\r\n\r\n" + body;
}

class GateServer;

// One connection from the engine: its head read, its host judged, and from
// then on, bytes handed both ways between it and the address judged.
class GateConnection final : public QObject
{
public:
    GateConnection(qintptr descriptor, const GateLimits &limits, GateServer *server);
    ~GateConnection() override;

    bool readingHead() const { return m_stage == Stage::Head; }
    qint64 age() const { return m_started.elapsed(); }
    void end();

private:
    // A plain request goes through these in order. A tunnel skips ResponseHead, as the gate does
    // not read what passes inside it. end() can cut in at each stage.
    enum class Stage { Head, Resolving, Connecting, ResponseHead, Piping, Ending };

    void readHead();
    void resolved(const QHostInfo &info);
    void judge(const QList<QHostAddress> &addresses);
    void connectNext();
    void connected();
    void readResponseHead();
    void pump(QTcpSocket *from, QTcpSocket *to);
    void finishAnswer();
    void unreachable(const QString &why);
    void refuse(int status, const QByteArray &reason, const QString &text);
    void stamp();

    const GateLimits m_limits;
    GateServer *const m_owner;
    Stage m_stage = Stage::Head;
    QTcpSocket *m_client;
    QTcpSocket *m_server = nullptr;
    // The server closed while piping, so finishAnswer() has to empty its socket too; it stays
    // false for a refusal.
    bool m_serverDone = false;
    // Used twice: for the engine's bytes until connected() passes on what followed the head, then
    // for the server's response head.
    QByteArray m_buffer;
    ProxyRequest m_request;
    // The host and port as the page named them, which allowances and the log go by; a mapping may
    // make the connection go elsewhere.
    QString m_name;
    Allowance m_allowance = Allowance::None;
    quint16 m_connectPort = 0;
    QList<QHostAddress> m_addresses;
    // The running look-up's id, or -1 when there is none to abort.
    int m_lookup = -1;
    // One timer for successive limits: reading the head, looking up, connecting, then the rest of
    // the total time.
    QTimer m_deadline;
    QTimer m_idle;
    QElapsedTimer m_started;
};

// Owns its connections as their QObject parent; m_open only counts those that have not ended. Both
// live on the gate's thread, so no lock is needed here.
class GateServer final : public QTcpServer
{
public:
    explicit GateServer(const GateLimits &limits)
        : m_limits(limits)
    {
        setMaxPendingConnections(int(limits.connections));
    }

    void forget(GateConnection *connection) { m_open.removeOne(connection); }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        if (unsigned(m_open.size()) >= m_limits.connections) {
            GateConnection *oldest = nullptr;
            for (GateConnection *open : std::as_const(m_open)) {
                if (open->readingHead() && (!oldest || open->age() > oldest->age()))
                    oldest = open;
            }
            // No socket object has taken the descriptor yet, so it has to be closed by hand.
            if (!oldest) {
                ::close(int(descriptor));
                return;
            }
            // end() calls forget() at once, not when the object is deleted later, so with a cap of
            // 512 the list drops to 511 before the new connection makes it 512 again.
            oldest->end();
        }
        m_open.append(new GateConnection(descriptor, m_limits, this));
    }

private:
    const GateLimits m_limits;
    QList<GateConnection *> m_open;
};

GateConnection::GateConnection(qintptr descriptor, const GateLimits &limits, GateServer *server)
    : QObject(server)
    , m_limits(limits)
    , m_owner(server)
    , m_client(new QTcpSocket(this))
{
    m_started.start();
    m_client->setSocketDescriptor(descriptor);
    // Once this much waits unread, Qt leaves the rest to the kernel, and TCP slows the sender
    // down.
    m_client->setReadBufferSize(pipeBytes);
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        switch (m_stage) {
        case Stage::Head:
            end();
            break;
        case Stage::Resolving:
            unreachable(QStringLiteral("did not resolve in time"));
            break;
        case Stage::Connecting:
        // By ResponseHead the timer has been restarted with what is left of the total time, so it
        // is that limit which ran out here.
        case Stage::ResponseHead:
            unreachable(QStringLiteral("did not answer in time"));
            break;
        case Stage::Piping:
        case Stage::Ending:
            // The connection's whole time is up.
            end();
            break;
        }
    });
    m_deadline.start(m_limits.headTime);
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &GateConnection::end);
    // Bytes that come while the host is looked up or connected to stay in the socket; connected()
    // fetches them.
    connect(m_client, &QTcpSocket::readyRead, this, [this] {
        if (m_stage == Stage::Head)
            readHead();
        else if (m_stage == Stage::Piping || m_stage == Stage::ResponseHead)
            pump(m_client, m_server);
    });
    connect(m_client, &QTcpSocket::disconnected, this, &GateConnection::end);
    // A plain close by the engine is left to the disconnected signal.
    connect(m_client, &QTcpSocket::errorOccurred, this, [this] {
        if (m_client->error() != QAbstractSocket::RemoteHostClosedError)
            end();
    });
    // The engine took some data, so there is room for more. Without this, a transfer that pump()
    // stopped at the limit could stall, as data already buffered brings no new readyRead.
    connect(m_client, &QTcpSocket::bytesWritten, this, [this] {
        if (m_stage == Stage::Piping)
            pump(m_server, m_client);
        else if (m_stage == Stage::Ending)
            finishAnswer();
    });
    readHead();
}

// When the server is destroyed as the thread stops, its connections go with it without passing
// through end(), so a look-up may still be running.
GateConnection::~GateConnection()
{
    if (m_lookup >= 0)
        QHostInfo::abortHostLookup(m_lookup);
}

void GateConnection::end()
{
    // Makes a second call harmless. The stage alone would not do: refuse() and a close by the
    // server set Ending while the client is still open, and end() must still clean up after them.
    if (m_stage == Stage::Ending && !m_client->isOpen())
        return;
    m_stage = Stage::Ending;
    m_deadline.stop();
    m_idle.stop();
    if (m_lookup >= 0) {
        QHostInfo::abortHostLookup(m_lookup);
        m_lookup = -1;
    }
    m_owner->forget(this);
    if (m_server) {
        // Handlers are cut off before abort(), which can emit disconnected at once and would call
        // back into this object.
        m_server->disconnect(this);
        m_server->abort();
    }
    m_client->disconnect(this);
    m_client->abort();
    // Deferred because end() is often called from a signal of one of this object's own sockets,
    // which must outlive the handler.
    deleteLater();
}

void GateConnection::stamp()
{
    // The idle timer first starts in connected(); until then the deadline alone limits the wait.
    m_idle.start(m_limits.idleTime);
}

void GateConnection::readHead()
{
    m_buffer += m_client->readAll();
    const qsizetype blank = m_buffer.indexOf("\r\n\r\n");
    // The head may come in pieces, so this returns and waits for the next readyRead unless the
    // limit is already passed.
    if (blank < 0) {
        if (m_buffer.size() > m_limits.headBytes)
            refuse(431, "Request Header Fields Too Large", QStringLiteral("the request's head is too large."));
        return;
    }
    // Catches a head whose end came in the same read that passed the limit. With 32768 bytes
    // allowed, a blank line found at 32764 still fits and one at 32765 does not.
    if (blank + 4 > m_limits.headBytes) {
        refuse(431, "Request Header Fields Too Large", QStringLiteral("the request's head is too large."));
        return;
    }
    int status = 400;
    const std::optional<ProxyRequest> request = readProxyRequest(m_buffer.left(blank + 4), &status);
    if (!request) {
        refuse(status, status == 501 ? "Not Implemented" : "Bad Request",
               QStringLiteral("the request is not one the gate takes."));
        return;
    }
    m_request = *request;
    // What followed the head, such as the start of a body, stays in the buffer for connected() to
    // send.
    m_buffer.remove(0, blank + 4);
    m_name = namedAs(m_request.host, m_request.port);
    m_allowance = allowanceFor(m_name);
    if (m_allowance == Allowance::KeptPage
        && (m_request.tunnel || (m_request.method != "GET" && m_request.method != "HEAD")
            || !m_request.path.startsWith("/kept/")))
        m_allowance = Allowance::None;

    // The allowance above goes by the name the page used, while the addresses judged below are
    // those of the mapped host.
    const HostRules::Target target = HostRules::engine().target(m_request.host);
    if (target.host.isEmpty()) {
        unreachable(QStringLiteral("was not found"));
        return;
    }
    m_connectPort = target.port > 0 ? quint16(target.port) : m_request.port;
    m_stage = Stage::Resolving;
    m_deadline.start(m_limits.resolveTime);
    // A literal address needs no look-up but is judged like a resolved one.
    if (const QHostAddress literal(target.host); !literal.isNull()) {
        judge({literal});
        return;
    }
    // Lower case and no trailing dot: "LOCALHOST." is localhost too.
    QString name = target.host.toLower();
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    // Answered here so that the result does not depend on how the system's resolver treats such
    // names.
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost"))) {
        judge({QHostAddress(QHostAddress::LocalHost)});
        return;
    }
    // The look-up does not block the thread, which serves the other connections meanwhile.
    m_lookup = QHostInfo::lookupHost(name, this, &GateConnection::resolved);
}

void GateConnection::resolved(const QHostInfo &info)
{
    // Cleared first, so that end() does not abort a look-up that has finished.
    m_lookup = -1;
    if (m_stage != Stage::Resolving)
        return;
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        unreachable(QStringLiteral("was not found"));
        return;
    }
    judge(info.addresses());
}

void GateConnection::judge(const QList<QHostAddress> &addresses)
{
    if (m_allowance == Allowance::None) {
        // Read afresh for each judgement, so that an interface that came up since is known.
        const QList<QHostAddress> machine = QNetworkInterface::allAddresses();
        // One address that is not public refuses the request even if the others are public, since
        // connectNext() might otherwise get to it once the others fail.
        for (const QHostAddress &address : addresses) {
            const AddressKind kind = addressKind(address, machine);
            if (kind == AddressKind::Public)
                continue;
            qCInfo(lcHost).noquote() << "the preview gate refused a connection to" << m_name << "which resolves to"
                                     << connectedAddress(address).toString() << QLatin1Char('(')
                                     + describeAddressKind(kind) + QLatin1Char(')');
            refuse(403, "Forbidden",
                   QStringLiteral("a preview may not reach %1, which resolves to %2.")
                       .arg(m_name, describeAddressKind(kind)));
            return;
        }
    }
    for (const QHostAddress &address : addresses)
        m_addresses.append(connectedAddress(address));
    m_stage = Stage::Connecting;
    // This covers all the addresses together, as connectNext() does not restart it: with 15 s, a
    // first address that takes 10 s to fail leaves 5 s for the rest.
    m_deadline.start(m_limits.connectTime);
    connectNext();
}

// Tries one address at a time, called by judge() for the first and by the socket's error handler
// for each one after.
void GateConnection::connectNext()
{
    if (m_addresses.isEmpty()) {
        unreachable(QStringLiteral("could not be reached"));
        return;
    }
    if (m_server) {
        // The failed socket may be the one whose signal is being handled, so it is silenced now
        // and deleted later.
        m_server->disconnect(this);
        m_server->deleteLater();
    }
    m_server = new QTcpSocket(this);
    m_server->setReadBufferSize(pipeBytes);
    connect(m_server, &QTcpSocket::connected, this, &GateConnection::connected);
    connect(m_server, &QTcpSocket::errorOccurred, this, [this] {
        if (m_stage == Stage::Connecting) {
            connectNext();
            return;
        }
        // A close by the server is left to the disconnected handler, which first delivers what is
        // still unsent; other errors end the connection here.
        if (m_server->error() != QAbstractSocket::RemoteHostClosedError)
            end();
    });
    connect(m_server, &QTcpSocket::readyRead, this, [this] {
        if (m_stage == Stage::ResponseHead)
            readResponseHead();
        else if (m_stage == Stage::Piping)
            pump(m_server, m_client);
    });
    connect(m_server, &QTcpSocket::bytesWritten, this, [this] {
        // ResponseHead counts too, because the request's body may still be on its way while the
        // answer is awaited.
        if (m_stage == Stage::Piping || m_stage == Stage::ResponseHead)
            pump(m_client, m_server);
    });
    connect(m_server, &QTcpSocket::disconnected, this, [this] {
        // What the server sent goes to the engine before its side closes.
        if (m_stage == Stage::Piping) {
            // Under Ending, the client's bytesWritten signal keeps calling finishAnswer() until
            // all is delivered.
            m_stage = Stage::Ending;
            m_serverDone = true;
            finishAnswer();
        } else if (m_stage == Stage::ResponseHead) {
            unreachable(QStringLiteral("closed the connection without an answer"));
        }
    });
    // Exactly the address judged: no second look-up that could answer
    // differently.
    m_server->connectToHost(m_addresses.takeFirst(), m_connectPort);
}

void GateConnection::connected()
{
    stamp();
    // The total counts from the connection's start: of 600 s, 4 s spent on the look-up and
    // connecting leave 596 s.
    m_deadline.start(m_limits.totalTime - std::chrono::milliseconds(m_started.elapsed()));
    if (m_request.tunnel) {
        // The engine waits for this answer before it uses the tunnel, so it is written before any
        // byte of the server's.
        m_client->write("HTTP/1.1 200 Connection Established\r\n\r\n");
        m_stage = Stage::Piping;
    } else {
        // The head has to go out ahead of the buffered bytes, which are the start of its body.
        m_server->write(m_request.forwardHead);
        m_stage = Stage::ResponseHead;
    }
    // The exchange also empties the buffer, which readResponseHead() needs, as it collects the
    // server's bytes there.
    if (!m_buffer.isEmpty())
        m_server->write(std::exchange(m_buffer, {}));
    // Fetches what the engine sent during the look-up and connecting, for which readyRead has
    // already fired.
    pump(m_client, m_server);
}

void GateConnection::readResponseHead()
{
    m_buffer += m_server->read(m_limits.responseHeadBytes);
    const qsizetype blank = m_buffer.indexOf("\r\n\r\n");
    if (blank < 0) {
        if (m_buffer.size() > m_limits.responseHeadBytes)
            unreachable(QStringLiteral("answered with too large a head"));
        return;
    }
    // The head is replaced by the one closingResponseHead() returns; what came after it is passed
    // on unchanged.
    const QByteArray head = closingResponseHead(m_buffer.left(blank + 4));
    if (head.isEmpty()) {
        unreachable(QStringLiteral("did not answer in HTTP"));
        return;
    }
    stamp();
    m_client->write(head + m_buffer.mid(blank + 4));
    m_buffer.clear();
    m_stage = Stage::Piping;
    // Data still in the server's socket would otherwise wait for a readyRead that may not come.
    pump(m_server, m_client);
}

void GateConnection::pump(QTcpSocket *from, QTcpSocket *to)
{
    if (!from || !to)
        return;
    bool moved = false;
    // With 200 KiB still unsent on the other side, at most 56 KiB are read; at 256 KiB nothing is,
    // until bytesWritten calls again.
    while (from->bytesAvailable() > 0 && to->bytesToWrite() < pipeBytes) {
        const QByteArray chunk = from->read(pipeBytes - to->bytesToWrite());
        if (chunk.isEmpty())
            break;
        to->write(chunk);
        moved = true;
    }
    // Only data that really moved renews the idle time, not a mere call.
    if (moved)
        stamp();
}

void GateConnection::finishAnswer()
{
    // The rest of what the server sent, as fast as the engine takes it; then
    // the engine's side closes too.
    if (m_serverDone)
        pump(m_server, m_client);
    // Called again after each write until nothing is left. The client's disconnected signal then
    // leads to end().
    if ((!m_serverDone || m_server->bytesAvailable() == 0) && m_client->bytesToWrite() == 0)
        m_client->disconnectFromHost();
}

void GateConnection::unreachable(const QString &why)
{
    // No answer at all: the engine then reports the host unreachable, as it
    // would without a proxy, rather than showing a page of the gate's.
    qCDebug(lcHost).noquote() << "a preview's connection to" << m_name << "ends:" << why;
    end();
}

// Setting Ending first makes the client's handlers ignore further input and carry on with
// finishAnswer(). Both timers stop because the single shot at the end takes over; it is tied to
// this object, so it lapses if the connection goes sooner.
void GateConnection::refuse(int status, const QByteArray &reason, const QString &text)
{
    m_stage = Stage::Ending;
    m_deadline.stop();
    m_idle.stop();
    if (m_server) {
        m_server->disconnect(this);
        m_server->abort();
    }
    m_client->write(refusal(status, reason, text));
    finishAnswer();
    // A client that never reads its answer is not waited for.
    QTimer::singleShot(m_limits.headTime, this, &GateConnection::end);
}

class GateThread final : public QThread
{
public:
    GateThread(int listening, const GateLimits &limits)
        : m_listening(listening)
        , m_limits(limits)
    {
        setObjectName(QStringLiteral("preview gate"));
    }

protected:
    void run() override
    {
#ifdef Q_OS_LINUX
        // What previews load waits behind the builder, as their pages do
        // (the kernel gives each thread a priority of its own).
        ::setpriority(PRIO_PROCESS, id_t(::gettid()), std::min(::getpriority(PRIO_PROCESS, 0) + 5, 19));
#endif
        // Made inside run(), so that the server and its sockets belong to this thread and its
        // event loop. It is destroyed here too, once quit() ends exec(), and takes the open
        // connections with it.
        GateServer server(m_limits);
        if (!server.setSocketDescriptor(m_listening)) {
            qCWarning(lcHost) << "the preview gate could not serve:" << server.errorString();
            return;
        }
        exec();
    }

private:
    const int m_listening;
    const GateLimits m_limits;
};

void stopGate()
{
    GateState &state = gate();
    if (!state.thread)
        return;
    state.thread->quit();
    // A QThread must not be deleted while it runs, so this blocks until run() has returned.
    state.thread->wait();
    delete state.thread;
    state.thread = nullptr;
}

// The gate serves from the moment the application object exists: nothing
// the engine asks of it before then (there is no engine before then) waits.
void startWithTheApplication()
{
    PreviewGate::start();
}
// Runs whenever an application object is made; in a process that never called prepare(), start()
// returns at once.
Q_COREAPP_STARTUP_FUNCTION(startWithTheApplication)

} // namespace

namespace PreviewGate {

QByteArray prepare(const GateLimits &limits)
{
    GateState &state = gate();
    if (state.listening >= 0)
        return {};
    // Taken now, before anything runs that could take it, and served from
    // start(): the engine knows its proxy from its first request on.
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so the kernel picks a free one, and getsockname() writes it back into this
    // structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // Each call needs the one before it to succeed, and the chain stops at the first failure,
    // which ends the process. As the socket listens from here on, connections made before start()
    // wait in the kernel's queue.
    if (listening < 0 || ::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listening, SOMAXCONN) != 0
        || ::getsockname(listening, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        qFatal("quendly: the preview gate could not take a loopback port: %s", std::strerror(errno));
    }
    state.listening = listening;
    state.port = ntohs(address.sin_port);
    state.limits = limits;
    // The startup function has already run in that case and will not run again.
    if (QCoreApplication::instance())
        start();
    // Loopback goes through the proxy too ("<-loopback>" takes away the
    // engine's own exception for it). UDP is what the gate could not see:
    // QUIC, and with it WebTransport, are off, and WebRTC may use no UDP
    // but through a proxy, which this one is not for.
    return "--proxy-server=http://127.0.0.1:" + QByteArray::number(state.port)
           + " --proxy-bypass-list=<-loopback> --disable-quic --disable-blink-features=WebTransport"
             " --force-webrtc-ip-handling-policy=disable_non_proxied_udp";
}

bool prepared()
{
    return gate().listening >= 0;
}

// 0 until prepare() has run.
quint16 port()
{
    return gate().port;
}

void start()
{
    GateState &state = gate();
    // Makes repeated calls harmless and keeps stopGate from being registered again while a thread
    // exists.
    if (state.listening < 0 || state.thread)
        return;
    state.thread = new GateThread(state.listening, state.limits);
    state.thread->start();
    qAddPostRoutine(stopGate);
}

Pass allowHosts(const QStringList &hostPorts)
{
    // Entries need their port, as namedAs() writes it: "a.test:443" does not let through
    // "a.test:80".
    return holdCounts(&GateState::hosts, hostPorts);
}

Pass allowKeptPages(const QString &hostPort)
{
    return holdCounts(&GateState::keptPages, {hostPort});
}

} // namespace PreviewGate

} // namespace quendly
