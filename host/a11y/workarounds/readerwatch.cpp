#include "readerwatch.h"

#include "enginefocusfilter.h"
#include "openlist.h"
#include "workarounds.h"

#include <QAccessible>
#include <QApplication>
#include <QChildEvent>
#include <QFocusEvent>
#include <QTimer>
#include <QWidget>

#include <chrono>

namespace quendly {
namespace {

// Long enough for the engine to have settled the page's focus.
constexpr std::chrono::milliseconds refocusDelay{150};
// When an open list's entry is looked for after a key: the engine marks it
// in its own time, mostly by the first.
constexpr std::chrono::milliseconds listLooks[] = {std::chrono::milliseconds(60), std::chrono::milliseconds(250)};

} // namespace

ReaderWatch::ReaderWatch(QWidget *view)
    : QObject(view)
    , m_view(view)
{
    // Workaround render-widget-input: the view itself sees no input; its
    // widget children, which the engine makes and remakes, do.
    if (!workaroundOn("render-widget-input"))
        return;
    view->installEventFilter(this);
    for (QWidget *child : view->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->installEventFilter(this);
}

bool ReaderWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_view) {
        if (event->type() == QEvent::ChildAdded) {
            QObject *child = static_cast<QChildEvent *>(event)->child();
            if (child->isWidgetType())
                child->installEventFilter(this);
        }
        return false;
    }
    if (!QAccessible::isActive())
        return false;
    if (event->type() == QEvent::FocusIn && workaroundOn("refocus")
        && static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason) {
        QTimer::singleShot(refocusDelay, this,
                           [this] { EngineFocusFilter::tellFocus(QAccessible::queryAccessibleInterface(m_view)); });
    }
    // A list that opens (the engine's popup window shows), and a key while
    // it is open, may put the user on another entry, which only the
    // accessibility tree shows.
    const bool opened = event->type() == QEvent::Show && watched->isWidgetType()
                        && static_cast<QWidget *>(watched)->isWindow();
    const bool moved = event->type() == QEvent::KeyRelease && QApplication::activePopupWidget();
    if ((opened || moved) && workaroundOn("open-list")) {
        for (const auto delay : listLooks)
            QTimer::singleShot(delay, this, [this] { tellOpenListEntry(); });
    }
    return false;
}

void ReaderWatch::tellOpenListEntry()
{
    QAccessibleInterface *page = QAccessible::queryAccessibleInterface(m_view);
    const QString entry = page ? openListEntry(page) : QString();
    // Each entry once as the user moves, the first where the list opened.
    if (!entry.isEmpty() && entry != m_toldEntry)
        emit announcementRequested(entry);
    m_toldEntry = entry;
}

} // namespace quendly
