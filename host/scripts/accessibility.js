// What assistive technology needs of the builder page and the page's text
// does not say: each field named by the caption in its row (a list with its
// chosen entry), the code window a dialog named by its heading that Escape
// closes and that shuts the rest of the page out while open, whatever the
// page hides hidden from assistive technology too, and the focus taken into
// the code window when it opens and back to "Generate HTML Code" when it
// closes.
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

    // While the code window is open, it is all there is, as a modal dialog's
    // window is: the rest of the page takes neither the keyboard, nor the
    // mouse, nor a reader's attention, and has all three back when it
    // closes. The engine's own inert over all of it would do that, but the
    // engine restyles all that an inert element covers, and a list restyled
    // measures each of its entries again: on every press, more than the
    // page's own generation costs. So a cover under the window takes the
    // mouse, only the controls that show are made inert, and the rest is
    // hidden from readers, which needs no restyle at all. The cover
    // comes with the press; the rest, the lists the page shows and hides
    // included, with the keyboard's move into the window (for which the
    // engine lays the code out for its caret and hands all of it to the
    // input method), once the window has been drawn, so that none of it
    // holds up the window's first frame: about a millisecond a press, and
    // some 5 ms for a code of 20,000 characters. Until then a key pressed
    // outside is kept from the rest of the page and brings the keyboard in
    // at once.
    // What lies outside is fixed by the page's markup (its script shows and
    // hides parts, it adds none): beside the window and each of its holders.
    var parts = [], controls = [], lists = [];
    for (var inside = codeWindow; inside.parentElement && inside !== document.body; inside = inside.parentElement) {
        Array.prototype.forEach.call(inside.parentElement.children, function (e) {
            if (e !== inside && !/^(SCRIPT|STYLE)$/.test(e.tagName))
                parts.push(e);
        });
    }
    parts.forEach(function (part) {
        Array.prototype.forEach.call(part.querySelectorAll("input, select, textarea, button, a[href], [tabindex]"),
                                     function (c) {
            // The lists the page shows and hides are followed as it does;
            // what its markup hides for good takes no keyboard anyway.
            for (var up = c; up !== part.parentElement; up = up.parentElement) {
                if (toggled.indexOf(up) >= 0 || up.style.visibility === "hidden")
                    return;
            }
            controls.push(c);
        });
        Array.prototype.forEach.call(part.querySelectorAll("select"), function (l) { lists.push(l); });
    });
    // The cover stays laid out and is only visible, and so takes presses,
    // while the window is open: put in and taken out of the layout, it would
    // have the engine lay the page out again on every press.
    var cover = document.createElement("div");
    cover.setAttribute("aria-hidden", "true");
    cover.setAttribute("style", "position: fixed; left: 0; top: 0; right: 0; bottom: 0; visibility: hidden");
    // A press on it leaves the keyboard where it is.
    cover.addEventListener("mousedown", function (event) { event.preventDefault(); });
    codeWindow.parentNode.insertBefore(cover, codeWindow);

    var modalOn = false, kept = [];
    var keep = function (element, attribute, value) {
        kept.push([element, attribute, element.getAttribute(attribute)]);
        element.setAttribute(attribute, value);
    };
    // Workaround hidden-list (host/core/workarounds.h): the engine hands a
    // reader the entries of a list hidden from readers, by its own style or
    // by what holds it, unless each entry is presentational. So a list's
    // entries are presentational but while it has the keyboard, which a
    // list the page hides, or one outside the open window, never has (inert
    // on such a list keeps them away too, at the restyle above).
    if (options.hiddenList) {
        lists.forEach(function (list) {
            var entries = Array.prototype.slice.call(list.options);
            var shown = function (yes) {
                for (var i = 0; i < entries.length; i++) {
                    if (yes)
                        entries[i].removeAttribute("role");
                    else
                        entries[i].setAttribute("role", "none");
                }
            };
            shown(false);
            list.addEventListener("focus", function () { shown(true); });
            list.addEventListener("blur", function () { shown(false); });
        });
    }
    var modal = function (on) {
        kept.forEach(function (k) {
            if (k[2] === null)
                k[0].removeAttribute(k[1]);
            else
                k[0].setAttribute(k[1], k[2]);
        });
        kept = [];
        modalOn = on;
        settleDue = on;
        backDue = false;
        cover.style.visibility = on ? "visible" : "hidden";
    };
    var settleDue = false, backDue = false;
    var settle = function () {
        if (!settleDue)
            return;
        settleDue = false;
        // The controls first: the engine tells a reader of an element's
        // inert only as what holds it changes.
        toggled.forEach(follow);
        controls.forEach(function (control) { keep(control, "inert", ""); });
        parts.forEach(function (part) { keep(part, "aria-hidden", "true"); });
        // The code comes in at its start, as the window first showed it:
        // focused as it stands, it would take the caret where the page's
        // writing of it left it, at its end, and scroll there, one frame
        // after the window was drawn at its top.
        code.setSelectionRange(0, 0);
        code.focus();
    };
    var follow = function (element) {
        var hidden = element.style.visibility === "hidden";
        if (hidden)
            element.setAttribute("aria-hidden", "true");
        else
            element.removeAttribute("aria-hidden");
        // A list the page shows while the window is open is shut out too,
        // once the window has been drawn.
        if (element !== codeWindow && modalOn && !settleDue && !hidden)
            element.setAttribute("inert", "");
        else
            element.removeAttribute("inert");
    };
    // The keyboard goes back to "Generate HTML Code" once the closed window
    // has been drawn. Moved in the task that closes the window, the engine
    // restyles the page for the move there and then, between the page's
    // changes and its frame, and the next press restyles the more for it:
    // about a tenth of a millisecond a press. A key pressed before then
    // brings the keyboard back first, so that the key acts from there (the
    // engine sends the rest of a key press to where the keyboard has gone).
    var back = function () {
        if (!backDue)
            return;
        backDue = false;
        if (codeWindow.contains(document.activeElement) || document.activeElement === document.body)
            generate.focus();
    };
    document.addEventListener("keydown", function (event) {
        if (!modalOn) {
            back();
            return;
        }
        if (codeWindow.contains(event.target))
            return;
        event.preventDefault();
        event.stopPropagation();
        settle();
        code.focus();
    }, true);
    var followAll = function (records) {
        var open = codeWindow.style.visibility !== "hidden";
        if (open === modalOn) {
            // As the window stays, each part the page changed follows it.
            var changed = [];
            records.forEach(function (record) {
                if (changed.indexOf(record.target) < 0)
                    changed.push(record.target);
            });
            changed.forEach(follow);
            return;
        }
        modal(open);
        // An opening window's parts follow it once it has been drawn.
        if (open) {
            quendlyHost.afterFrame(settle);
            return;
        }
        toggled.forEach(follow);
        if (!backDue) {
            backDue = true;
            quendlyHost.afterFrame(back);
        }
    };
    toggled.forEach(follow);
    modal(codeWindow.style.visibility !== "hidden");
    // One look at all the page changed in a task, whatever the order its
    // script changed it in.
    quendlyHost.watchStyle(toggled, followAll);
})
