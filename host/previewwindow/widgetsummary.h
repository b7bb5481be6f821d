#pragma once

#include <QString>

class QJsonObject;

namespace quendly {

// What the preview's widget check found, as the window says it.
struct WidgetSummary
{
    // One line: each widget the check names and its state, in the page's
    // order; empty when it names none the window knows.
    QString line;
    // Whether a widget the line names shows a visitor nothing.
    bool missing = false;
};

// The summary of the states the page's widget check left (its JSON): only
// widgets and states the window can name, at most one per widget a store can
// hold. The page is a stranger's, so its words are not shown, only the
// window's own. With `plainLinks`, a widget that shows nothing says that the
// visitor sees the plain links instead.
WidgetSummary summariseWidgetStates(const QJsonObject &found, bool plainLinks);

} // namespace quendly
