// What a click at a point (or, with no point, a key press on the focused
// element) is on: {kind: "frame"} for a frame, whose links the host cannot
// see, {kind: "link", href} for a link, or {kind: "none"}. Called with the
// point's x and y in the page's view, or with nulls.
(function (x, y) {
    var e = x === null ? document.activeElement : document.elementFromPoint(x, y);
    if (!e)
        return {kind: "none"};
    if (e.tagName === "IFRAME" || e.tagName === "FRAME")
        return {kind: "frame"};
    var a = e.closest("a[href], area[href]");
    return a ? {kind: "link", href: a.href} : {kind: "none"};
})
