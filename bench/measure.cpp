/*
 * Sums a memory figure over a process tree from what /proc shows. treeOf lists the processes once,
 * groups them by parent and walks down from the root, then treeSumKiB reads the field for each one
 * found. Processes may end between these steps, so a file that cannot be opened adds 0 instead of
 * failing the sum.
 */
#include "measure.h"

#include <QDir>
#include <QFile>
#include <QHash>

namespace bench {
namespace {

qint64 parentOf(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // The command name is in parentheses and may hold blanks; fields follow the last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // For "12 (a b) S 7 1" the fields are S, 7 and 1, so index 1 gives the parent, 7.
    return fields.value(1).toLongLong();
}

// A "Name:   123 kB" field of a file under /proc/PID.
qint64 fieldKiB(qint64 pid, const char *file, QByteArrayView field)
{
    QFile status(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon belongs in the field: "Pss" alone would also match "Pss_Anon:".
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

qint64 treeSumKiB(qint64 rootPid, const char *file, QByteArrayView field)
{
    qint64 total = 0;
    for (const qint64 pid : treeOf(rootPid))
        total += fieldKiB(pid, file, field);
    return total;
}

} // namespace

QList<qint64> treeOf(qint64 rootPid)
{
    QHash<qint64, QList<qint64>> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // A process gone since the listing is filed under -1, out of reach of a real root.
        if (number)
            children[parentOf(entry)].append(pid);
    }
    QList<qint64> tree, pending{rootPid};
    while (!pending.isEmpty()) {
        const qint64 pid = pending.takeLast();
        tree.append(pid);
        pending += children.value(pid);
    }
    return tree;
}

qint64 treeResidentKiB(qint64 rootPid)
{
    return treeSumKiB(rootPid, "status", "VmRSS:");
}

qint64 treeProportionalKiB(qint64 rootPid)
{
    return treeSumKiB(rootPid, "smaps_rollup", "Pss:");
}

qint64 processFieldKiB(qint64 pid, const char *file, const char *field)
{
    return fieldKiB(pid, file, field);
}

} // namespace bench
