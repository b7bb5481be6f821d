// What a store needs today besides its widgets, added to the code the page
// generated when the user asks for it: under each widget a plain link to the
// programme's own search results carrying the user's ID (what a visitor
// follows where the widget shows nothing: a retired widget, a block list, a
// host out of reach, scripts off), and above the widgets the disclosure
// both programmes require. No script: the links and the disclosure show
// wherever HTML shows, and where a widget draws it stays as it is, the link
// one short line below it.
//
// Defines quendlyStoreExtras(store, options) in the world it runs in (the
// builder page's host world), answering {code, preview}: the generated code
// and the preview code (token form) with the extras in place, or the two as
// given when neither option is on. `store` is what one generation used and
// gave: {type, keyword, country, campaignId, ebayCategory, amazonCountry,
// associateId, amazonCategory, ebayLines, amazonLines, code, preview}, the
// line counts being those of the templates the widget parts were made from.
// Called with the Amazon marketplaces' shops by marketplace ("US":
// "www.amazon.com", ...), from the program's one list of them.
(function (amazonSites) {
    if (window.quendlyStoreExtras)
        return;
    // eBay Partner Network's tracking parameters, by the form's eBay country:
    // the site, the rotation ID and the site ID.
    var ebaySites = {
        US: ["www.ebay.com", "711-53200-19255-0", "0"],
        UK: ["www.ebay.co.uk", "710-53481-19255-0", "3"],
        CA: ["www.ebay.ca", "706-53473-19255-0", "2"],
        AU: ["www.ebay.com.au", "705-53470-19255-0", "15"],
        FR: ["www.ebay.fr", "709-53476-19255-0", "71"],
        DE: ["www.ebay.de", "707-53477-19255-0", "77"]
    };
    var amazonDisclosure = "As an Amazon Associate I earn from qualifying purchases.";
    var ebayDisclosure = "This page contains eBay affiliate links: I may earn a commission when you buy through them.";
    var body = "<body bgcolor='#FFFFFF'>\n", tail = "\n</body>\n</html>\n";
    // A hyphen before one of these would read as an escape token in the
    // preview code; values never bring one.
    var tokenStart = /-(?=LllL|GggG|DddD|SssS|ScpT)/g;

    // A query value: every character but the unreserved ones as UTF-8
    // percent escapes, so that the parameter decodes to exactly the value.
    // A lone surrogate cannot be sent; it goes as U+FFFD.
    function query(value) {
        var out = "";
        var text = String(value).replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, "\uFFFD");
        for (var i = 0; i < text.length; i++) {
            var ch = text.charAt(i);
            if (/[A-Za-z0-9_.~-]/.test(ch)) {
                out += ch;
                continue;
            }
            var code = text.charCodeAt(i);
            if (code >= 0xD800 && code <= 0xDBFF) {
                out += encodeURIComponent(text.substr(i, 2));
                i++;
                continue;
            }
            out += code < 0x80 ? "%" + (code < 16 ? "0" : "") + code.toString(16).toUpperCase() : encodeURIComponent(ch);
        }
        return out.replace(tokenStart, "%2D");
    }
    // Text and attribute values: the markup's own characters as references,
    // and what HTML cannot carry (controls, lone surrogates) as U+FFFD.
    function html(value) {
        return String(value).replace(/[&<>"']/g, function (ch) {
            return {"&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;", "'": "&#39;"}[ch];
        }).replace(/[\x00-\x08\x0B\x0C\x0E-\x1F\x7F]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g,
                   "\uFFFD").replace(tokenStart, "&#45;");
    }
    // The preview code keeps its escape tokens: the extras in that form.
    function tokens(markup) {
        return markup.replace(/</g, "-LllL-").replace(/>/g, "-GggG-").replace(/"/g, "-DddD-").replace(/'/g, "-SssS-");
    }
    function link(widget, address, text) {
        return "<p data-store-links=\"" + widget + "\" style=\"margin: 8px 0; font-family: Verdana, sans-serif; "
            + "font-size: 10pt\"><a href=\"" + html(address) + "\" target=\"_blank\" rel=\"sponsored noopener\">"
            + html(text) + "</a></p>\n";
    }
    function ebayLink(store) {
        var site = ebaySites[store.country];
        if (!site)
            throw new Error("no eBay site for the country " + store.country);
        return link("ebay", "https://" + site[0] + "/sch/i.html?_nkw=" + query(store.keyword) + "&_sacat="
                    + query(store.ebayCategory) + "&mkcid=1&mkrid=" + site[1] + "&siteid=" + site[2] + "&campid="
                    + query(store.campaignId) + "&toolid=10001&mkevt=1",
                    "Shop " + store.keyword + " on eBay");
    }
    function amazonLink(store) {
        var site = amazonSites[store.amazonCountry];
        if (!site)
            throw new Error("no Amazon marketplace for the country " + store.amazonCountry);
        // No category: the search form's own department values are not
        // documented for links, and a wrong one finds nothing.
        return link("amazon", "https://" + site + "/s?k=" + query(store.keyword) + "&tag=" + query(store.associateId),
                    "Shop " + store.keyword + " on Amazon");
    }
    // Splits widget code made of parts of so many lines each, joined with
    // `glue`: the parts, or null where the code is not made so.
    function parts(code, lines, glue) {
        var found = [], at = 0;
        for (var p = 0; p < lines.length; p++) {
            if (p > 0) {
                if (code.substr(at, glue.length) !== glue)
                    return null;
                at += glue.length;
            }
            var end = at;
            for (var n = 0; n < lines[p]; n++) {
                end = code.indexOf("\n", end) + 1;
                if (end === 0)
                    return null;
            }
            found.push(code.slice(at, end));
            at = end;
        }
        return at === code.length ? found : null;
    }

    window.quendlyStoreExtras = function (store, options) {
        var plain = {code: store.code, preview: store.preview};
        if (!options || (!options.plainLinks && !options.disclosure))
            return plain;
        var order = {ebay: ["ebay"], amazon: ["amazon"], ebayamazon: ["ebay", "amazon"],
                     amazonebay: ["amazon", "ebay"]}[store.type];
        if (!order)
            throw new Error("no store type " + store.type);
        var lines = order.map(function (w) { return w === "ebay" ? store.ebayLines : store.amazonLines; });
        var start = store.code.indexOf(body);
        if (start < 0 || store.code.slice(-tail.length) !== tail)
            throw new Error("the generated code is not a store page");
        var head = store.code.slice(0, start + body.length);
        var code = parts(store.code.slice(head.length, -tail.length), lines, "\n");
        var preview = parts(store.preview, lines, "");
        if (!code || !preview)
            throw new Error("the generated code does not hold the store's widgets");
        var extraCode = "", extraPreview = "";
        if (options.disclosure) {
            var said = order.map(function (w) { return w === "ebay" ? ebayDisclosure : amazonDisclosure; });
            var disclosure = "<p data-store-disclosure=\"\" style=\"margin: 8px 0; font-family: Verdana, sans-serif; "
                + "font-size: 8pt; color: #555555\">" + said.join(" ") + "</p>\n";
            extraCode += disclosure;
            extraPreview += tokens(disclosure);
        }
        order.forEach(function (widget, i) {
            var links = options.plainLinks ? (widget === "ebay" ? ebayLink(store) : amazonLink(store)) : "";
            extraCode += (i > 0 ? "\n" : "") + code[i] + links;
            extraPreview += preview[i] + tokens(links);
        });
        return {code: head + extraCode + tail, preview: extraPreview};
    };
})
