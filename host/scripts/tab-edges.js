// Engine workaround, checked on Qt 6.4.2: Tab out of the page.
// Tab from the page's last field, or Shift+Tab from its first, hands the
// focus back to the window; the engine does not pass that on to Qt here, so
// this script, in the host's world, keeps the key from the page and tells
// the host over the page bridge.
(function () {
    function stops() {
        return Array.prototype.filter.call(document.querySelectorAll("input, select, textarea, button, a[href]"),
            function (e) {
                if (e.disabled || e.type === "hidden" || e.tabIndex < 0 || !e.getClientRects().length
                    || e.closest("[inert]"))
                    return false;
                var style = getComputedStyle(e);
                return style.visibility === "visible" && style.display !== "none";
            });
    }
    window.addEventListener("keydown", function (event) {
        if (event.key !== "Tab" || event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented)
            return;
        var all = stops(), at = all.indexOf(document.activeElement);
        if (event.shiftKey ? at > 0 : at < all.length - 1 && (at >= 0 || all.length))
            return;
        event.preventDefault();
        quendlyHost.focusLeaving(!event.shiftKey);
    }, true);
})
