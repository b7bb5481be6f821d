// Marks a widget host whose certificate the engine refused on the page's
// root element, where the page's widget check reads it: in the page, a
// refused certificate and a host that cannot be reached look alike.
(function (host) {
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
