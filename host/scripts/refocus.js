// Engine workaround, checked on Qt 6.4.2: the focus as a reader hears it.
// When the page takes the keyboard (Tab or Shift+Tab from the window, the
// window active again after an alert, a preview or a new store), the engine
// reports the focus on the page's control first and on the document after
// it, and a reader stops on the document. Focusing the control again, once
// the page has the keyboard, reports it last. Answers whether it did.
(function () {
    var control = document.activeElement;
    if (!control || control === document.body || control === document.documentElement || !document.hasFocus())
        return false;
    control.blur();
    control.focus();
    return document.activeElement === control;
})
