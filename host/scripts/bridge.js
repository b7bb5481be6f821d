// The host's end of the page bridge, in the builder page's host world:
// `quendlyHost`, whose methods are those of PageBridge. Calls made before
// the channel is up wait for it. The host puts Qt WebChannel's own
// library (QWebChannel) in scope before this function.
(function () {
    if (window.quendlyHost)
        return;
    var waiting = [], host = null;
    var method = function (name) {
        return function () {
            var args = Array.prototype.slice.call(arguments);
            if (host)
                host[name].apply(host, args);
            else
                waiting.push([name, args]);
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
