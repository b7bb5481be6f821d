/*
 * Runs a small scripted HTTP/1.1 server inside the test's own thread, plain or over TLS, and keeps
 * what it reads. A new connection gets a buffer of its own; once a head and its body have arrived
 * whole, the request is logged, handed to the script, and the script's reply is written back. All
 * of this happens in signal handlers, so nothing is read or answered unless the event loop runs.
 * The log and the script live in the private part, which the handlers and the public getters
 * share. The TLS variant takes a certificate made here by running the openssl command.
 */
#include "standin.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTest>

namespace {

// Sent by awaitEarlierRequests() and recognised by serve() as the start of a head, so both sides
// must use this one constant.
const QByteArray markerLine = "GET /quendly-test-marker HTTP/1.1";

// A status not listed still gets a valid status line; clients go by the number, not by these
// words.
QByteArray reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Answer";
    }
}

} // namespace

ThrowAwayCertificate ThrowAwayCertificate::make(const QString &folder, const QString &name)
{
    ThrowAwayCertificate made;
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return made;
    const QString keyFile = QDir(folder).filePath(name + QLatin1String(".key"));
    const QString certificateFile = QDir(folder).filePath(name + QLatin1String(".pem"));
    QProcess openSsl;
    // -nodes leaves the key file unencrypted, so that QSslKey can read it below without a
    // passphrase.
    openSsl.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                            QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=") + name,
                            QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), certificateFile});
    // waitForFinished() is false both when the process did not start and when it ran longer than
    // 60 seconds.
    if (!openSsl.waitForFinished(60000) || openSsl.exitCode() != 0)
        return made;
    QFile certificate(certificateFile), key(keyFile);
    if (!certificate.open(QIODevice::ReadOnly) || !key.open(QIODevice::ReadOnly))
        return made;
    made.certificate = QSslCertificate(&certificate);
    made.key = QSslKey(&key, QSsl::Rsa);
    return made;
}

QByteArray ThrowAwayCertificate::publicKeyHash() const
{
    // The public key in DER is its SubjectPublicKeyInfo.
    return QCryptographicHash::hash(certificate.publicKey().toDer(), QCryptographicHash::Sha256).toBase64();
}

QByteArray StandIn::Request::header(const QByteArray &name) const
{
    // The colon keeps a name from matching a longer one: "content:" does not match
    // "Content-Length: 5". With duplicates the first line wins, and trimmed() also drops the CR
    // that splitting at LF leaves behind.
    const QByteArray wanted = name.toLower() + ':';
    for (const QByteArray &line : head.split('\n')) {
        if (line.toLower().startsWith(wanted))
            return line.mid(wanted.size()).trimmed();
    }
    return {};
}

struct StandIn::Private
{
    Script script;
    QSslServer tlsServer;
    QTcpServer plainServer;
    // Points at whichever of the two servers above is in use; the other never listens.
    QTcpServer *server = nullptr;
    // Markers are logged here as well, since awaitEarlierRequests() looks for its own in this
    // list; requests() filters them out.
    QList<Request> requests;
    // Grows only when a request is complete, so a half-sent one does not show here.
    QByteArray received;

