#include "pagememorycap.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

namespace quendly {
namespace {

// How often the page's memory is looked at: often enough to end a page that
// grows faster than the kernel's cap takes hold in a quarter second at most;
// reading /proc costs microseconds.
constexpr std::chrono::milliseconds lookInterval{250};

// Whether a thread of a page's process runs one of the page's workers: by
// the name the engine gives it, as the kernel keeps it (15 bytes at most).
bool runsAWorker(const QString &taskFolder)
{
    QFile name(taskFolder + QStringLiteral("/comm"));
    if (!name.open(QIODevice::ReadOnly))
        return false;
    const QByteArray comm = name.readAll();
    return comm.startsWith("DedicatedWorker") || comm.startsWith("SharedWorker") || comm.startsWith("ServiceWorker");
}

// The kernel's scheduling attributes of a thread (sched_setattr(2)), as the
// kernel lays them out; the C library offers no call for them.
struct SchedAttr
{
    quint32 size = sizeof(SchedAttr);
    quint32 policy = 0; // the normal policy
    quint64 flags = 0;
    qint32 nice = 0;
    quint32 priority = 0;
    quint64 runtime = 0; // for the normal policy: the thread's slice
    quint64 deadline = 0;
    quint64 period = 0;
};

// Makes every thread of a process `nicer` than the program, and its workers
// `nicest` with the longest `slice`, so that a page that spins leaves the
// builder its share of the processor and the builder's threads get it the
// moment they wake. Its threads are the kernel's tasks under its id, each
// with attributes of its own; a thread takes its maker's, but the engine
// starts threads as the page goes, so each look sees to all of them. False
// when one cannot be set.
bool lowerPriority(qint64 pid)
{
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, 0);
    if (errno != 0)
        return false;
    const int nicer = std::min(own + PageMemoryCap::nicer, PageMemoryCap::nicest);
    SchedAttr worker;
    worker.nice = PageMemoryCap::nicest;
    worker.runtime = quint64(std::chrono::nanoseconds(PageMemoryCap::slice).count());
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    bool set = true;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const pid_t id = pid_t(task.toInt());
        if (runsAWorker(tasks.filePath(task))) {
            // A kernel that keeps no slice of a thread's own reads back
            // none, and is told again at each look: one call a worker.
            SchedAttr seen;
            if (::syscall(SYS_sched_getattr, id, &seen, sizeof seen, 0) == 0 && seen.policy == worker.policy
                && seen.nice == worker.nice && seen.runtime == worker.runtime)
                continue;
            if (::syscall(SYS_sched_setattr, id, &worker, 0) != 0 && errno != ESRCH)
                set = false;
            continue;
        }
        errno = 0;
        if (::getpriority(PRIO_PROCESS, id_t(id)) != nicer && errno == 0
            && ::setpriority(PRIO_PROCESS, id_t(id), nicer) != 0 && errno != ESRCH)
            set = false;
    }
    return set;
}

} // namespace

PageMemoryCap::PageMemoryCap(QWebEnginePage *page)
    : QObject(page)
    , m_page(page)
    , m_looks(new QTimer(this))
{
    // The engine does not always say when a page gets a render process of
    // its own (Qt 6.4.2): each look asks which process the page has.
    m_looks->setInterval(lookInterval);
    connect(m_looks, &QTimer::timeout, this, &PageMemoryCap::look);
    m_looks->start();
}

void PageMemoryCap::endPage()
{
    if (const qint64 pid = m_page->renderProcessPid(); pid > 0)
        ::kill(pid_t(pid), SIGKILL);
}

qint64 PageMemoryCap::programMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}

std::chrono::nanoseconds PageMemoryCap::threadSlice(qint64 threadId)
{
    SchedAttr seen;
    if (::syscall(SYS_sched_getattr, pid_t(threadId), &seen, sizeof seen, 0) != 0 || seen.policy != 0)
        return {};
    return std::chrono::nanoseconds(seen.runtime);
}

void PageMemoryCap::look()
{
    const qint64 pid = m_page->renderProcessPid();
    if (pid <= 0)
        return;
    if (pid != m_cappedPid) {
        m_cappedPid = pid;
        m_mostSeen = 0;
        const rlimit limit{rlim_t(cap), rlim_t(cap)};
        if (::prlimit(pid_t(pid), RLIMIT_DATA, &limit, nullptr) != 0)
            qCWarning(lcHost) << "a preview's memory cannot be capped by the kernel:" << strerror(errno);
    }
    if (!lowerPriority(m_cappedPid) && !m_priorityRefused) {
        m_priorityRefused = true;
        qCWarning(lcHost) << "a preview's page cannot be given a lower priority:" << strerror(errno);
    }
    // The sixth field of statm, data and stack, is what the cap limits.
    QFile statm(QStringLiteral("/proc/%1/statm").arg(m_cappedPid));
    if (!statm.open(QIODevice::ReadOnly))
        return;
    // The most seen: a process that has gone, but whose end has not been
    // reported yet, reads as taking nothing.
    const qint64 pages = statm.readAll().split(' ').value(5).toLongLong();
    const qint64 taken = pages * ::sysconf(_SC_PAGESIZE);
    m_mostSeen = std::max(m_mostSeen, taken);
    if (taken > cap) {
        qCWarning(lcHost) << "a preview's page took more memory than the cap; it is ended";
        ::kill(pid_t(m_cappedPid), SIGKILL);
    }
}

} // namespace quendly
