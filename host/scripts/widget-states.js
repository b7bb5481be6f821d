// What the page's widget check has found so far: the JSON text it leaves on
// the root element, or null before it has judged any widget.
(function () {
    var root = document.documentElement;
    return root ? root.getAttribute("data-widget-states") : null;
})
