#pragma once

#include <QHostAddress>
#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace quendly {

// The store page that posted preview code stands for: the code with its
// escape tokens turned into characters, wrapped the way generation wraps it,
// titled "Preview". Form encoding sends line breaks as CR LF; they are read
// back as the LF the code was made with. The head carries a small script that
// puts a box naming the widget and its host where a widget's script cannot
// be loaded; the body is the store code and nothing else.
QByteArray previewPage(const QString &previewCode);

// An address and port to serve on, from "ADDRESS:PORT" ("127.0.0.1:8647",
// "[::1]:8647", "localhost:8647"). Host names other than localhost are not
// looked up.
struct ServiceAddress
{
    QHostAddress address;
    quint16 port = 0;

    static std::optional<ServiceAddress> parse(const QString &text);
};

// Every answer of the service carries this header, so that a program can
// tell the preview service from whatever else may hold its port.
inline constexpr char serviceHeader[] = "X-Preview-Service";
inline constexpr char serviceHeaderValue[] = "Quendly";

// What a client may ask of the service, on every request of every connection.
struct ServiceLimits
{
    // From a connection's start, or from its previous answer, until the next
    // request has been read and answered; a slow or idle client is cut off then.
    std::chrono::milliseconds requestTime{15000};
    // Open connections. At the cap, a new connection pushes out the one that
    // has waited longest, so that a real request still gets through; the cap
    // shrinks to fit the process's file-descriptor limit.
    unsigned connections = 256;
};

// Answers POST /preview.php, whose form field "preview" holds preview code,
// with the store page. The HTTP work runs on a thread of its own; nothing of
// it reaches the thread that owns the service.
class PreviewService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewService)

public:
    // Bodies past this size are refused before they are read.
    static constexpr qsizetype maxBodyBytes = 1024 * 1024;
    // A connection's memory for its request line and headers; a request
    // whose headers do not fit is refused.
    static constexpr qsizetype maxHeaderBytes = 20 * 1024;

    enum class ListenError { None, AddressInUse, NotLocalAddress, PermissionDenied, Other };

    explicit PreviewService(QObject *parent = nullptr, const ServiceLimits &limits = {});
    ~PreviewService() override;

    bool listen(const ServiceAddress &where);
    quint16 port() const;
    // Why the last listen() failed, and in words.
    ListenError listenError() const;
    QString listenErrorString() const;

private:
    class Server;
    std::unique_ptr<Server> m_server;
};

// Starts a service in-process when the configured preview host is a loopback
// address and nothing holds that address yet. Returns null when the host is
// elsewhere or the address is taken.
PreviewService *startLocalPreviewService(const QString &previewHost, QObject *parent);

} // namespace quendly
