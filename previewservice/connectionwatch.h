#pragma once

#include <chrono>
#include <map>
#include <vector>

namespace quendly {

// The service's book of open connections: each must have its next request
// read and answered by a deadline, and no more than `cap` may be live at
// once. It only decides; the caller cuts the descriptors it is given off.
// A connection that has been cut stays in the book until the server closes
// it, but it is no longer live: it counts towards no cap, is never cut again
// and is never re-armed by the end of the request it was in.
class ConnectionWatch
{
public:
    using Clock = std::chrono::steady_clock;
    using Key = const void *;

    ConnectionWatch(std::chrono::milliseconds requestTime, unsigned cap);

    // A new connection. Returns what to cut to make room for it: the live
    // connection that has waited longest, when the cap is exceeded.
    std::vector<int> arrived(Key connection, int descriptor, Clock::time_point now);
    // A request on the connection was answered: the next one has its time.
    void answered(Key connection, Clock::time_point now);
    // The server has closed the connection.
    void closed(Key connection);
    // Cuts every live connection past its deadline. `next` gets the earliest
    // deadline still ahead, or Clock::time_point::max().
    std::vector<int> expire(Clock::time_point now, Clock::time_point *next);

    std::size_t live() const;

private:
    struct Watched
    {
        int descriptor;
        Clock::time_point deadline;
        bool cut = false;
    };

    const std::chrono::milliseconds m_requestTime;
    const unsigned m_cap;
    std::map<Key, Watched> m_connections;
};

} // namespace quendly
