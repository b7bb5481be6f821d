#include "enginefocusfilter.h"

#include "treewalk.h"
#include "workarounds.h"

namespace quendly {

QAccessible::UpdateHandler EngineFocusFilter::s_next = nullptr;
QAccessible::Id EngineFocusFilter::s_focus = 0;
int EngineFocusFilter::s_users = 0;

namespace {

bool insidePage(QAccessibleInterface *object)
{
    for (int depth = 0; object && depth < deepestTreeWalk; ++depth, object = object->parent()) {
        if (object->role() == QAccessible::WebDocument)
            return true;
    }
    return false;
}

// The innermost focused object under `node` that is shown.
QAccessibleInterface *innermostFocused(QAccessibleInterface *node, int depth)
{
    if (!node || !node->isValid() || depth > deepestTreeWalk || node->state().invisible)
        return nullptr;
    for (int i = 0, count = node->childCount(); i < count; ++i) {
        if (QAccessibleInterface *found = innermostFocused(node->child(i), depth + 1))
            return found;
    }
    return node->state().focused ? node : nullptr;
}

} // namespace

void EngineFocusFilter::tellFocus(QAccessibleInterface *root)
{
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface *focused = innermostFocused(root, 0)) {
        QAccessibleEvent told(focused, QAccessible::Focus);
        QAccessible::updateAccessibility(&told);
    }
}

EngineFocusFilter::EngineFocusFilter()
{
    // One handler however many filters live: a second in front of the first
    // would hand each event back to itself.
    if (s_users++ == 0)
        s_next = QAccessible::installUpdateHandler(&EngineFocusFilter::handle);
}

EngineFocusFilter::~EngineFocusFilter()
{
    if (--s_users > 0)
        return;
    QAccessible::installUpdateHandler(s_next);
    s_next = nullptr;
    s_focus = 0;
}

bool EngineFocusFilter::passes(QAccessibleEvent *event)
{
    if (!workaroundOn("focus-report"))
        return true;
    const QAccessible::Event type = event->type();
    if (type != QAccessible::Focus && type != QAccessible::TextCaretMoved
        && type != QAccessible::TextSelectionChanged)
        return true;
    QAccessibleInterface *object = event->accessibleInterface();
    if (!object || !object->isValid())
        return true;
    if (type == QAccessible::Focus) {
        if (object->role() == QAccessible::WebDocument && !object->state().focused)
            return false;
        s_focus = QAccessible::uniqueId(object);
        return true;
    }
    // The program's own widgets report their carets as they should.
    return !insidePage(object) || QAccessible::uniqueId(object) == s_focus;
}

void EngineFocusFilter::handle(QAccessibleEvent *event)
{
    if (!passes(event))
        return;
    if (s_next) {
        s_next(event);
        return;
    }
    // With no handler of its own before this one, Qt hands events to its
    // platform bridge itself: step aside for this one event. (On the way
    // round Qt would apply a table's model change to the table a second
    // time; the program shows no item views.)
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&EngineFocusFilter::handle);
}

} // namespace quendly
