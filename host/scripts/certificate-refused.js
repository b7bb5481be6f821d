// Tells the window's widget check (in this, the host's world) of a widget
// host whose certificate the engine refused, and marks it on the page's
// root element for the page's own check, which draws the boxes: in a page,
// a refused certificate and a host that cannot be reached look alike.
(function (host) {
    if (window.quendlyCertificateRefused)
        window.quendlyCertificateRefused(host);
    var root = document.documentElement;
    if (!root)
        return false;
    var hosts = (root.getAttribute("data-certificate-refused") || "").split(" ").filter(Boolean);
    if (hosts.indexOf(host) < 0) {
        hosts.push(host);
        root.setAttribute("data-certificate-refused", hosts.join(" "));
    }
    return true;
})
