#pragma once

#include <QObject>

#include <chrono>

class QTimer;
class QWebEnginePage;

namespace quendly {

// Holds a page's render process to a cap on its memory: the kernel refuses
// the process more data than the cap, however fast it asks (the engine then
// ends it), and a look every quarter second ends it should the limit not
// take. The process also runs at a lower priority than the program, so that
// a page that spins leaves the builder responsive. Whatever process the page
// has, as the engine gives it new ones. Where the platform offers neither,
// the cap does nothing (pagememorycap_*.cpp).
class PageMemoryCap final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageMemoryCap)

public:
    // The most memory a preview's page may take (its render process's data).
    static constexpr qint64 cap = qint64(1) << 30;
    // How much nicer than the program the page's process runs (the kernel's
    // nice values: 10 leaves the page about a tenth of what the builder gets
    // when both want the processor).
    static constexpr int nicer = 10;
    // The page's workers, which do nothing but run the page's script, at
    // the kernel's nicest level and the longest slice it grants. At ten
    // levels a worker that spins still takes its turn each time the builder
    // wakes, which typing does at every key. At nineteen it weighs a seventh
    // of that (a sixty-eighth of the builder); and under the kernel's
    // scheduler (EEVDF, Linux 6.12 on) a thread that wakes with a shorter
    // slice than the one running takes the processor at once, so the
    // builder's threads, at the usual slice of a few milliseconds, go
    // before a worker that spins. Unlike the kernel's idle policy, which
    // does the same, a worker keeps the share its nice level gives it on a
    // machine busy with other work. The page's own threads keep the usual
    // slice: a long one makes a thread wait for the processor in long
    // stretches once others want it, and a page loads by many short steps.
    // Older kernels ignore the slice.
    static constexpr int nicest = 19;
    static constexpr std::chrono::milliseconds slice{100};

    explicit PageMemoryCap(QWebEnginePage *page);

    // The most the page's current render process was seen to take.
    qint64 mostSeen() const { return m_mostSeen; }
    // Whether a process that ended had reached the cap, as far as was seen:
    // the kernel ends it as it asks for more, or the page's script engine
    // gives up just short of it, and the last look may be a few intervals'
    // allocations behind on a busy machine.
    bool reachedCap() const { return m_mostSeen >= cap / 2; }

    // Ends the page's render process now.
    void endPage();

    // The program's own anonymous memory (not its mapped files), which is
    // where the engine keeps what pages hand it to hold, such as Blob data;
    // 0 where it cannot be read.
    static qint64 programMemory();
    // The slice a thread of this machine has, as the kernel reports it; zero
    // where it reports none.
    static std::chrono::nanoseconds threadSlice(qint64 threadId);

private:
    void look();

    QWebEnginePage *m_page;
    QTimer *m_looks;
    qint64 m_cappedPid = 0;
    qint64 m_mostSeen = 0;
    bool m_priorityRefused = false;
};

} // namespace quendly
