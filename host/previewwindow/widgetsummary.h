#pragma once

#include <QString>
#include <QStringList>

class QJsonObject;

namespace quendly {

// The widgets a store's preview code holds (escape tokens and all, as it
// is posted), in its order, by the names the page's widget check gives them
// ("ebay", "amazon-US" …): known from the code the program previews, not
// from what the page says of itself.
QStringList widgetsOfCode(const QString &previewCode);

// What the preview's widget check found, as the window says it.
struct WidgetSummary
{
    // One line: each widget the store holds that has an outcome, and the
    // outcome, in the store's order; empty when none has one yet.
    QString line;
    // Whether a widget the line names shows a visitor nothing.
    bool missing = false;
    // Whether every widget the store holds has an outcome.
    bool complete = false;
};

// The summary of the outcomes the page's widget check left (its JSON) for
// the widgets the store holds (`held`, from widgetsOfCode()): an outcome of
// a widget the store does not hold, or one the window cannot name, counts
// for nothing, and so does all but a widget's first. The page is a
// stranger's, so its words are not shown, only the window's own. With
// `givenUp`, a held widget with no outcome is said to have had no answer in
// time. With `plainLinks`, a widget that shows nothing says that the visitor
// sees the plain links instead.
WidgetSummary summariseWidgetStates(const QJsonObject &found, const QStringList &held, bool givenUp,
                                    bool plainLinks);

} // namespace quendly
