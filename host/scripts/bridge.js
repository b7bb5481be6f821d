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
    // Each callback apart, so that one that throws is reported and takes
    // none of the others with it.
    var run = function (callback, argument) {
        try {
            callback(argument);
        } catch (error) {
            setTimeout(function () { throw error; }, 0);
        }
    };
    // Not a message: runs `then` once the page has drawn its next frame, so
    // that what the user waits to see goes first, or, in a page that is
    // hidden and draws none, after a moment. All that is put off until one
    // frame shares one wait, in the order it was put off: a press that opens
    // the code window puts off the work of several parts. A shown page waits
    // for its frame alone: a second timer, set in every press, only made the
    // press dearer.
    var waiting = null;
    var afterFrame = function (then) {
        if (waiting) {
            waiting.push(then);
            return;
        }
        var these = waiting = [then];
        var once = function () {
            if (waiting !== these)
                return;
            waiting = null;
            for (var i = 0; i < these.length; i++)
                run(these[i]);
        };
        requestAnimationFrame(function () { setTimeout(once, 0); });
        if (document.hidden)
            setTimeout(once, 100);
    };
    // One watch over the styles the page's script sets, for every part that
    // follows them: `then` gets the records of a task that are about
    // `elements`, after the parts that asked before it. A page's press
    // restyles a dozen parts at once; one delivery a task, not one a part.
    // `watchNow` delivers at once what the watch holds, for a part that
    // must know before the task ends.
    var watchers = [];
    var deliver = function (records) {
        for (var i = 0; i < watchers.length; i++) {
            var watcher = watchers[i], mine = [];
            for (var j = 0; j < records.length; j++) {
                if (watcher.elements.indexOf(records[j].target) >= 0)
                    mine.push(records[j]);
            }
            if (mine.length)
                run(watcher.then, mine);
        }
    };
    var watch = new MutationObserver(deliver);
    var watchStyle = function (elements, then) {
        watchers.push({elements: elements, then: then});
        elements.forEach(function (element) {
            watch.observe(element, {attributes: true, attributeFilter: ["style"]});
        });
    };
    var watchNow = function () {
        var records = watch.takeRecords();
        if (records.length)
            deliver(records);
    };
    window.quendlyHost = {
        afterFrame: afterFrame,
        watchStyle: watchStyle,
        watchNow: watchNow,
        idsUsed: method("idsUsed"),
        previewSubmitted: method("previewSubmitted"),
        announce: method("announce"),
        saveRequested: method("saveRequested"),
        storeOptionsChanged: method("storeOptionsChanged")
    };
})
