// The store options and Save, where the user meets the code: in the code
// window, a "Save as web page…" button beside "Preview" and, below the
// buttons, the two options, each remembered by the host. With an option on,
// the code window's text and the preview field hold the code with the
// extras of store-extras.js, so that Copy, Preview, the browser and Save
// all carry the same code. Ctrl+S in the code window saves.
// Runs in the host's own world after every write (store-extras.js first),
// with the options {plainLinks, disclosure}; run again, it sets them anew.
// With `liveOnly`, it only sets them anew, on a page that has it already.
// Defines quendlyStoreOptions there: take() answers the code window's code,
// the store it was made from and the options it was made with, once a
// generation has shown it, whether or not the page's own script has
// finished yet; set(options) sets the options anew.
(function (options, liveOnly) {
    if (window.quendlyStoreOptions) {
        window.quendlyStoreOptions.set(options);
        return;
    }
    if (liveOnly)
        return;
    var form = document.querySelector("form[name=myform]");
    var preview = document.querySelector("form[name=previewform]").elements.namedItem("preview");
    var codeWindow = document.getElementById("codewindow");
    var field = function (name) { return form.elements.namedItem(name); };
    var code = field("GeneratedCode");
    // The category list each country reads, as the page's script has it.
    var ebayLists = {US: "uscat", UK: "ukcat", FR: "ukcat", DE: "ukcat", CA: "cacat", AU: "aucat"};
    var amazonLists = {US: "usamzcat", GB: "ukamzcat", DE: "deamzcat", FR: "framzcat", CA: "caamzcat"};
    // The store of the last generation, as the page made it; `pending` while
    // the code window shows one not taken yet.
    var store = null, pending = false;
    var current = {plainLinks: !!options.plainLinks, disclosure: !!options.disclosure};

    // The templates never change: their lines are counted once.
    var counted = {};
    function lines(name) {
        if (!(name in counted))
            counted[name] = field(name).value.split("\n").length - 1;
        return counted[name];
    }
    // What the generation that just opened the code window used and gave:
    // the fields are as it read them, as nothing runs in between.
    function taken() {
        var country = field("country").value, market = field("amazoncountry").value;
        return {
            type: field("storetype").value,
            keyword: field("primarykey").value,
            country: country,
            campaignId: field("ebaycamp").value,
            ebayCategory: ebayLists[country] ? field(ebayLists[country]).value : "",
            amazonCountry: market,
            associateId: field("amazonid").value,
            amazonCategory: amazonLists[market] ? field(amazonLists[market]).value : "",
            ebayLines: lines("EbayCode"),
            amazonLines: lines(market === "CA" ? "AmazonCode2" : "AmazonCode"),
            code: code.value,
            preview: preview.value
        };
    }
    function apply() {
        if (!store)
            return;
        var made = quendlyStoreExtras(store, current);
        if (code.value !== made.code)
            code.value = made.code;
        if (preview.value !== made.preview)
            preview.value = made.preview;
    }

    // A generation opens the code window: its code is taken as the page
    // made it, and given the extras. With no option on there are none to
    // give, and the taking waits until the window has been drawn, or until
    // the store is wanted first: while the window is open, nothing under it
    // changes.
    var takePending = function () {
        if (!pending)
            return;
        pending = false;
        store = taken();
    };
    var opened = function () {
        // A window that closes has what its generation used taken first.
        takePending();
        if (codeWindow.style.visibility !== "visible")
            return;
        if (!current.plainLinks && !current.disclosure) {
            pending = true;
            quendlyHost.afterFrame(takePending);
            return;
        }
        store = taken();
        apply();
    };
    // An edit of the code is the user's, not the generation's.
    if (code)
        code.addEventListener("beforeinput", takePending);
    quendlyHost.watchStyle([codeWindow], opened);

    var style = "font-family: Verdana; font-size: 8pt";
    var save = document.createElement("input");
    save.type = "button";
    save.value = "Save as web page\u2026";
    save.setAttribute("style", "font-family: Verdana; font-size: 10pt; font-weight: bold");
    save.setAttribute("aria-keyshortcuts", "Control+S");
    var close = field("CB");
    close.parentNode.insertBefore(save, close);
    close.parentNode.insertBefore(document.createTextNode("\u00a0\n"), close);
    var saveCode = function () {
        quendlyHost.saveRequested(code.value, field("primarykey").value);
    };
    save.addEventListener("click", saveCode);

    var row = document.createElement("p");
    row.setAttribute("align", "center");
    row.setAttribute("style", "word-spacing: 0; margin-top: 4px; margin-bottom: 0; " + style);
    var box = function (label, name, title) {
        var wrap = document.createElement("label");
        var input = document.createElement("input");
        input.type = "checkbox";
        input.name = name;
        input.title = title;
        input.setAttribute("style", "vertical-align: middle; margin: 0 2px 0 0");
        wrap.appendChild(input);
        wrap.appendChild(document.createTextNode(" " + label));
        wrap.setAttribute("style", "margin: 0 8px; white-space: nowrap; vertical-align: middle");
        row.appendChild(wrap);
        return input;
    };
    var links = box("Plain links where a widget shows nothing", "quendly-plain-links",
                    "Adds a link to the eBay or Amazon search results with your ID under each widget");
    var disclosure = box("Affiliate disclosure", "quendly-disclosure",
                         "Adds the disclosure the eBay and Amazon programmes require above the widgets");
    var buttons = close.parentNode;
    buttons.parentNode.insertBefore(row, buttons.nextSibling);
    var shown = function () {
        links.checked = current.plainLinks;
        disclosure.checked = current.disclosure;
    };
    var changed = function () {
        takePending();
        current = {plainLinks: links.checked, disclosure: disclosure.checked};
        apply();
        quendlyHost.storeOptionsChanged(current.plainLinks, current.disclosure);
    };
    links.addEventListener("change", changed);
    disclosure.addEventListener("change", changed);
    shown();

    codeWindow.addEventListener("keydown", function (event) {
        if (event.key.toLowerCase() === "s" && (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey
            && codeWindow.style.visibility === "visible") {
            event.preventDefault();
            saveCode();
        }
    });

    window.quendlyStoreOptions = {
        ebayLists: ebayLists,
        amazonLists: amazonLists,
        set: function (given) {
            takePending();
            current = {plainLinks: !!given.plainLinks, disclosure: !!given.disclosure};
            shown();
            apply();
        },
        take: function () {
            quendlyHost.watchNow();
            takePending();
            return codeWindow.style.visibility === "visible" ? {code: code.value, store: store, options: current} : null;
        }
    };
})
