// What assistive technology needs of the builder page and the page's text
// does not say: each field named by the caption in its row (a list with its
// chosen entry), the code window a dialog named by its heading that Escape
// closes and that leaves the rest of the page inert while open, whatever the
// page hides hidden from assistive technology too, and
// the focus taken into the code window when it opens and back to "Generate
// HTML Code" when it closes.
// Runs in the host's own world after every write and keeps this right as
// the page's script shows and hides its parts; the page's text stays as
// composed.
(function (options) {
    var form = document.querySelector("form[name=myform]");
    var codeWindow = document.getElementById("codewindow");
    var field = function (name) { return form.elements.namedItem(name); };
    var named = 0;
    var idOf = function (element) {
        if (!element.id)
            element.id = "quendly-name-" + (++named);
        return element.id;
    };

    // Workaround list-value (host/core/workarounds.h): the engine gives a
    // list no value that a reader reads, so its name carries its chosen
    // entry ("Type of Store: Amazon Store"), kept in step with the list.
    var nameWithChoice = function (f, caption) {
        return function () {
            var chosen = f.options[f.selectedIndex];
            f.setAttribute("aria-label", caption + (chosen ? " " + chosen.text.trim() : ""));
        };
    };
    // Rows of two cells: the caption, and the fields it names.
    Array.prototype.forEach.call(form.querySelectorAll("tr"), function (row) {
        if (row.cells.length !== 2)
            return;
        var fields = row.cells[1].querySelectorAll("input[type=text], select, textarea");
        var text = row.cells[0].textContent.replace(/\s+/g, " ").trim();
        if (!fields.length || !text)
            return;
        var caption = idOf(row.cells[0]);
        Array.prototype.forEach.call(fields, function (f) {
            if (f.tagName !== "SELECT" || !options.listValue) {
                f.setAttribute("aria-labelledby", caption);
                return;
            }
            var keep = nameWithChoice(f, text);
            keep();
            f.addEventListener("change", keep);
            // The page's own script sets lists too (a new store).
            f.addEventListener("focus", keep);
            // The engine reports no change of a closed list's entry, and a
            // reader does not speak a list's new name: the host says it.
            f.addEventListener("change", function () {
                var chosen = f.options[f.selectedIndex];
                if (chosen && document.activeElement === f)
                    quendlyHost.announce(chosen.text.trim());
            });
        });
    });

    var heading = codeWindow.querySelector("b");
    var paragraphs = codeWindow.querySelectorAll("p");
    var code = field("GeneratedCode");
    codeWindow.setAttribute("role", "dialog");
    codeWindow.setAttribute("aria-modal", "true");
    if (heading)
        codeWindow.setAttribute("aria-labelledby", idOf(heading));
    // The code is named for what it is; the instruction above it describes
    // it, and is not read a second time as the dialog's own text.
    code.setAttribute("aria-label", "Generated HTML code");
    if (paragraphs.length > 1) {
        code.setAttribute("aria-describedby", idOf(paragraphs[1]));
        paragraphs[1].setAttribute("aria-hidden", "true");
    }
    // "Copy this Code" says nothing on screen; a reader is told, each time.
    window.addEventListener("copy", function () {
        if (codeWindow.contains(document.activeElement) && codeWindow.style.visibility !== "hidden")
            quendlyHost.announce("The code was copied.");
    });
    // Escape closes the code window as its Close button does.
    codeWindow.addEventListener("keydown", function (event) {
        var close = field("CB");
        if (event.key === "Escape" && close && codeWindow.style.visibility !== "hidden") {
            event.preventDefault();
            close.click();
        }
    });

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
        if (element !== codeWindow) {
            // Workaround hidden-list (host/core/workarounds.h): inert as well
            // while hidden, as the engine hands a reader the entries of a
            // list hidden from readers. And while the code window is open, a
            // list the page shows is shut out too.
            if ((hidden && options.hiddenList) || modalOn)
                element.setAttribute("inert", "");
            else
                element.removeAttribute("inert");
            return;
        }
        if (hidden === was)
            return;
        modal(!hidden);
        if (!hidden)
            code.focus();
        else if (codeWindow.contains(document.activeElement) || document.activeElement === document.body)
            generate.focus();
    };
    // While the code window is open, it is all there is, as a modal dialog's
    // window is: the rest of the page takes neither the keyboard nor a
    // reader's attention, and has both back when it closes.
    // The engine restyles all that an inert element covers, and a list
    // restyled measures each of its entries again, hidden or not. So the
    // parts the page hides are left as they are (the keyboard cannot reach
    // them, its lists are kept from readers as they hide, and nothing
    // reaches its hidden templates); what holds one is not made inert but
    // hidden from readers, and its other parts made inert.
    var outside = [], modalOn = false;
    var mark = function (element, attribute) {
        element.setAttribute(attribute, attribute === "inert" ? "" : "true");
        outside.push([element, attribute]);
    };
    var shut = function (element, hiddenParts, holders) {
        if (/^(SCRIPT|STYLE)$/.test(element.tagName) || element.hasAttribute("inert") || hiddenParts.has(element))
            return;
        if (!holders.has(element))
            return mark(element, "inert");
        if (element.getAttribute("aria-hidden") !== "true")
            mark(element, "aria-hidden");
        Array.prototype.forEach.call(element.children, function (child) { shut(child, hiddenParts, holders); });
    };
    var modal = function (on) {
        outside.forEach(function (marked) { marked[0].removeAttribute(marked[1]); });
        outside = [];
        modalOn = on;
        if (!on)
            return;
        // Hidden by the page's own style, with nothing inside shown by its own.
        var hiddenParts = new Set(), holders = new Set();
        Array.prototype.forEach.call(document.querySelectorAll("[style*=visibility]"), function (e) {
            if (e === codeWindow || e.style.visibility !== "hidden" || e.querySelector("[style*=visibility]"))
                return;
            hiddenParts.add(e);
            for (var up = e.parentElement; up && !holders.has(up); up = up.parentElement)
                holders.add(up);
        });
        for (var inside = codeWindow; inside && inside !== document.body; inside = inside.parentElement) {
            Array.prototype.forEach.call(inside.parentElement.children, function (e) {
                if (e !== inside)
                    shut(e, hiddenParts, holders);
            });
        }
    };
    toggled.forEach(function (element) {
        if (element !== codeWindow)
            follow(element);
        else if (element.style.visibility === "hidden")
            element.setAttribute("aria-hidden", "true");
        new MutationObserver(function () { follow(element); })
            .observe(element, {attributes: true, attributeFilter: ["style"]});
    });
})
