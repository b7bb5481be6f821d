#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

namespace quendly {

// What an address is to a preview: only a public one may be reached.
enum class AddressKind {
    Public,
    Loopback,
    Unspecified, // 0.0.0.0/8 and ::, which the kernel takes for this machine
    Private, // 10/8, 172.16/12, 192.168/16
    LinkLocal, // 169.254/16, fe80::/10
    UniqueLocal, // fc00::/7
    SharedAddressSpace, // 100.64/10, a carrier's NAT
    Multicast, // and broadcast
    Reserved, // 240/4 and the like, nobody's
    ThisMachine, // an address of one of its interfaces
};

// An address as the kernel connects to it: an IPv4 address written in one
// of the IPv6 forms that carry one (mapped, or the NAT64 prefix) becomes
// that IPv4 address.
QHostAddress connectedAddress(const QHostAddress &address);

AddressKind addressKind(const QHostAddress &address, const QList<QHostAddress> &machineAddresses);

// Words for a log line and a refusal: "this machine's loopback" and so on.
QString describeAddressKind(AddressKind kind);

// A request to a forward proxy: "CONNECT host:port" for a tunnel, or a
// plain request with an absolute http address.
struct ProxyRequest
{
    bool tunnel = false;
    QByteArray method;
    QString host; // lower case, without IPv6 brackets
    quint16 port = 0;
    QByteArray path; // of a plain request: path and query
    // Of a plain request: the head to send on, in origin form, without the
    // proxy's own headers, asking for the connection to close after it.
    QByteArray forwardHead;
};

// Reads a request's head, up to and including its blank line. Nothing for
// a head the gate will not take; *status is then the answer's status.
std::optional<ProxyRequest> readProxyRequest(const QByteArray &head, int *status);

// A response's head as handed back to the engine: its connection closes
// after it, so that the engine sends its next request (perhaps to another
// host) on a connection of its own, judged again.
QByteArray closingResponseHead(const QByteArray &head);

} // namespace quendly
