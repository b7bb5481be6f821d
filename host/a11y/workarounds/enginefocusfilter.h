#pragma once

#include <QAccessible>

namespace quendly {

// Workaround focus-report (workarounds.h): what a reader is told when a page
// takes the keyboard (Tab into it, the window active again after an alert or
// a preview).
// - The engine reports the focus on the page's control and then on its
//   document, which at that moment says itself that it is not focused; a
//   reader stops on the document ("Quendly document web").
// - It reports a field's caret or selection before the field's focus; a
//   reader speaks the text without the field, and then, the field being its
//   focus already, says nothing of the focus ("mystore-21 selected" alone,
//   or nothing at all for an empty field).
// While one of these lives, such reports are dropped before they reach
// assistive technology; every other event passes as it came.
class EngineFocusFilter final
{
    Q_DISABLE_COPY_MOVE(EngineFocusFilter)

public:
    EngineFocusFilter();
    ~EngineFocusFilter();

    // Whether the event would reach assistive technology.
    static bool passes(QAccessibleEvent *event);
    // Reports the focus again on what has it under `root`: when a window is
    // active again with the keyboard in a page (after an alert, a preview,
    // a new store), the engine reports only its own view, and a reader
    // names no control.
    static void tellFocus(QAccessibleInterface *root);

private:
    static void handle(QAccessibleEvent *event);

    static QAccessible::UpdateHandler s_next;
    // The object of the last focus that passed.
    static QAccessible::Id s_focus;
    static int s_users;
};

} // namespace quendly
