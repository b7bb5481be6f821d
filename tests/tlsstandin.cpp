/*
 * Makes a self-signed certificate with the openssl command and serves HTTP replies over TLS with
 * it on the loopback address. What make() loads from the two files goes into the server's
 * configuration, and the answer function then turns the path of a request into a reply, after
 * which the connection is closed. Connections and requests are handled by signals, so the thread
 * must run its event loop for a client to get an answer.
 */
#include "tlsstandin.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>

ThrowAwayCertificate ThrowAwayCertificate::make(const QString &folder, const QString &name)
{
    ThrowAwayCertificate made;
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return made;
    const QString keyFile = QDir(folder).filePath(name + QLatin1String(".key"));
    const QString certificateFile = QDir(folder).filePath(name + QLatin1String(".pem"));
    QProcess openSsl;
    openSsl.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                            QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=") + name,
                            QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), certificateFile});
    // waitForFinished() is also false when openssl did not start, so that case ends here too, as
    // does a run longer than 60 seconds.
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

TlsStandIn::TlsStandIn(const ThrowAwayCertificate &certificate, Answer answer, quint16 port)
    : m_answer(std::move(answer))
{
    // The configuration is complete before listen(), so the first connection already finds the
    // certificate and key.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate.certificate);
    tls.setPrivateKey(certificate.key);
    m_server.setSslConfiguration(tls);
    if (!m_server.listen(QHostAddress::LocalHost, port))
        qFatal("a TLS stand-in cannot listen");
    QObject::connect(&m_server, &QTcpServer::pendingConnectionAvailable, &m_server, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            // The socket belongs to the server, which would otherwise keep it until its own end.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                const QByteArray request = socket->readAll();
                // The path is the second word: "GET /a.js HTTP/1.1" gives "/a.js". value(1) gives
                // an empty path when there is no second word.
                const Reply reply = m_answer(request.split(' ').value(1));
                // As a blocker ends a request: no answer at all.
                if (reply.status == 0) {
                    socket->abort();
                    return;
                }
                const QByteArray reason = reply.status == 200 ? "OK" : "Not Found";
                socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason
                              + "\r\nContent-Type: " + reply.type + "\r\nConnection: close\r\nContent-Length: "
                              + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body);
                // Unlike abort() above, this lets the bytes still waiting be written before it
                // closes.
                socket->disconnectFromHost();
            });
        }
    });
}

quint16 TlsStandIn::port() const
{
    return m_server.serverPort();
}

QString TlsStandIn::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}
