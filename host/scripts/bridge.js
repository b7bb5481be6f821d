// The host's end of the page bridge, in the builder page's host world:
// `quendlyHost`, whose methods call those of PageBridge. It speaks Qt
// WebChannel's message format over the transport the engine puts in this
// world: a call is an invokeMethod message (type 6) with an id of its own,
// naming the registered object and the method. The host's answers carry
// nothing the page needs.
(function () {
    if (window.quendlyHost)
        return;
    var transport = qt.webChannelTransport, sent = 0;
    transport.onmessage = function () {};
    var method = function (name) {
        return function () {
            transport.send(JSON.stringify({
                type: 6,
                id: ++sent,
                object: "host",
                method: name,
                args: Array.prototype.slice.call(arguments)
            }));
        };
    };
    // Not a message: runs `then` once the page has drawn its next frame, so
    // that what the user waits to see goes first, or after a moment where
    // the page draws none (a window that is not shown).
    var afterFrame = function (then) {
        var done = false;
        var once = function () {
            if (!done) {
                done = true;
                then();
            }
        };
        requestAnimationFrame(function () { setTimeout(once, 0); });
        setTimeout(once, 100);
    };
    window.quendlyHost = {
        afterFrame: afterFrame,
        idsUsed: method("idsUsed"),
        previewSubmitted: method("previewSubmitted"),
        announce: method("announce"),
        saveRequested: method("saveRequested"),
        storeOptionsChanged: method("storeOptionsChanged")
    };
})
