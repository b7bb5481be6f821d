// Stores made as the user makes them in the window, for stores made without
// one: for each, its fields set as a user sets them (the page's own handlers
// run), the others as a new store has them (the kept IDs, else the page's
// defaults), then "Generate HTML Code" pressed. Answers, for each store in
// order, {code} with the code window's code (the store options applied),
// {refused: true} where the page refused the input (its alert, one for each
// refused store and in the same order, says why), or {error} for a value no
// list holds; the code window is closed again for the next store.
// `stores`: [{type, keyword, country, campaignId, ebayCategory, amazonCountry,
// associateId, amazonCategory}, any of them missing]; `options`: the store options.
(function (stores, options) {
    var form = document.querySelector("form[name=myform]");
    var field = function (name) { return form.elements.namedItem(name); };
    var ebayLists = quendlyStoreOptions.ebayLists, amazonLists = quendlyStoreOptions.amazonLists;
    // As a new store has them, before the first store changed anything.
    if (!window.quendlyNewStore) {
        window.quendlyNewStore = {};
        ["storetype", "primarykey", "country", "ebaycamp", "amazoncountry", "amazonid"].concat(
            Object.keys(ebayLists).map(function (c) { return ebayLists[c]; }),
            Object.keys(amazonLists).map(function (c) { return amazonLists[c]; })).forEach(function (name) {
            window.quendlyNewStore[name] = field(name).value;
        });
    }
    var fresh = window.quendlyNewStore;
    var pick = function (value, name) { return value === undefined || value === null ? fresh[name] : String(value); };
    quendlyStoreOptions.set(options);
    function choose(name, value, what) {
        var select = field(name);
        for (var i = 0; i < select.options.length; i++) {
            if (select.options[i].value === value) {
                if (select.selectedIndex !== i) {
                    select.selectedIndex = i;
                    select.dispatchEvent(new Event("change"));
                }
                return true;
            }
        }
        throw {unknown: what + " \"" + value + "\" is not in the list"};
    }
    function make(given) {
        try {
            var country = pick(given.country, "country"), market = pick(given.amazonCountry, "amazoncountry");
            choose("storetype", pick(given.type, "storetype"), "store type");
            choose("country", country, "eBay country");
            choose("amazoncountry", market, "Amazon country");
            choose(ebayLists[country], pick(given.ebayCategory, ebayLists[country]), "eBay category of " + country);
            choose(amazonLists[market], pick(given.amazonCategory, amazonLists[market]), "Amazon category of " + market);
        } catch (e) {
            if (e && e.unknown)
                return {error: e.unknown};
            throw e;
        }
        field("ebaycamp").value = pick(given.campaignId, "ebaycamp");
        field("amazonid").value = pick(given.associateId, "amazonid");
        field("primarykey").value = pick(given.keyword, "primarykey");
        field("B1").click();
        var made = quendlyStoreOptions.take();
        if (!made)
            return {refused: true};
        field("CB").click();
        return {code: made.code};
    }
    return stores.map(make);
})
