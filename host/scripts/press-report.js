// Tells the host, for each press the user makes in this frame, where the
// pressed element would take them: a link's address, or the address a
// submit button's form would be sent to, and whether it posts; and which
// press it was, by where
// on the screen the mouse was (the host has the same point from the same
// event) or that it was made with a key. Only the user's own presses count
// (a page's script cannot make a trusted one), and the word goes out on the
// console behind the host's token, which the page cannot read from this
// world and so cannot forge. Called with the token, as each document of
// every frame is created.
(function (token) {
    function destination(target) {
        var element = target && target.nodeType === 1 ? target : target && target.parentElement;
        if (!element)
            return {kind: "none"};
        var link = element.closest("a[href], area[href]");
        if (link)
            return {kind: "link", url: String(link.href)};
        var button = element.closest("button, input[type=submit], input[type=image]");
        if (button && button.form && (button.tagName !== "BUTTON" || button.type === "submit")) {
            var method = button.hasAttribute("formmethod") ? button.formMethod : button.form.method;
            return {kind: String(method).toLowerCase() === "post" ? "post-form" : "form",
                    url: String(button.hasAttribute("formaction") ? button.formAction : button.form.action)};
        }
        return {kind: "none"};
    }
    function report(event) {
        if (!event.isTrusted)
            return;
        var pressed = destination(event.target);
        // A click made with a key (Enter on a link, Space on a button)
        // has no pointer and counts no clicks.
        pressed.press = event.detail === 0 ? {key: true} : {x: event.screenX, y: event.screenY};
        console.debug(token + JSON.stringify(pressed));
    }
    window.addEventListener("click", report, true);
    window.addEventListener("auxclick", report, true);
    return true;
})
