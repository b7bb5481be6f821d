/*
 * Keeps a deadline for each open connection and picks the descriptors that the caller must cut.
 * arrived() enters a connection, answered() moves its deadline on, expire() gathers the overdue
 * ones and closed() drops the entry. Nothing here locks or reads the clock: the caller passes the
 * time in and must keep calls from overlapping.
 */
#include "connectionwatch.h"

#include <algorithm>

namespace quendly {

ConnectionWatch::ConnectionWatch(std::chrono::milliseconds requestTime, unsigned cap)
    : m_requestTime(requestTime)
    , m_cap(std::max(1u, cap))
{
}

std::vector<int> ConnectionWatch::arrived(Key connection, int descriptor, Clock::time_point now)
{
    m_connections[connection] = {descriptor, now + m_requestTime};
    if (live() <= m_cap)
        return {};
    // The newcomer is passed over, so it is never cut to make room for itself. With a cap of 2 and
    // deadlines at 10 s and 12 s, a third arrival cuts the one at 10 s.
    auto oldest = m_connections.end();
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->first != connection && !it->second.cut
            && (oldest == m_connections.end() || it->second.deadline < oldest->second.deadline))
            oldest = it;
    }
    if (oldest == m_connections.end())
        return {};
    oldest->second.cut = true;
    return {oldest->second.descriptor};
}

void ConnectionWatch::answered(Key connection, Clock::time_point now)
{
    const auto found = m_connections.find(connection);
    if (found != m_connections.end() && !found->second.cut)
        found->second.deadline = now + m_requestTime;
}

void ConnectionWatch::closed(Key connection)
{
    m_connections.erase(connection);
}

std::vector<int> ConnectionWatch::expire(Clock::time_point now, Clock::time_point *next)
{
    std::vector<int> cut;
    *next = Clock::time_point::max();
    for (auto &[connection, watched] : m_connections) {
        if (watched.cut)
            continue;
        // A deadline equal to now has passed, so next is always later than now.
        if (watched.deadline <= now) {
            watched.cut = true;
            cut.push_back(watched.descriptor);
        } else {
            *next = std::min(*next, watched.deadline);
        }
    }
    return cut;
}

std::size_t ConnectionWatch::live() const
{
    return std::size_t(std::count_if(m_connections.begin(), m_connections.end(),
                                     [](const auto &entry) { return !entry.second.cut; }));
}

} // namespace quendly
