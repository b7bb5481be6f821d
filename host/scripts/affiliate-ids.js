// The user's own affiliate IDs: filled into a fresh page in place of the
// example IDs it is written with, and told to the host when the page has
// generated code with IDs it has not told it yet. Runs in the host's own
// world after every write, so the page's text and script stay as they are.
// Called with the IDs kept so far: {ebaycamp, country, amazonid,
// amazoncountry}, any of them missing.
(function (kept) {
    // Named access (document.myform, form.ebaycamp) is the page world's; this
    // world asks for the elements by name.
    var form = document.querySelector("form[name=myform]");
    var codeWindow = document.getElementById("codewindow");
    var field = function (name) { return form.elements.namedItem(name); };
    var storetype = field("storetype"), country = field("country"), amazoncountry = field("amazoncountry");
    var ebaycamp = field("ebaycamp"), amazonid = field("amazonid");
    function choose(select, value) {
        if (!value || select.value === value)
            return;
        for (var i = 0; i < select.options.length; i++) {
            if (select.options[i].value === value) {
                select.selectedIndex = i;
                // The page's own handler shows the country's category list.
                select.dispatchEvent(new Event("change"));
                return;
            }
        }
    }
    if (kept.ebaycamp) {
        ebaycamp.value = kept.ebaycamp;
        choose(country, kept.country);
    }
    if (kept.amazonid) {
        amazonid.value = kept.amazonid;
        choose(amazoncountry, kept.amazoncountry);
    }
    // What the host was last told in this page: a generation with the same
    // IDs tells it nothing new.
    var told = "{}";
    // Only IDs the store type used (and so the page checked), and only the
    // user's own: the example IDs are the fields' default values.
    var tell = function () {
        var type = storetype.value, used = {};
        if (type.indexOf("ebay") >= 0 && ebaycamp.value !== ebaycamp.defaultValue) {
            used.ebaycamp = ebaycamp.value;
            used.country = country.value;
        }
        if (type.indexOf("amazon") >= 0 && amazonid.value !== amazonid.defaultValue) {
            used.amazonid = amazonid.value;
            used.amazoncountry = amazoncountry.value;
        }
        var telling = JSON.stringify(used);
        if (telling === "{}" || telling === told)
            return;
        told = telling;
        quendlyHost.idsUsed(used);
    };
    // Read and told once the code window has been drawn, which the window's
    // first frame need not wait for (a message to the host takes the engine
    // a good part of a millisecond), and which finds the fields as the
    // generation read them: while the window is open, nothing under it
    // changes.
    quendlyHost.watchStyle([codeWindow], function () {
        if (codeWindow.style.visibility === "visible")
            quendlyHost.afterFrame(tell);
    });
})
