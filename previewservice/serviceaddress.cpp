/*
 * Turns an address typed as text into a listening TCP socket and reads back the port it got.
 * Parsing touches no network, so a malformed address is told apart from one that cannot be bound.
 * Failures of the system calls go through one helper that sorts errno into a ListenError and words
 * for the user.
 */
#include "serviceaddress.h"

#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quendly {
namespace {

// Always returns -1, so a caller can report and return in one statement. The code is passed in,
// since later calls may change errno.
int fail(int code, ListenError *error, QString *errorString)
{
    switch (code) {
    case EADDRINUSE:
        *error = ListenError::AddressInUse;
        *errorString = QStringLiteral("address in use");
        break;
    case EADDRNOTAVAIL:
        *error = ListenError::NotLocalAddress;
        *errorString = QStringLiteral("not an address of this machine");
        break;
    case EACCES:
    case EPERM:
        *error = ListenError::PermissionDenied;
        *errorString = QStringLiteral("permission denied");
        break;
    default:
        *error = ListenError::Other;
        *errorString = QString::fromLocal8Bit(std::strerror(code));
    }
    return -1;
}

} // namespace

std::optional<ServiceAddress> ServiceAddress::parse(const QString &text)
{
    const QUrl url(QStringLiteral("http://") + text, QUrl::StrictMode);
    if (!url.isValid() || url.port() <= 0 || !url.userInfo().isEmpty() || !url.path().isEmpty() || url.hasQuery()
        || url.hasFragment())
        return std::nullopt;
    const QString host = url.host();
    QHostAddress address;
    if (host == QLatin1String("localhost"))
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(host))
        return std::nullopt;
    return ServiceAddress{address, quint16(url.port())};
}

int listeningSocket(const ServiceAddress &where, ListenError *error, QString *errorString)
{
    *error = ListenError::None;
    errorString->clear();
    sockaddr_storage address{};
    socklen_t length = 0;
    const bool v6 = where.address.protocol() == QAbstractSocket::IPv6Protocol;
    if (v6) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(where.port);
        const Q_IPV6ADDR bytes = where.address.toIPv6Address();
        // These bytes are already in network order, unlike the IPv4 number below, which needs
        // htonl().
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
        return fail(errno, error, errorString);
    const int on = 1;
    // A port left in TIME_WAIT by an earlier service can be served again.
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (v6)
        ::setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (::bind(descriptor, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(descriptor, SOMAXCONN) != 0) {
        // Saved before close(), which may overwrite errno.
        const int code = errno;
        ::close(descriptor);
        return fail(code, error, errorString);
    }
    // The caller now owns the descriptor and must close it or hand it on.
    return descriptor;
}

quint16 boundPort(int descriptor)
{
    // Asks the kernel, so the answer is right even if the socket was bound to port 0. If the call
    // fails, the zeroed address yields 0.
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    ::getsockname(descriptor, reinterpret_cast<sockaddr *>(&address), &length);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<sockaddr_in6 *>(&address)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in *>(&address)->sin_port);
}

} // namespace quendly
