#pragma once

#include <QList>
#include <QtGlobal>

#include <algorithm>

namespace bench {

// Resident memory of a process and all its descendants, in KiB: the program
// and the engine's helper processes together.
qint64 treeResidentKiB(qint64 rootPid);

template <typename T>
T percentile(QList<T> values, double fraction)
{
    if (values.isEmpty())
        return T();
    std::sort(values.begin(), values.end());
    const qsizetype at = qBound<qsizetype>(0, qsizetype(fraction * (values.size() - 1) + 0.5), values.size() - 1);
    return values[at];
}

template <typename T>
T median(const QList<T> &values)
{
    return percentile(values, 0.5);
}

} // namespace bench
