// A preview's page, and every frame in it, may not write the clipboard: the
// user may have just copied the store code and would paste the page's text
// instead. Runs before the page's own script, in the page's world, so the
// page's copy and cut handlers never run and the clipboard API has no write.
(function () {
    var stop = function (event) {
        event.stopImmediatePropagation();
        event.preventDefault();
    };
    window.addEventListener("copy", stop, true);
    window.addEventListener("cut", stop, true);
    var refuse = function () { return Promise.reject(new DOMException("Writing the clipboard is not allowed here.", "NotAllowedError")); };
    if (window.Clipboard && Clipboard.prototype) {
        Object.defineProperty(Clipboard.prototype, "writeText", { value: refuse, writable: false, configurable: false });
        Object.defineProperty(Clipboard.prototype, "write", { value: refuse, writable: false, configurable: false });
    }
    var execCommand = Document.prototype.execCommand;
    Object.defineProperty(Document.prototype, "execCommand", {
        value: function (command) {
            var name = String(command).toLowerCase();
            if (name === "copy" || name === "cut")
                return false;
            return execCommand.apply(this, arguments);
        },
        writable: false,
        configurable: false
    });
})();
