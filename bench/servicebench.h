#pragma once

#include <QString>

namespace bench {

struct ServiceFigures
{
    // Keep-alive clients posting a store's preview code as fast as answers come.
    int clients = 0;
    double requestsPerSecond = 0;
    double medianUs = 0;
    double p99Us = 0;
    // The standalone service's peak resident memory while it answers one
    // request of the largest allowed body, above what it held before.
    double largestRequestPeakMiB = 0;
    // That request's body, which the service must hold at least once.
    double largestRequestBodyMiB = 0;
    // The longest the GUI thread went without running its event loop while
    // the in-process service took 1,000 slow connections and a 1 MiB request;
    // the worst of five rounds.
    double longestGuiStallMs = 0;
    // Its floor: the same clients and the same look at the GUI thread, with
    // the service in a process of its own.
    double longestGuiStallFloorMs = 0;
    int slowConnections = 0;
};

// `previewBinary` is the standalone service, for the memory figure.
ServiceFigures measureService(const QString &previewBinary);

} // namespace bench
