// What assistive technology needs of the builder page and the page's text
// does not say: each field named by the caption in its row, the code window
// a dialog named by its heading, whatever the page hides hidden from
// assistive technology too, and the focus taken into the code window when it
// opens and back to "Generate HTML Code" when it closes. Runs in the host's
// own world after every write and keeps this right as the page's script
// shows and hides its parts; the page's text stays as composed.
(function () {
    var form = document.querySelector("form[name=myform]");
    var codeWindow = document.getElementById("codewindow");
    var field = function (name) { return form.elements.namedItem(name); };
    var named = 0;
    var idOf = function (element) {
        if (!element.id)
            element.id = "quendly-name-" + (++named);
        return element.id;
    };

    // Rows of two cells: the caption, and the fields it names.
    Array.prototype.forEach.call(form.querySelectorAll("tr"), function (row) {
        if (row.cells.length !== 2)
            return;
        var fields = row.cells[1].querySelectorAll("input[type=text], select, textarea");
        if (!fields.length || !row.cells[0].textContent.trim())
            return;
        var caption = idOf(row.cells[0]);
        Array.prototype.forEach.call(fields, function (f) { f.setAttribute("aria-labelledby", caption); });
    });

    var heading = codeWindow.querySelector("b");
    var paragraphs = codeWindow.querySelectorAll("p");
    var code = field("GeneratedCode");
    codeWindow.setAttribute("role", "dialog");
    if (heading) {
        codeWindow.setAttribute("aria-labelledby", idOf(heading));
        code.setAttribute("aria-labelledby", idOf(heading));
    }
    if (paragraphs.length > 1)
        code.setAttribute("aria-describedby", idOf(paragraphs[1]));

    // The parts the page shows and hides by their visibility.
    var toggled = ["codewindow", "country", "amazoncountry", "uscat", "ukcat", "cacat", "aucat", "usamzcat",
                   "ukamzcat", "caamzcat", "deamzcat", "framzcat"].map(function (id) {
        return document.getElementById(id);
    }).filter(function (e) { return e; });
    var generate = field("B1");
    var follow = function (element) {
        var hidden = element.style.visibility === "hidden";
        var was = element.getAttribute("aria-hidden") === "true";
        if (hidden)
            element.setAttribute("aria-hidden", "true");
        else
            element.removeAttribute("aria-hidden");
        if (element !== codeWindow || hidden === was)
            return;
        if (!hidden)
            code.focus();
        else if (codeWindow.contains(document.activeElement) || document.activeElement === document.body)
            generate.focus();
    };
    toggled.forEach(function (element) {
        element.setAttribute("aria-hidden", element.style.visibility === "hidden" ? "true" : "false");
        if (element.getAttribute("aria-hidden") === "false")
            element.removeAttribute("aria-hidden");
        new MutationObserver(function () { follow(element); })
            .observe(element, {attributes: true, attributeFilter: ["style"]});
    });
})