    void serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // One buffer for each connection, held by the handler below and freed with it. A request
        // may arrive in several pieces, and what has come so far must survive between calls.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            const QByteArray arrived = socket->readAll();
            buffer->append(arrived);
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            Request request;
            request.head = buffer->left(headEnd);
            // "GET /a HTTP/1.1" gives "GET" and "/a"; value() yields an empty string where a part
            // is absent.
            const QList<QByteArray> line = request.head.left(request.head.indexOf('\r')).split(' ');
            request.method = line.value(0);
            request.path = line.value(1);
            // Without the header this is 0 and the request ends with its head.
            const qsizetype length = request.header("Content-Length").toLongLong();
            // The 4 is the blank line's CR LF CR LF: a head of 100 bytes with "Content-Length: 5"
            // needs 109. Nothing has been consumed yet, so the next piece parses the request again
            // from the start.
            if (buffer->size() < headEnd + 4 + length)
                return;
            request.body = buffer->mid(headEnd + 4, length);
            // Emptying the buffer lets a connection kept open by a raw reply start its next
            // request afresh. Bytes beyond the body go along into the received log.
            const QByteArray whole = std::exchange(*buffer, {});
            // Handled before the script and the received log, so that a marker leaves no trace in
            // either.
            if (request.head.startsWith(markerLine)) {
                requests.append(request);
                socket->disconnectFromHost();
                return;
            }
            received += whole;
            requests.append(request);
            const Reply reply = script(request);
            // A raw reply wins over the status, even over status 0.
            if (!reply.raw.isEmpty()) {
                socket->write(reply.raw);
                return;
            }
            if (reply.status == 0) {
                socket->abort();
                return;
            }
            // A HEAD request is told the body's length but gets no body, as HTTP wants.
            socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status)
                          + "\r\nContent-Type: " + reply.type + "\r\nConnection: close\r\n" + reply.headers
                          + "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n"
                          + (request.method == "HEAD" ? QByteArray() : reply.body));
            // Closes only after the pending answer has been written, whereas abort() above drops
            // the connection at once.
            socket->disconnectFromHost();
        });
    }
};

StandIn::StandIn(Script script, const Options &options)
    : d(std::make_unique<Private>())
{
    d->script = std::move(script);
    if (options.tls) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(options.tls->certificate);
        tls.setPrivateKey(options.tls->key);
        // The configuration keeps its own copies of certificate and key, so options.tls need only
        // live as long as this constructor.
        d->tlsServer.setSslConfiguration(tls);
        d->server = &d->tlsServer;
    } else {
        d->server = &d->plainServer;
    }
    if (!d->server->listen(options.address, options.port))
        qFatal("a stand-in cannot listen: %s", qPrintable(d->server->errorString()));
    QObject::connect(d->server, &QTcpServer::pendingConnectionAvailable, d->server, [this] {
        while (QTcpSocket *socket = d->server->nextPendingConnection())
            d->serve(socket);
    });
}

StandIn::StandIn(Script script)
    : StandIn(std::move(script), Options())
{
}

StandIn::StandIn(const QByteArray &page, const QByteArray &headers)
    : StandIn(StandIn::page(page, headers))
{
}

StandIn::~StandIn() = default;

StandIn::Script StandIn::page(const QByteArray &page, const QByteArray &headers)
{
    return [page, headers](const Request &) { return Reply{200, "text/html", page, headers, {}}; };
}

quint16 StandIn::port() const
{
    return d->server->serverPort();
}

QString StandIn::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

QList<StandIn::Request> StandIn::requests() const
{
    QList<Request> requests = d->requests;
    requests.removeIf([](const Request &request) { return request.head.startsWith(markerLine); });
    return requests;
}

QList<QByteArray> StandIn::requestLines() const
{
    QList<QByteArray> lines;
    for (const Request &request : requests())
        lines.append(request.head.left(request.head.indexOf('\r')));
    return lines;
}

QByteArray StandIn::received() const
{
    return d->received;
}

void StandIn::awaitEarlierRequests()
{
    if (d->server == &d->tlsServer)
        qFatal("awaitEarlierRequests() speaks plain HTTP only");
    // Only entries from here on count, so a marker left by an earlier call is not taken for this
    // one: with 3 entries logged, the search starts at index 3.
    const qsizetype before = d->requests.size();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port());
    // This succeeds before the server has handled the connection, because the system completes it
    // for a listening socket.
    if (!socket.waitForConnected(5000))
        qFatal("the stand-in does not take connections");
    socket.write(markerLine + "\r\nHost: 127.0.0.1\r\n\r\n");
    socket.flush();
    const auto marked = [this, before] {
        for (qsizetype i = before; i < d->requests.size(); ++i) {
            if (d->requests[i].head.startsWith(markerLine))
                return true;
        }
        return false;
    };
    // Waiting this way runs the event loop, which is what lets the server in this same thread read
    // the marker.
    if (!QTest::qWaitFor(marked, 10000))
        qFatal("the stand-in did not read a request sent to it");
}
