// Tells the host each time the page's widget check leaves new states on the
// root element, on the console behind the host's token as press-report.js
// does: the window shows them as soon as they are known and never has to
// ask. Called with the token as the main frame's document is created, in
// the host's world.
(function (token) {
    var last = null;
    function report() {
        var root = document.documentElement;
        var states = root && root.getAttribute("data-widget-states");
        if (states === null || states === last)
            return;
        last = states;
        console.debug(token + JSON.stringify({kind: "widgets", states: states}));
    }
    // The root element does not exist yet: the whole document is watched,
    // for that one attribute.
    new MutationObserver(report).observe(document, {subtree: true, attributes: true,
                                                    attributeFilter: ["data-widget-states"]});
    return true;
})
