#include "openlist.h"

#include "treewalk.h"

#include <QAccessible>

namespace quendly {
namespace {

QAccessibleInterface *openList(QAccessibleInterface *node, int depth)
{
    if (!node || !node->isValid() || depth > deepestTreeWalk)
        return nullptr;
    const QAccessible::State state = node->state();
    if (node->role() == QAccessible::ComboBox) {
        // A closed list's entries are not what the user moves through.
        return state.expanded && state.focused ? node : nullptr;
    }
    if (state.invisible)
        return nullptr;
    for (int i = 0, count = node->childCount(); i < count; ++i) {
        if (QAccessibleInterface *found = openList(node->child(i), depth + 1))
            return found;
    }
    return nullptr;
}

QString markedEntry(QAccessibleInterface *node, int depth)
{
    if (!node || !node->isValid() || depth > deepestTreeWalk)
        return {};
    for (int i = 0, count = node->childCount(); i < count; ++i) {
        QAccessibleInterface *child = node->child(i);
        if (!child || !child->isValid())
            continue;
        if (child->role() == QAccessible::MenuItem || child->role() == QAccessible::ListItem) {
            if (child->state().selected)
                return child->text(QAccessible::Name);
            continue;
        }
        // The entries sit in a popup menu of the list's.
        const QString found = markedEntry(child, depth + 1);
        if (!found.isNull())
            return found;
    }
    return {};
}

} // namespace

QString openListEntry(QAccessibleInterface *root)
{
    QAccessibleInterface *list = openList(root, 0);
    return list ? markedEntry(list, 0) : QString();
}

} // namespace quendly
