// Shim text-range (host/core/workarounds.h): text ranges.
// Text areas of the page script's browser offer createTextRange(), whose
// execCommand("Copy") puts the range's text on the clipboard. Chromium has
// neither, so the page gets a small stand-in before any of its own script runs.
(function () {
    if (HTMLTextAreaElement.prototype.createTextRange)
        return;
    HTMLTextAreaElement.prototype.createTextRange = function () {
        var text = this.value;
        return {
            text: text,
            execCommand: function (command) {
                if (String(command).toLowerCase() !== "copy")
                    return false;
                var put = function (event) {
                    event.clipboardData.setData("text/plain", text);
                    event.preventDefault();
                };
                document.addEventListener("copy", put, true);
                try {
                    return document.execCommand("copy");
                } finally {
                    document.removeEventListener("copy", put, true);
                }
            }
        };
    };
})();
