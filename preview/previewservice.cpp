#include "previewservice.h"

#include "tokens.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace quendly {
namespace {

// Headers that never end are not a request.
constexpr qsizetype maxHeaderBytes = 64 * 1024;
// How long a refused request's remaining body is read and dropped, so that
// closing the connection does not reset it under the client's feet before
// the answer is read.
constexpr int drainMilliseconds = 5000;

// One field of an application/x-www-form-urlencoded body, or nothing.
std::optional<QString> formField(const QByteArray &body, QByteArrayView name)
{
    for (QByteArrayView pair : QByteArray(body).split('&')) {
        const qsizetype eq = pair.indexOf('=');
        const QByteArrayView key = eq < 0 ? pair : pair.first(eq);
        if (key != name)
            continue;
        QByteArray value = eq < 0 ? QByteArray() : pair.sliced(eq + 1).toByteArray();
        value.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
    }
    return std::nullopt;
}

QHttpServerResponse textResponse(const QByteArray &text, QHttpServerResponse::StatusCode status)
{
    return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=utf-8"), text + '\n', status);
}

} // namespace

QByteArray previewPage(const QString &previewCode)
{
    QString code = previewCode;
    code.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return (QStringLiteral("<html>\n<head>\n<title>Preview</title>\n</head>\n<body bgcolor='#FFFFFF'>\n")
            + storeCodeFromPreview(code) + QStringLiteral("\n</body>\n</html>\n"))
        .toUtf8();
}

std::optional<ServiceAddress> ServiceAddress::parse(const QString &text)
{
    const QUrl url(QStringLiteral("http://") + text, QUrl::StrictMode);
    if (!url.isValid() || url.port() <= 0 || !url.userInfo().isEmpty() || !url.path().isEmpty()
        || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const QString host = url.host();
    QHostAddress address;
    if (host == QLatin1String("localhost"))
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(host))
        return std::nullopt;
    return ServiceAddress{address, quint16(url.port())};
}

// Looks at a request's headers before the HTTP server reads it: a body that
// is too large, or of no stated length, is refused unread; headers that do
// not end close the connection. Whatever passes goes on to the server with
// every byte still unread.
class PreviewService::Gate final : public QTcpServer
{
public:
    using QTcpServer::QTcpServer;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto *watch = new QObject(socket);
        connect(socket, &QTcpSocket::readyRead, watch, [this, socket, watch] { inspect(socket, watch); });
    }

private:
    void inspect(QTcpSocket *socket, QObject *watch)
    {
        const QByteArray head = socket->peek(maxHeaderBytes + 4);
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end < 0) {
            if (head.size() > maxHeaderBytes)
                socket->abort();
            return;
        }
        qint64 length = 0;
        bool chunked = false;
        const QList<QByteArray> lines = head.first(end).split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.first(qMax<qsizetype>(colon, 0)).trimmed().toLower();
            const QByteArray value = line.sliced(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "transfer-encoding")
                chunked = !value.isEmpty() && value.toLower() != "identity";
        }
        delete watch;
        if (chunked)
            return refuse(socket, "411 Length Required", "A preview must state its length.");
        if (length > maxBodyBytes)
            return refuse(socket, "413 Content Too Large", "A preview may be at most 1 MiB.");
        addPendingConnection(socket);
        emit newConnection();
        // The bytes looked at are still waiting; let the server know.
        QMetaObject::invokeMethod(socket, [socket] { emit socket->readyRead(); }, Qt::QueuedConnection);
    }

    static void refuse(QTcpSocket *socket, const char *status, const QByteArray &reason)
    {
        const QByteArray body = reason + '\n';
        socket->write(QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain; charset=utf-8\r\n"
                      "Connection: close\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
        socket->skip(socket->bytesAvailable());
        QTimer::singleShot(drainMilliseconds, socket, [socket] { socket->abort(); });
    }
};

PreviewService::PreviewService(QObject *parent)
    : QObject(parent)
    , m_gate(new Gate(this))
{
    m_http.route(QStringLiteral("/preview.php"), QHttpServerRequest::Method::Post,
                 [](const QHttpServerRequest &request) {
                     const std::optional<QString> code = formField(request.body(), "preview");
                     if (!code)
                         return textResponse("The request has no field named preview.",
                                             QHttpServerResponse::StatusCode::BadRequest);
                     return QHttpServerResponse(QByteArrayLiteral("text/html; charset=utf-8"), previewPage(*code));
                 });
    m_http.setMissingHandler([](const QHttpServerRequest &, QHttpServerResponder &&responder) {
        textResponse("The preview service answers only at /preview.php.", QHttpServerResponse::StatusCode::NotFound)
            .write(std::move(responder));
    });
    m_http.route(QStringLiteral("/preview.php"), [](const QHttpServerRequest &) {
        QHttpServerResponse response = textResponse("Post the preview form to this address.",
                                                    QHttpServerResponse::StatusCode::MethodNotAllowed);
        response.setHeader(QByteArrayLiteral("Allow"), QByteArrayLiteral("POST"));
        return response;
    });
}

PreviewService::~PreviewService() = default;

bool PreviewService::listen(const ServiceAddress &where)
{
    if (!m_gate->listen(where.address, where.port))
        return false;
    m_http.bind(m_gate);
    return true;
}

quint16 PreviewService::port() const
{
    return m_gate->serverPort();
}

PreviewService *startLocalPreviewService(const QString &previewHost, QObject *parent)
{
    const std::optional<ServiceAddress> where = ServiceAddress::parse(previewHost);
    if (!where || !where->address.isLoopback())
        return nullptr;
    auto *service = new PreviewService(parent);
    if (!service->listen(*where)) {
        delete service;
        return nullptr;
    }
    return service;
}

} // namespace quendly
