#include "previewservice.h"

#include "tokens.h"

#include <QUrl>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace quendly {
namespace {

// Put in the served page's head. A widget whose script cannot be fetched
// (no connection, the widget's host gone) would leave a blank page with no
// word why; this shows, in the widget's place, a box that names the widget
// and the host it could not reach.
const char unreachableWidgetScript[] = R"JS(<script>
(function () {
  var shown = {};
  function widgetName(src) {
    if (/\/AmazonWidgets\.js/.test(src)) return "The Amazon search widget";
    if (/ebay_activeContent|\/cb\?/.test(src)) return "The eBay listing widget";
    return "A widget";
  }
  window.addEventListener("error", function (event) {
    var script = event.target;
    if (!script || script.tagName !== "SCRIPT" || !script.src || !script.parentNode) return;
    var host = script.src.replace(/^[a-z]+:\/\/([^\/?#]*).*$/i, "$1");
    var name = widgetName(script.src);
    if (shown[name + " " + host]) return;
    shown[name + " " + host] = true;
    var box = document.createElement("div");
    box.setAttribute("data-unreachable-widget", name);
    box.style.cssText = "width:510px;box-sizing:border-box;margin:8px auto;padding:16px;border:1px dashed #999;"
      + "background:#F7F7F7;color:#333;font:13px sans-serif;text-align:left";
    box.textContent = name + " cannot be shown: its script could not be loaded from " + host
      + ". Check the connection to the Internet and try the preview again.";
    script.parentNode.insertBefore(box, script);
  }, true);
})();
</script>
)JS";

// Where the value of one field of an application/x-www-form-urlencoded body
// stands, still encoded, or nothing.
std::optional<std::pair<qsizetype, qsizetype>> formField(QByteArrayView body, QByteArrayView name)
{
    qsizetype from = 0;
    while (from <= body.size()) {
        qsizetype to = body.indexOf('&', from);
        if (to < 0)
            to = body.size();
        const QByteArrayView pair = body.sliced(from, to - from);
        const qsizetype eq = pair.indexOf('=');
        if ((eq < 0 ? pair : pair.first(eq)) == name)
            return eq < 0 ? std::pair(to, qsizetype(0)) : std::pair(from + eq + 1, to - from - eq - 1);
        from = to + 1;
    }
    return std::nullopt;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Decodes a form value in place ("+" is a blank, "%XX" a byte; a "%" that
// starts no escape stands for itself) and reads its CR LF line ends as LF.
// Both only shrink the text. Returns the decoded length.
qsizetype decodeFormValueInPlace(char *text, qsizetype length)
{
    qsizetype out = 0;
    for (qsizetype in = 0; in < length; ++in) {
        char c = text[in];
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && in + 2 < length && hexDigit(text[in + 1]) >= 0
                   && hexDigit(text[in + 2]) >= 0) {
            c = char(hexDigit(text[in + 1]) * 16 + hexDigit(text[in + 2]));
            in += 2;
        }
        if (c == '\n' && out > 0 && text[out - 1] == '\r')
            --out;
        text[out++] = c;
    }
    return out;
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
// only the first of a kind.
struct Framing
{
    int lengthHeaders = 0;
    bool lengthsAgree = true;
    bool lengthValid = true;
    unsigned long long length = 0;
    bool transferEncoding = false;
};

MHD_Result collectFraming(void *cls, MHD_ValueKind, const char *key, const char *value)
{
    auto *framing = static_cast<Framing *>(cls);
    if (!strcasecmp(key, MHD_HTTP_HEADER_TRANSFER_ENCODING)) {
        framing->transferEncoding = true;
    } else if (!strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
        const char *text = value ? value : "";
        // Digits only, and few enough that they cannot overflow.
        const bool valid = allDigits(text) && strlen(text) <= 18;
        const unsigned long long length = valid ? std::stoull(text) : 0;
        if (!valid)
            framing->lengthValid = false;
        else if (framing->lengthHeaders > 0 && length != framing->length)
            framing->lengthsAgree = false;
        framing->length = length;
        ++framing->lengthHeaders;
    }
    return MHD_YES;
}

MHD_Result answer(MHD_Connection *connection, unsigned status, const QByteArray &contentType,
                  QByteArray body, bool close = false, const char *allow = nullptr)
{
    // The library sends from the answer's own bytes and frees them when done.
    auto *bytes = new QByteArray(std::move(body));
    MHD_Response *response = MHD_create_response_from_buffer_with_free_callback_cls(
        size_t(bytes->size()), bytes->data(), [](void *held) { delete static_cast<QByteArray *>(held); }, bytes);
    if (!response) {
        delete bytes;
        return MHD_NO;
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType.constData());
    MHD_add_response_header(response, serviceHeader, serviceHeaderValue);
    if (allow)
        MHD_add_response_header(response, MHD_HTTP_HEADER_ALLOW, allow);
    // A refused request's body may still be on its way; the connection cannot
    // be read as a next request after it.
    if (close)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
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

namespace {

// The page for UTF-8 preview code with LF line ends, made in the code's own
// buffer and one more of the page's size.
QByteArray previewPageOf(QByteArray code)
{
    static const QByteArray head = QByteArrayLiteral("<html>\n<head>\n<title>Preview</title>\n")
                                   + unreachableWidgetScript + "</head>\n<body bgcolor='#FFFFFF'>\n";
    static const QByteArray tail = QByteArrayLiteral("\n</body>\n</html>\n");
    storeCodeFromPreviewInPlace(code);
    QByteArray page;
    page.reserve(head.size() + code.size() + tail.size());
    page.append(head).append(code).append(tail);
    return page;
}

} // namespace

QByteArray previewPage(const QString &previewCode)
{
    QString code = previewCode;
    code.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return previewPageOf(code.toUtf8());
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

// The HTTP server proper: libmicrohttpd on its own polling thread, which
// parses every request of every connection strictly and within a fixed
// memory budget, and a watchdog thread that holds each connection to its
// time limit and the connection count to its cap.
class PreviewService::Server
{
public:
    explicit Server(const ServiceLimits &limits) : m_limits(limits) {}

    ~Server() { stop(); }

    bool start(const ServiceAddress &where)
    {
        stop();
        m_error = ListenError::None;
        m_errorString.clear();
        const int descriptor = bindSocket(where);
        if (descriptor < 0)
            return false;

        m_cap = std::max(1u, std::min(m_limits.connections, descriptorBudget()));
        const unsigned idleSeconds = unsigned((m_limits.requestTime.count() + 999) / 1000);
        m_daemon = MHD_start_daemon(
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
        MHD_stop_daemon(m_daemon);
        m_daemon = nullptr;
        m_connections.clear();
    }

    quint16 port() const { return m_port; }
    ListenError error() const { return m_error; }
    QString errorString() const { return m_errorString; }

private:
    using Clock = std::chrono::steady_clock;

    struct Watched
    {
        int descriptor;
        Clock::time_point deadline;
    };

    int bindSocket(const ServiceAddress &where)
    {
        sockaddr_storage address{};
        socklen_t length = 0;
        const bool v6 = where.address.protocol() == QAbstractSocket::IPv6Protocol;
        if (v6) {
            auto *in6 = reinterpret_cast<sockaddr_in6 *>(&address);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(where.port);
            const Q_IPV6ADDR bytes = where.address.toIPv6Address();
            std::memcpy(&in6->sin6_addr, bytes.c, 16);
            length = sizeof(sockaddr_in6);
        } else {
            auto *in4 = reinterpret_cast<sockaddr_in *>(&address);
            in4->sin_family = AF_INET;
            in4->sin_port = htons(where.port);
            in4->sin_addr.s_addr = htonl(where.address.toIPv4Address());
            length = sizeof(sockaddr_in);
        }
        const int descriptor = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (descriptor < 0)
            return fail(errno);
        const int on = 1;
        // A port left in TIME_WAIT by an earlier service can be served again.
        ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (v6)
            ::setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        if (::bind(descriptor, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(descriptor, SOMAXCONN) != 0) {
            const int error = errno;
            ::close(descriptor);
            return fail(error);
        }
        return descriptor;
    }

    int fail(int error)
    {
        switch (error) {
        case EADDRINUSE:
            m_error = ListenError::AddressInUse;
            m_errorString = QStringLiteral("address in use");
            break;
        case EADDRNOTAVAIL:
            m_error = ListenError::NotLocalAddress;
            m_errorString = QStringLiteral("not an address of this machine");
            break;
        case EACCES:
        case EPERM:
            m_error = ListenError::PermissionDenied;
            m_errorString = QStringLiteral("permission denied");
            break;
        default:
            m_error = ListenError::Other;
            m_errorString = QString::fromLocal8Bit(std::strerror(error));
        }
        return -1;
    }

    static quint16 boundPort(int descriptor)
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        ::getsockname(descriptor, reinterpret_cast<sockaddr *>(&address), &length);
        if (address.ss_family == AF_INET6)
            return ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);
        return ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
    }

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
        std::lock_guard lock(server->m_mutex);
        if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            // Called before the library closes the descriptor, so the
            // watchdog never touches one that has been reused.
            server->m_connections.erase(connection);
            return;
        }
        const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (!info)
            return;
        server->m_connections[connection] = {int(info->connect_fd), Clock::now() + server->m_limits.requestTime};
        if (server->m_connections.size() > server->m_cap)
            server->evictOldest(connection);
        server->m_wake.notify_all();
    }

    static void requestCompleted(void *cls, MHD_Connection *connection, void **context, MHD_RequestTerminationCode)
    {
        auto *server = static_cast<Server *>(cls);
        delete static_cast<Upload *>(*context);
        *context = nullptr;
        std::lock_guard lock(server->m_mutex);
        const auto found = server->m_connections.find(connection);
        if (found != server->m_connections.end())
            found->second.deadline = Clock::now() + server->m_limits.requestTime;
    }

    // Under m_mutex.
    void evictOldest(MHD_Connection *newcomer)
    {
        auto oldest = m_connections.end();
        for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
            if (it->first != newcomer && it->second.deadline != Clock::time_point::max()
                && (oldest == m_connections.end() || it->second.deadline < oldest->second.deadline))
                oldest = it;
        }
        if (oldest != m_connections.end())
            cutOff(oldest->second);
    }

    // The polling thread sees the connection end and closes it itself.
    static void cutOff(Watched &watched)
    {
        ::shutdown(watched.descriptor, SHUT_RDWR);
        watched.deadline = Clock::time_point::max();
    }

    void watch()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            Clock::time_point next = Clock::time_point::max();
            const Clock::time_point now = Clock::now();
            for (auto &[connection, watched] : m_connections) {
                if (watched.deadline <= now)
                    cutOff(watched);
                else
                    next = std::min(next, watched.deadline);
            }
            if (next == Clock::time_point::max())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, next);
        }
    }

    static MHD_Result handle(void *cls, MHD_Connection *connection, const char *url, const char *method,
                             const char *, const char *uploadData, size_t *uploadDataSize, void **context)
    {
        Q_UNUSED(cls);
        auto *upload = static_cast<Upload *>(*context);
        if (upload) {
            if (*uploadDataSize) {
                // The stated length was checked; a body cannot outgrow it.
                upload->body.append(uploadData, qsizetype(*uploadDataSize));
                *uploadDataSize = 0;
                return MHD_YES;
            }
            const auto field = formField(upload->body, "preview");
            if (!field)
                return textAnswer(connection, MHD_HTTP_BAD_REQUEST, "The request has no field named preview.");
            // The body becomes the code: decoded where it stands.
            QByteArray code = std::move(upload->body);
            code.remove(0, field->first);
            code.truncate(decodeFormValueInPlace(code.data(), field->second));
            return answer(connection, MHD_HTTP_OK, QByteArrayLiteral("text/html; charset=utf-8"),
                          previewPageOf(std::move(code)));
        }

        // The request's headers are in; its body, if any, is not read yet.
        if (strcmp(url, "/preview.php") != 0)
            return textAnswer(connection, MHD_HTTP_NOT_FOUND, "The preview service answers only at /preview.php.",
                              true);
        if (strcmp(method, MHD_HTTP_METHOD_POST) != 0)
            return textAnswer(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Post the preview form to this address.", true,
                              MHD_HTTP_METHOD_POST);
        Framing framing;
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &collectFraming, &framing);
        if (framing.transferEncoding && framing.lengthHeaders > 0)
            return textAnswer(connection, MHD_HTTP_BAD_REQUEST,
                              "A request may not have both a length and a transfer encoding.", true);
        if (framing.transferEncoding || framing.lengthHeaders == 0)
            return textAnswer(connection, MHD_HTTP_LENGTH_REQUIRED, "A preview must state its length.", true);
        if (!framing.lengthValid || !framing.lengthsAgree)
            return textAnswer(connection, MHD_HTTP_BAD_REQUEST, "The request's length is not a single number.", true);
        if (framing.length > maxBodyBytes)
            return textAnswer(connection, MHD_HTTP_CONTENT_TOO_LARGE, "A preview may be at most 1 MiB.", true);
        upload = new Upload;
        upload->body.reserve(qsizetype(framing.length));
        *context = upload;
        return MHD_YES;
    }

    const ServiceLimits m_limits;
    unsigned m_cap = 0;
    MHD_Daemon *m_daemon = nullptr;
    quint16 m_port = 0;
    ListenError m_error = ListenError::None;
    QString m_errorString;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<MHD_Connection *, Watched> m_connections;
    bool m_stopping = false;
    std::thread m_watchdog;
};

PreviewService::PreviewService(QObject *parent, const ServiceLimits &limits)
    : QObject(parent)
    , m_server(std::make_unique<Server>(limits))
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
