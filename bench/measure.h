#pragma once

#include <QList>
#include <QtGlobal>

#include <algorithm>

namespace bench {

// Memory of a process and all its descendants, in KiB: the program and the
// engine's helper processes together. Resident memory counts a page that
// several of them map (the engine library, above all) once in each; the
// proportional set size shares it out, so that the sum is the tree's own.
qint64 treeResidentKiB(qint64 rootPid);
// The process and all its descendants, itself first.
QList<qint64> treeOf(qint64 rootPid);
qint64 treeProportionalKiB(qint64 rootPid);
// One "Name: N kB" field of /proc/PID/FILE ("status", "smaps_rollup").
qint64 processFieldKiB(qint64 pid, const char *file, const char *field);

// The median of a list, with its least and greatest value.
struct Spread
{
    double median = 0, min = 0, max = 0;
};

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

inline Spread spread(const QList<double> &values)
{
    if (values.isEmpty())
        return {};
    return {median(values), *std::min_element(values.begin(), values.end()),
            *std::max_element(values.begin(), values.end())};
}

} // namespace bench
