#pragma once

#include <QHostAddress>
#include <QHttpServer>
#include <QObject>

#include <optional>

namespace quendly {

// The store page that posted preview code stands for: the code with its
// escape tokens turned into characters, wrapped the way generation wraps it,
// titled "Preview". Form encoding sends line breaks as CR LF; they are read
// back as the LF the code was made with.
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

// Answers POST /preview.php, whose form field "preview" holds preview code,
// with the store page. Runs on the event loop of the thread that owns it.
class PreviewService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewService)

public:
    // Bodies past this size are refused before they are read.
    static constexpr qsizetype maxBodyBytes = 1024 * 1024;

    explicit PreviewService(QObject *parent = nullptr);
    ~PreviewService() override;

    bool listen(const ServiceAddress &where);
    quint16 port() const;

private:
    class Gate;
    Gate *m_gate;
    QHttpServer m_http;
};

// Starts a service in-process when the configured preview host is a
// loopback address. When that address is taken (another instance serves it)
// or the host is elsewhere, there is nothing to start and nothing to say.
PreviewService *startLocalPreviewService(const QString &previewHost, QObject *parent);

} // namespace quendly
