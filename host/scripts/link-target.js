// What a click at a point (or a key press on the focused element) is on: a
// frame, whose links the host cannot see, a link, or nothing. Called with the
// element found there.
(function (e) {
    if (!e)
        return "";
    if (e.tagName === "IFRAME" || e.tagName === "FRAME")
        return "frame";
    var a = e.closest("a[href], area[href]");
    return a ? "link " + a.href : "";
})
