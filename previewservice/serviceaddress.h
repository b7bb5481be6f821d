#pragma once

#include <QHostAddress>
#include <QString>

#include <optional>

namespace quendly {

// An address and port to serve on, from "ADDRESS:PORT" ("127.0.0.1:8647",
// "[::1]:8647", "localhost:8647"). Host names other than localhost are not
// looked up. A port is required; a service that may take any free port is
// given port 0 directly.
struct ServiceAddress
{
    QHostAddress address;
    quint16 port = 0;

    static std::optional<ServiceAddress> parse(const QString &text);
};

enum class ListenError { None, AddressInUse, NotLocalAddress, PermissionDenied, Other };

// A listening TCP socket on the address, or -1 with the reason, as an error
// and in words a user can act on.
int listeningSocket(const ServiceAddress &where, ListenError *error, QString *errorString);
// The port a bound socket ended up on.
quint16 boundPort(int descriptor);

} // namespace quendly
