// Engine workaround, checked on Qt 6.4.2: the focus as a reader hears it.
// When the window is active again with the keyboard in the page (after an
// alert, a preview window or a new store), the engine reports only its own
// view, and a reader names no control. Focusing the control again, once the
// page has the keyboard, reports it. Answers whether it did.
(function () {
    var control = document.activeElement;
    if (!control || control === document.body || control === document.documentElement || !document.hasFocus())
        return false;
    control.blur();
    control.focus();
    return document.activeElement === control;
})
