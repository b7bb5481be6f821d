// The host's end of the page bridge, in the builder page's host world:
// `quendlyHost`, whose methods are those of PageBridge. Calls made before
// the channel is up wait for it. The host puts Qt WebChannel's own
// library (QWebChannel) in scope before this function.
(function () {
    if (window.quendlyHost)
        return;
    var waiting = [], host = null;
    var send = function (name, args) {
        if (host)
            host[name].apply(host, args);
        else
            waiting.push([name, args]);
    };
    // Engine workaround, checked on Qt 6.4.2: messages sent inside the page's call.
    // A message sent while the page's own script is running (a listener of
    // ours that the page's call set off, such as its form submission's) is
    // lost, even when sent from a microtask; sent from a task of this
    // world's own, it arrives.
    var method = function (name) {
        return function () {
            var args = Array.prototype.slice.call(arguments);
            setTimeout(function () { send(name, args); }, 0);
        };
    };
    window.quendlyHost = {
        focusLeaving: method("focusLeaving"),
        idsUsed: method("idsUsed"),
        previewSubmitted: method("previewSubmitted")
    };
    new QWebChannel(qt.webChannelTransport, function (channel) {
        host = channel.objects.host;
        waiting.forEach(function (call) { host[call[0]].apply(host, call[1]); });
        waiting = [];
    });
})
