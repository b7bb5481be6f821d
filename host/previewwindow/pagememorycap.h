#pragma once

#include <QObject>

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

private:
    void look();

    QWebEnginePage *m_page;
    QTimer *m_looks;
    qint64 m_cappedPid = 0;
    qint64 m_mostSeen = 0;
    bool m_priorityRefused = false;
};

} // namespace quendly
