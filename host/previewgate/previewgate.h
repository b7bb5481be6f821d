#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace quendly {

struct GateLimits
{
    // Open connections; at the cap, a new one pushes out the connection
    // that has waited longest for its head to be read, else is refused.
    unsigned connections = 512;
    // From a connection's start until its head has been read.
    std::chrono::milliseconds headTime{15000};
    qsizetype headBytes = 32 * 1024;
    // A response's head, read before it is handed on.
    qsizetype responseHeadBytes = 256 * 1024;
    // Looking up a name, then connecting to what it resolved to.
    std::chrono::milliseconds resolveTime{10000};
    std::chrono::milliseconds connectTime{15000};
    // With nothing sent either way; and from the connection's start, which
    // no widget's request needs to come near.
    std::chrono::milliseconds idleTime{120000};
    std::chrono::milliseconds totalTime{600000};
};

// The one way out for everything a preview's engine sends over HTTP(S) and
// WebSockets: a forward proxy (plain requests and CONNECT) on a private
// loopback port, set as the engine's proxy before the engine starts. It
// resolves each name itself, once, applying the host mapping the engine was
// given; refuses the connection (403, logged with the name the page used)
// when any address the name resolves to is not public (see AddressKind);
// and connects to exactly the address it judged, so that a name cannot be
// made to resolve elsewhere in between. Every redirect is a new request
// through it, and every response closes its connection, so each request is
// judged on its own. Hosts the program was configured with (the widget
// hosts, a preview service elsewhere) and the pages the private service
// keeps are let through wherever they are.
//
// The engine's switches are fixed once per process; so is the gate.
namespace PreviewGate {

// Takes the gate's port and returns the engine's switches that send its
// traffic through it (every address, loopback included), with QUIC and
// WebTransport off and WebRTC kept to the proxy. Call before the engine
// starts, once (later calls return nothing). The gate serves from when the
// application object is made, or at once when it exists already.
QByteArray prepare(const GateLimits &limits = {});
// Whether prepare() was called in this process.
bool prepared();
quint16 port();
// Starts serving, if prepared and not serving yet.
void start();

// While a pass is held: any request to one of these host:port pairs (as
// the page names them) is let through, to wherever the name resolves.
using Pass = std::shared_ptr<void>;
Pass allowHosts(const QStringList &hostPorts);
// GET and HEAD of the private service's kept pages at host:port.
Pass allowKeptPages(const QString &hostPort);

} // namespace PreviewGate

} // namespace quendly
