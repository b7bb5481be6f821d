#include "pagememorycap.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWebEnginePage>

#include <sys/resource.h>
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

// Makes every thread of a process `nicer` than the program, so that a page
// that spins leaves the builder its share of the processor.
// Its threads are the kernel's tasks under its id, each with a priority of
// its own; a thread takes its maker's, but the engine starts threads as the
// page goes, so each look sees to all of them. False when one cannot be set.
bool lowerPriority(qint64 pid)
{
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, 0);
    if (errno != 0)
        return false;
    const int wanted = std::min(own + PageMemoryCap::nicer, 19);
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    bool set = true;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const id_t id = id_t(task.toInt());
        errno = 0;
        if (::getpriority(PRIO_PROCESS, id) != wanted && errno == 0 && ::setpriority(PRIO_PROCESS, id, wanted) != 0
            && errno != ESRCH)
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
