#pragma once

#include "previewpage.h"
#include "serviceaddress.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace quendly {

// Every answer the service itself makes carries this header. (Answers that
// the HTTP library makes on its own, to requests it cannot parse, do not.)
inline constexpr char serviceHeader[] = "X-Preview-Service";
inline constexpr char serviceHeaderValue[] = "Quendly";
// A service started with a key answers only requests that carry it here.
inline constexpr char serviceKeyHeader[] = "X-Preview-Key";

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
// with the store page, in a sandbox of its own origin. Requests that a web
// browser marks as coming from a page (another site's form, or a preview
// posting to itself) are refused; with a key, so is every request that does
// not carry it. Pages kept for the program's windows and the user's own
// browser (keepPage()) are answered to a GET of their secret address. The HTTP work runs on
// threads of its own; nothing of it reaches the thread that owns the service.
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
    // The policy every served page gets: scripts, forms and popups work,
    // but the page's origin is its own, unique and opaque, so no preview
    // reaches another's storage or any cookie of the service's host. As in
    // any sandboxed frame, the engine ignores the page's alert, confirm and
    // prompt calls, which would otherwise hold up every page of the program.
    // (Previews from a service elsewhere get them as notices of their window.)
    // And the page is a public address's to the browser, although it comes
    // from this machine, so that the browser's protections of this machine
    // and the local network hold for it as for any site.
    static constexpr char pagePolicy[] = "sandbox allow-scripts allow-forms allow-popups; treat-as-public-address";
    // Kept pages are served at this path followed by 256 random bits.
    static constexpr char keptPagePrefix[] = "/kept/";
    // How long a page kept for no window lasts.
    static constexpr std::chrono::minutes keptPageLifetime{30};

    using ListenError = quendly::ListenError;

    explicit PreviewService(QObject *parent = nullptr, const ServiceLimits &limits = {},
                            const QByteArray &key = {});
    ~PreviewService() override;

    bool listen(const ServiceAddress &where);
    quint16 port() const;
    // Why the last listen() failed, and in words.
    ListenError listenError() const;
    QString listenErrorString() const;

    // Makes the page of preview code, as a post of it would be answered, and
    // keeps it under an address nobody can guess, answered only to GET
    // without a key, until forgetPage() or, given a lifetime, until that has
    // passed. Answers the address's path. Thread-safe.
    QByteArray keepPage(const QString &previewCode, std::chrono::milliseconds lifetime = {});
    void forgetPage(const QByteArray &path);

private:
    class Server;
    std::unique_ptr<Server> m_server;
};

} // namespace quendly
