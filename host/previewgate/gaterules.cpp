#include "gaterules.h"

#include <QUrl>

#include <cctype>

namespace quendly {
namespace {

struct Network
{
    QPair<QHostAddress, int> subnet;
    AddressKind kind;
};

const QList<Network> &networks()
{
    static const QList<Network> list = [] {
        const struct
        {
            const char *subnet;
            AddressKind kind;
        } table[] = {
            {"127.0.0.0/8", AddressKind::Loopback},       {"::1/128", AddressKind::Loopback},
            {"0.0.0.0/8", AddressKind::Unspecified},      {"::/128", AddressKind::Unspecified},
            {"10.0.0.0/8", AddressKind::Private},         {"172.16.0.0/12", AddressKind::Private},
            {"192.168.0.0/16", AddressKind::Private},     {"169.254.0.0/16", AddressKind::LinkLocal},
            {"fe80::/10", AddressKind::LinkLocal},        {"fc00::/7", AddressKind::UniqueLocal},
            {"100.64.0.0/10", AddressKind::SharedAddressSpace}, {"224.0.0.0/4", AddressKind::Multicast},
            {"ff00::/8", AddressKind::Multicast},         {"240.0.0.0/4", AddressKind::Reserved},
        };
        QList<Network> made;
        for (const auto &row : table)
            made.append({QHostAddress::parseSubnet(QLatin1String(row.subnet)), row.kind});
        return made;
    }();
    return list;
}

const QList<QByteArray> &proxyOnlyHeaders()
{
    // Hop-by-hop headers and the proxy's own: none goes on to the server.
    static const QList<QByteArray> names = {"connection", "proxy-connection", "keep-alive", "proxy-authorization",
                                            "proxy-authenticate", "te", "trailer", "upgrade"};
    return names;
}

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || QByteArrayView("!#$%&'*+-.^_`|~").contains(c)))
            return false;
    }
    return true;
}

// The header lines of a head (between its first line and its blank line),
// or nothing when one is not a header line at all.
std::optional<QList<QByteArray>> headerLines(const QByteArray &head, QByteArray *first)
{
    if (!head.endsWith("\r\n\r\n"))
        return std::nullopt;
    // Each line with its CR LF; the blank line's taken off.
    QList<QByteArray> lines = head.left(head.size() - 2).split('\n');
    lines.removeLast();
    for (QByteArray &line : lines) {
        if (!line.endsWith('\r'))
            return std::nullopt;
        line.chop(1);
    }
    *first = lines.takeFirst();
    for (const QByteArray &line : std::as_const(lines)) {
        const qsizetype colon = line.indexOf(':');
        // Folded lines and names with blanks are how requests get smuggled.
        if (colon <= 0 || !isToken(line.left(colon)))
            return std::nullopt;
    }
    return lines;
}

bool isHopByHop(const QByteArray &line)
{
    return proxyOnlyHeaders().contains(line.left(line.indexOf(':')).trimmed().toLower());
}

} // namespace

QHostAddress connectedAddress(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(v4);
    static const auto nat64 = QHostAddress::parseSubnet(QStringLiteral("64:ff9b::/96"));
    if (address.protocol() == QAbstractSocket::IPv6Protocol && address.isInSubnet(nat64)) {
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        return QHostAddress(quint32(bytes[12]) << 24 | quint32(bytes[13]) << 16 | quint32(bytes[14]) << 8 | bytes[15]);
    }
    QHostAddress plain = address;
    plain.setScopeId(QString());
    return plain;
}

AddressKind addressKind(const QHostAddress &given, const QList<QHostAddress> &machineAddresses)
{
    const QHostAddress address = connectedAddress(given);
    if (address.isNull())
        return AddressKind::Unspecified;
    if (address.isBroadcast())
        return AddressKind::Multicast;
    for (const Network &network : networks()) {
        if (address.isInSubnet(network.subnet))
            return network.kind;
    }
    for (const QHostAddress &own : machineAddresses) {
        if (connectedAddress(own) == address)
            return AddressKind::ThisMachine;
    }
    return AddressKind::Public;
}

QString describeAddressKind(AddressKind kind)
{
    switch (kind) {
    case AddressKind::Public:
        return QStringLiteral("a public address");
    case AddressKind::Loopback:
        return QStringLiteral("this machine's loopback");
    case AddressKind::Unspecified:
        return QStringLiteral("the unspecified address, which is this machine");
    case AddressKind::Private:
        return QStringLiteral("a private network");
    case AddressKind::LinkLocal:
        return QStringLiteral("a link-local address");
    case AddressKind::UniqueLocal:
        return QStringLiteral("a unique-local network");
    case AddressKind::SharedAddressSpace:
        return QStringLiteral("a carrier's shared address space");
    case AddressKind::Multicast:
        return QStringLiteral("a multicast or broadcast address");
    case AddressKind::Reserved:
        return QStringLiteral("a reserved address");
    case AddressKind::ThisMachine:
        return QStringLiteral("an address of this machine");
    }
    return {};
}

std::optional<ProxyRequest> readProxyRequest(const QByteArray &head, int *status)
{
    *status = 400;
    QByteArray first;
    const std::optional<QList<QByteArray>> lines = headerLines(head, &first);
    if (!lines)
        return std::nullopt;
    const QList<QByteArray> words = first.split(' ');
    if (words.size() != 3 || !isToken(words[0]) || !words[2].startsWith("HTTP/1."))
        return std::nullopt;
    ProxyRequest request;
    request.method = words[0];
    if (request.method == "CONNECT") {
        // host:port, IPv6 in brackets, and nothing else.
        const QUrl target(QStringLiteral("//") + QString::fromLatin1(words[1]));
        if (!target.isValid() || target.host().isEmpty() || target.port() <= 0 || !target.userInfo().isEmpty()
            || !target.path().isEmpty() || target.hasQuery() || target.hasFragment())
            return std::nullopt;
        request.tunnel = true;
        request.host = target.host().toLower();
        request.port = quint16(target.port());
        return request;
    }
    const QUrl target(QString::fromLatin1(words[1]), QUrl::StrictMode);
    if (!target.isValid() || target.host().isEmpty() || !target.userInfo().isEmpty())
        return std::nullopt;
    if (target.scheme() != QLatin1String("http")) {
        // The engine tunnels everything else; a plain request for another
        // scheme is not the engine's.
        *status = 501;
        return std::nullopt;
    }
    request.host = target.host().toLower();
    request.port = quint16(target.port(80));
    request.path = target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (request.path.isEmpty())
        request.path = "/";
    QByteArray forward = request.method + ' ' + request.path + ' ' + words[2] + "\r\n";
    bool hasHost = false;
    for (const QByteArray &line : *lines) {
        if (isHopByHop(line))
            continue;
        hasHost = hasHost || line.left(line.indexOf(':')).trimmed().toLower() == "host";
        forward += line + "\r\n";
    }
    if (!hasHost)
        forward += "Host: " + target.authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    request.forwardHead = forward + "Connection: close\r\n\r\n";
    return request;
}

QByteArray closingResponseHead(const QByteArray &head)
{
    QByteArray first;
    const std::optional<QList<QByteArray>> lines = headerLines(head, &first);
    if (!lines || !first.startsWith("HTTP/1."))
        return {};
    QByteArray closing = first + "\r\n";
    for (const QByteArray &line : *lines) {
        if (!isHopByHop(line))
            closing += line + "\r\n";
    }
    return closing + "Connection: close\r\nProxy-Connection: close\r\n\r\n";
}

} // namespace quendly
