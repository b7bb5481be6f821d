#include "previewservice.h"

#include "connectionwatch.h"
#include "httplibrary.h"
#include "previewlog.h"
#include "randomsecret.h"

#include <QCryptographicHash>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace quendly {
namespace {

// After the service has closed a connection, what the client still sends is
// read and thrown away for up to this long and this much, so that the
// kernel does not reset the connection and take back the answer the client
// has not read yet.
constexpr std::chrono::milliseconds drainTime{5000};
constexpr qsizetype drainBytes = 4 * PreviewService::maxBodyBytes;

// The library's functions, for code that runs only once a service has
// started, and so once the library has been loaded.
const MicroHttpd &mhd()
{
    return *microHttpd(nullptr);
}

bool allDigits(const char *text)
{
    if (!*text)
        return false;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

// How a request says its body is framed, from every header line of it, not
// only the first of a kind; and whether a browser says a page sent it.
struct RequestHeaders
{
    int lengthHeaders = 0;
    bool lengthsAgree = true;
    bool lengthValid = true;
    unsigned long long length = 0;
    bool transferEncoding = false;
    // Sec-Fetch-Site: "none" for a navigation of the browser's own (the
    // program's post says so, with Origin "null"), a site's relation otherwise.
    int fetchSites = 0;
    bool fetchSiteNone = false;
    int origins = 0;
    bool originNull = false;
    int keys = 0;
    bool keyMatches = false;
    const QByteArray *expectedKey = nullptr;
};

// Whether a web page made the request: a browser marks every request a page
// makes with the page's site relation, and its origin. The program's own post
// is a navigation of its browser's own: "none", with no origin or "null".
// Without fetch metadata an opaque "null" origin cannot be told from a
// sandboxed page's, so it counts as a page.
bool fromAPage(const RequestHeaders &headers)
{
    if (headers.fetchSites > 1 || headers.origins > 1)
        return true;
    if (headers.fetchSites == 1 && !headers.fetchSiteNone)
        return true;
    return headers.origins == 1 && (!headers.originNull || headers.fetchSites == 0);
}

// Compares without stopping at the first difference, so that the time taken
// tells nothing of the key.
bool sameKey(const char *given, const QByteArray &expected)
{
    const size_t length = strlen(given);
    unsigned char difference = length == size_t(expected.size()) ? 0 : 1;
    for (size_t i = 0; i < size_t(expected.size()); ++i)
        difference |= (i < length ? given[i] : 0) ^ expected[qsizetype(i)];
    return difference == 0;
}

MHD_Result collectHeaders(void *cls, MHD_ValueKind, const char *key, const char *value)
{
    auto *headers = static_cast<RequestHeaders *>(cls);
    const char *text = value ? value : "";
    if (!strcasecmp(key, MHD_HTTP_HEADER_TRANSFER_ENCODING)) {
        headers->transferEncoding = true;
    } else if (!strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
        // Digits only, and few enough that they cannot overflow.
        const bool valid = allDigits(text) && strlen(text) <= 18;
        const unsigned long long length = valid ? std::stoull(text) : 0;
        if (!valid)
            headers->lengthValid = false;
        else if (headers->lengthHeaders > 0 && length != headers->length)
            headers->lengthsAgree = false;
        headers->length = length;
        ++headers->lengthHeaders;
    } else if (!strcasecmp(key, "Sec-Fetch-Site")) {
        ++headers->fetchSites;
        headers->fetchSiteNone = !strcmp(text, "none");
    } else if (!strcasecmp(key, "Origin")) {
        ++headers->origins;
        headers->originNull = !strcmp(text, "null");
    } else if (!strcasecmp(key, serviceKeyHeader)) {
        ++headers->keys;
        headers->keyMatches = headers->expectedKey && sameKey(text, *headers->expectedKey);
    }
    return MHD_YES;
}

// Which page an answer carries, for the headers that keep it apart.
enum class Served { Text, Page };

MHD_Result answer(MHD_Connection *connection, unsigned status, const QByteArray &contentType, QByteArray body,
                  bool close = false, const char *allow = nullptr, Served served = Served::Text)
{
    // The library sends from the answer's own bytes and frees them when done.
    auto *bytes = new QByteArray(std::move(body));
    MHD_Response *response = mhd().createResponse(
        size_t(bytes->size()), bytes->data(), [](void *held) { delete static_cast<QByteArray *>(held); }, bytes);
    if (!response) {
        delete bytes;
        return MHD_NO;
    }
    mhd().addHeader(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType.constData());
    mhd().addHeader(response, serviceHeader, serviceHeaderValue);
    if (served != Served::Text) {
        mhd().addHeader(response, "Content-Security-Policy",
                                PreviewService::pagePolicy);
        // A preview is made for one look: no copy of it stays in a cache.
        mhd().addHeader(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-store");
        // The widget hosts would otherwise be told the page's address, and a
        // kept page's address is its secret.
        mhd().addHeader(response, "Referrer-Policy", "no-referrer");
    }
    if (allow)
        mhd().addHeader(response, MHD_HTTP_HEADER_ALLOW, allow);
    // A refused request's body may still be on its way; the connection cannot
    // be read as a next request after it.
    if (close)
        mhd().addHeader(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = mhd().queueResponse(connection, status, response);
    mhd().destroyResponse(response);
    return queued;
}

MHD_Result textAnswer(MHD_Connection *connection, unsigned status, const QByteArray &text, bool close = false,
                      const char *allow = nullptr)
{
    return answer(connection, status, QByteArrayLiteral("text/plain; charset=utf-8"), text + '\n', close, allow);
}

// A preview request whose body is being read.
struct Upload
{
    QByteArray body;
};

} // namespace

// The HTTP server proper: libmicrohttpd on its own polling thread, which
// parses every request of every connection strictly and within a fixed
// memory budget, and a watchdog thread that holds each connection to its
// time limit and the connection count to its cap, and drains what clients
// still send after their connection has been closed.
class PreviewService::Server
{
public:
    Server(const ServiceLimits &limits, const QByteArray &key) : m_limits(limits), m_key(key) {}

    ~Server() { stop(); }

    bool start(const ServiceAddress &where)
    {
        stop();
        QString why;
        if (!microHttpd(&why)) {
            m_error = ListenError::Other;
            m_errorString = QStringLiteral("the HTTP library could not be loaded: %1").arg(why);
            return false;
        }
        const int descriptor = listeningSocket(where, &m_error, &m_errorString);
        // The caller says why to whoever asked for the service.
        if (descriptor < 0)
            return false;

        m_cap = std::max(1u, std::min(m_limits.connections, descriptorBudget()));
        m_watch = std::make_unique<ConnectionWatch>(m_limits.requestTime, m_cap);
        const unsigned idleSeconds = unsigned((m_limits.requestTime.count() + 999) / 1000);
        m_daemon = mhd().startDaemon(
            MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr, &Server::handle, this,
            MHD_OPTION_LISTEN_SOCKET, MHD_socket(descriptor),
            MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(maxHeaderBytes),
            // Room above the cap for the moment between a connection's
            // arrival and the eviction it causes.
            MHD_OPTION_CONNECTION_LIMIT, m_cap + 16,
            MHD_OPTION_CONNECTION_TIMEOUT, idleSeconds,
            MHD_OPTION_STRICT_FOR_CLIENT, 1,
            MHD_OPTION_NOTIFY_CONNECTION, &Server::connectionEvent, this,
            MHD_OPTION_NOTIFY_COMPLETED, &Server::requestCompleted, this,
            MHD_OPTION_END);
        if (!m_daemon) {
            ::close(descriptor);
            m_error = ListenError::Other;
            m_errorString = QStringLiteral("the HTTP server did not start");
            return false;
        }
        m_port = boundPort(descriptor);
        m_stopping = false;
        m_watchdog = std::thread([this] { watch(); });
        return true;
    }

    void stop()
    {
        if (!m_daemon)
            return;
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_watchdog.join();
        mhd().stopDaemon(m_daemon);
        m_daemon = nullptr;
        for (const Draining &draining : m_draining)
            ::close(draining.descriptor);
        m_draining.clear();
        m_watch.reset();
    }

    QByteArray keep(QByteArray page, std::chrono::milliseconds lifetime)
    {
        const QByteArray path = keptPagePrefix + randomSecret();
        const Clock::time_point now = Clock::now();
        std::lock_guard lock(m_keptMutex);
        forgetExpired(now);
        m_kept[keptName(path)] = {std::move(page), lifetime.count() > 0 ? now + lifetime : Clock::time_point::max()};
        return path;
    }

    void forget(const QByteArray &path)
    {
        std::lock_guard lock(m_keptMutex);
        m_kept.erase(keptName(path));
    }

    quint16 port() const { return m_port; }
    ListenError error() const { return m_error; }
    QString errorString() const { return m_errorString; }

private:
    using Clock = ConnectionWatch::Clock;

    struct Draining
    {
        int descriptor;
        Clock::time_point until;
        qsizetype budget;
    };

    // Connections must leave descriptors for the rest of the process: in the
    // program, the browser engine shares them.
    static unsigned descriptorBudget()
    {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return 1024;
        return unsigned(std::max<rlim_t>(limit.rlim_cur / 4, 8));
    }

    static void connectionEvent(void *cls, MHD_Connection *connection, void **, MHD_ConnectionNotificationCode code)
    {
        auto *server = static_cast<Server *>(cls);
        const MHD_ConnectionInfo *info = mhd().connectionInfo(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        std::lock_guard lock(server->m_mutex);
        if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            // Called before the library closes the descriptor, so the
            // watchdog never touches one that has been reused; a copy of it
            // keeps the connection open while its remaining input drains.
            server->m_watch->closed(connection);
            if (info)
                server->drainLater(int(info->connect_fd));
            return;
        }
        if (!info)
            return;
        for (int descriptor : server->m_watch->arrived(connection, int(info->connect_fd), Clock::now()))
            cutOff(descriptor);
        server->m_wake.notify_all();
    }

    static void requestCompleted(void *cls, MHD_Connection *connection, void **context, MHD_RequestTerminationCode)
    {
        auto *server = static_cast<Server *>(cls);
        delete static_cast<Upload *>(*context);
        *context = nullptr;
        std::lock_guard lock(server->m_mutex);
        server->m_watch->answered(connection, Clock::now());
    }

    // The polling thread sees the connection end and closes it itself.
    static void cutOff(int descriptor) { ::shutdown(descriptor, SHUT_RDWR); }

    // Under m_mutex.
    void drainLater(int descriptor)
    {
        if (m_draining.size() >= m_cap)
            return;
        const int copy = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return;
        m_draining.push_back({copy, Clock::now() + drainTime, drainBytes});
        m_wake.notify_all();
    }

    // Under m_mutex. Reads what has come in on each closed connection; one
    // whose client has finished, or that has had its time or its bytes, is
    // closed for good.
    void drain(Clock::time_point now)
    {
        char sink[16384];
        auto done = [&](Draining &draining) {
            for (;;) {
                const ssize_t got = ::recv(draining.descriptor, sink, sizeof sink, MSG_DONTWAIT);
                if (got > 0) {
                    draining.budget -= got;
                    if (draining.budget <= 0)
                        return true;
                    continue;
                }
                if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
                    return now >= draining.until;
                return true;
            }
        };
        const auto end = std::remove_if(m_draining.begin(), m_draining.end(), [&](Draining &draining) {
            if (!done(draining))
                return false;
            ::close(draining.descriptor);
            return true;
        });
        m_draining.erase(end, m_draining.end());
    }

    void watch()
    {
        // How often closed connections are read while any drain.
        constexpr std::chrono::milliseconds drainStep{20};
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next;
            for (int descriptor : m_watch->expire(now, &next))
                cutOff(descriptor);
            drain(now);
            if (!m_draining.empty())
                next = std::min(next, now + drainStep);
            if (next == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, next);
        }
    }

    struct Kept
    {
        QByteArray page;
        Clock::time_point until;
    };

    // Kept pages are looked up by a digest of their address, so that how
    // long a lookup takes tells nothing of the addresses kept.
    static QByteArray keptName(const QByteArray &path)
    {
        return QCryptographicHash::hash(path, QCryptographicHash::Sha256);
    }

    // Under m_keptMutex.
    void forgetExpired(Clock::time_point now)
    {
        for (auto kept = m_kept.begin(); kept != m_kept.end();)
            kept = kept->second.until <= now ? m_kept.erase(kept) : std::next(kept);
    }

    MHD_Result answerKept(MHD_Connection *connection, const char *url, const char *method)
    {
        if (strcmp(method, MHD_HTTP_METHOD_GET) != 0)
            return textAnswer(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "A kept preview can only be fetched.", true,
                              MHD_HTTP_METHOD_GET);
        QByteArray page;
        {
            std::lock_guard lock(m_keptMutex);
            forgetExpired(Clock::now());
            const auto kept = m_kept.find(keptName(url));
            if (kept != m_kept.end())
                page = kept->second.page;
        }
        if (page.isNull())
            return answer(connection, MHD_HTTP_NOT_FOUND, QByteArrayLiteral("text/html; charset=utf-8"),
                          QByteArrayLiteral("<!DOCTYPE html><title>Preview gone</title><p>This preview is no longer "
                                            "kept: press Preview in Quendly again.</p>"));
        return answer(connection, MHD_HTTP_OK, QByteArrayLiteral("text/html; charset=utf-8"), std::move(page), false,
                      nullptr, Served::Page);
    }

    static MHD_Result handle(void *cls, MHD_Connection *connection, const char *url, const char *method,
                             const char *, const char *uploadData, size_t *uploadDataSize, void **context)
    {
        auto *server = static_cast<Server *>(cls);
        auto *upload = static_cast<Upload *>(*context);
        if (upload) {
            if (*uploadDataSize) {
                // The stated length was checked; a body cannot outgrow it.
                upload->body.append(uploadData, qsizetype(*uploadDataSize));
                *uploadDataSize = 0;
                return MHD_YES;
            }
            std::optional<QByteArray> page = previewPageOfFormBody(std::move(upload->body));
            if (!page)
                return textAnswer(connection, MHD_HTTP_BAD_REQUEST, "The request has no field named preview.");
            return answer(connection, MHD_HTTP_OK, QByteArrayLiteral("text/html; charset=utf-8"), std::move(*page),
                          false, nullptr, Served::Page);
        }

        // The request's headers are in; its body, if any, is not read yet.
        if (strncmp(url, keptPagePrefix, sizeof keptPagePrefix - 1) == 0)
            return server->answerKept(connection, url, method);
        if (strcmp(url, "/preview.php") != 0)
            return textAnswer(connection, MHD_HTTP_NOT_FOUND, "The preview service answers only at /preview.php.",
                              true);
        if (strcmp(method, MHD_HTTP_METHOD_POST) != 0)
            return textAnswer(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Post the preview form to this address.", true,
                              MHD_HTTP_METHOD_POST);
        RequestHeaders headers;
        if (!server->m_key.isEmpty())
            headers.expectedKey = &server->m_key;
        mhd().connectionValues(connection, MHD_HEADER_KIND, &collectHeaders, &headers);
        // A web page cannot leave these headers out of what it posts, and a
        // page has no business having a preview made: it would have its own
        // script served from this address.
        if (fromAPage(headers)) {
            qCInfo(lcPreview) << "refused a preview posted by a web page";
            return textAnswer(connection, MHD_HTTP_FORBIDDEN,
                              "Refused: a web page posted this request. Previews are made only for the program.",
                              true);
        }
        if (headers.expectedKey && (headers.keys != 1 || !headers.keyMatches)) {
            qCInfo(lcPreview) << "refused a preview without the service's key";
            return textAnswer(connection, MHD_HTTP_FORBIDDEN,
                              "Refused: this preview service serves only the program that started it.", true);
        }
        if (headers.transferEncoding && headers.lengthHeaders > 0)
            return textAnswer(connection, MHD_HTTP_BAD_REQUEST,
                              "A request may not have both a length and a transfer encoding.", true);
        if (headers.transferEncoding || headers.lengthHeaders == 0)
            return textAnswer(connection, MHD_HTTP_LENGTH_REQUIRED, "A preview must state its length.", true);
        if (!headers.lengthValid || !headers.lengthsAgree)
            return textAnswer(connection, MHD_HTTP_BAD_REQUEST, "The request's length is not a single number.", true);
        if (headers.length > maxBodyBytes)
            return textAnswer(connection, MHD_HTTP_CONTENT_TOO_LARGE,
                              "A preview may be at most " + QByteArray::number(maxBodyBytes / (1024 * 1024))
                                  + " MiB.",
                              true);
        upload = new Upload;
        upload->body.reserve(qsizetype(headers.length));
        *context = upload;
        return MHD_YES;
    }

    const ServiceLimits m_limits;
    const QByteArray m_key;
    unsigned m_cap = 0;
    MHD_Daemon *m_daemon = nullptr;
    quint16 m_port = 0;
    ListenError m_error = ListenError::None;
    QString m_errorString;

    std::mutex m_keptMutex;
    std::map<QByteArray, Kept> m_kept;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::unique_ptr<ConnectionWatch> m_watch;
    std::vector<Draining> m_draining;
    bool m_stopping = false;
    std::thread m_watchdog;
};

PreviewService::PreviewService(QObject *parent, const ServiceLimits &limits, const QByteArray &key)
    : QObject(parent)
    , m_server(std::make_unique<Server>(limits, key))
{
}

PreviewService::~PreviewService() = default;

bool PreviewService::listen(const ServiceAddress &where)
{
    return m_server->start(where);
}

quint16 PreviewService::port() const
{
    return m_server->port();
}

PreviewService::ListenError PreviewService::listenError() const
{
    return m_server->error();
}

QString PreviewService::listenErrorString() const
{
    return m_server->errorString();
}

QByteArray PreviewService::keepPage(const QString &previewCode, std::chrono::milliseconds lifetime)
{
    return m_server->keep(previewPage(previewCode), lifetime);
}

void PreviewService::forgetPage(const QByteArray &path)
{
    m_server->forget(path);
}

} // namespace quendly
