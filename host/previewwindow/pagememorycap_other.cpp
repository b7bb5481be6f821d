#include "pagememorycap.h"

#include <QTimer>
#include <QWebEnginePage>

namespace quendly {

// Where the kernel offers no per-process data limit and no /proc, a
// preview's memory is left to the engine's own limits.
PageMemoryCap::PageMemoryCap(QWebEnginePage *page)
    : QObject(page)
    , m_page(page)
    , m_looks(nullptr)
{
}

void PageMemoryCap::look()
{
}

void PageMemoryCap::endPage()
{
}

qint64 PageMemoryCap::programMemory()
{
    return 0;
}

std::chrono::nanoseconds PageMemoryCap::threadSlice(qint64)
{
    return {};
}

} // namespace quendly
