/*
 * Fills the builder page from a Store, reads the generated code back into values, and works out
 * separately which links and preview bodies that store should lead to. generate() drives the form
 * and returns the text, readStoreCode() takes that text apart inside the page's engine, and
 * expectedLink() and expectedServedBody() supply the other side of a comparison. The table helpers
 * depend on each other: storeOfRow() fetches by name the four columns that addStoreColumns()
 * declares, so names, types and order of the values must stay in step.
 */
#include "storecode.h"

#include "pagefixture.h"

#include <QJsonDocument>
#include <QTest>
#include <QJsonObject>

namespace {
const char reader[] = R"JS(
(function (code) {
    var out = {errors: []};
    var doc = new DOMParser().parseFromString(code, 'text/html');
    var title = doc.querySelector('title');
    out.title = title ? title.textContent : null;
    out.elements = doc.querySelectorAll('*').length;
    out.iframes = doc.querySelectorAll('iframe').length;
    var scripts = doc.querySelectorAll('script');
    out.scripts = scripts.length;
    for (var i = 0; i < scripts.length; i++) {
        var s = scripts[i];
        if (s.hasAttribute('src'))
            continue;
        try {
            new Function(s.text);
        } catch (e) {
            out.errors.push(String(e));
            continue;
        }
        if (s.text.indexOf('amzn_wdgt') >= 0) {
            var w = new Function(s.text + '\nreturn amzn_wdgt;')();
            out.tag = w.tag;
            out.term = w.defaultSearchTerm;
            out.market = w.marketPlace;
            out.widgetFields = Object.keys(w).length;
        }
        if (s.text.indexOf('document.write') >= 0) {
            var written = '';
            new Function('document', 'isFlashEnabled', '_epn__pageTitle', s.text)(
                {write: function (t) { written += t; }}, 'F', 'T');
            var inner = new DOMParser().parseFromString(written, 'text/html').querySelectorAll('script');
            out.written = inner.length;
            if (inner.length) {
                var u = new URL(inner[0].getAttribute('src'));
                out.keyword = u.searchParams.get('keyword');
                out.campId = u.searchParams.get('campId');
                out.ebayParams = Array.from(u.searchParams.keys()).length;
            }
        }
    }
    var frame = doc.querySelector('iframe');
    if (frame) {
        var f = new URL(frame.getAttribute('src'));
        out.t = f.searchParams.get('t');
        out.search = f.searchParams.get('search');
        out.canadaParams = Array.from(f.searchParams.keys()).length;
        out.frameAttributes = frame.attributes.length;
    }
    return out;
})
)JS";
} // namespace

// The reader is a function in brackets, so adding the bracketed literal calls it on the code.
// jsString() keeps quotes and line ends in the code from being taken as script.
QVariantMap readStoreCode(const PageFixture &page, const QString &code)
{
    // As JSON text, which escapes lone surrogates; the engine's own transfer
    // of strings would turn each into U+FFFD.
    const QString json = page.text(QStringLiteral("JSON.stringify(") + QString::fromLatin1(reader) + QLatin1Char('(')
                                   + jsString(code) + QStringLiteral("))"));
    // Text that is not a JSON object gives an empty map here, not an error.
    return QJsonDocument::fromJson(json.toUtf8()).object().toVariantMap();
}

// select() fires change handlers, so the store type, country and market are set before the two
// category lists; the categories are then the last choices made before the button is pressed.
Generated generate(PageFixture &page, const Store &store)
{
    page.select(QStringLiteral("storetype"), store.type);
    page.select(QStringLiteral("country"), store.country);
    page.select(QStringLiteral("amazoncountry"), store.market);
    page.setValue(QStringLiteral("primarykey"), store.keyword);
    page.setValue(QStringLiteral("ebaycamp"), store.campId);
    page.setValue(QStringLiteral("amazonid"), store.associateId);
    page.select(store.ebayList, store.ebayCategory);
    page.select(store.amazonList, store.amazonCategory);
    return page.generate();
}

Store storeIn(const char *type, const StorePlace &place)
{
    Store store;
    store.type = QLatin1String(type);
    store.country = QLatin1String(place.country);
    store.ebayList = QLatin1String(place.list);
    store.ebayCategory = QLatin1String(place.category);
    store.market = QLatin1String(place.market);
    store.amazonList = QLatin1String(place.amazonList);
    store.amazonCategory = QLatin1String(place.amazonCategory);
    return store;
}

void addStoreColumns()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("market");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("category");
}

// Declares the columns itself, so a data function calls either this or addStoreColumns(), not
// both. Four types by five markets give 20 rows, named like "ebay US".
void addStoreTypeAndMarketRows()
{
    addStoreColumns();
    const struct { const char *market, *list, *category; } markets[] = {
        {"US", "usamzcat", "Books"}, {"GB", "ukamzcat", "ForeignBooks"}, {"DE", "deamzcat", "Magazines"},
        {"FR", "framzcat", "KindleStore"}, {"CA", "caamzcat", "dvd-ca"},
    };
    for (const char *type : {"ebay", "amazon", "ebayamazon", "amazonebay"}) {
        for (const auto &m : markets)
            QTest::addRow("%s %s", type, m.market) << type << m.market << m.list << m.category;
    }
}

// The eBay country, list and category keep their defaults: a row for DE changes the Amazon half,
// while its eBay half stays US.
Store storeOfRow()
{
    QFETCH(QString, type);
    QFETCH(QString, market);
    QFETCH(QString, list);
    QFETCH(QString, category);
    Store store;
    store.type = type;
    store.market = market;
    store.amazonList = list;
    store.amazonCategory = category;
    return store;
}

// Expects code that contains start and finishes with exactly end. The tail is cut off by length
// and not searched for: with start at 100, its 25 characters put the body at 125, and the last 17
// characters are dropped.
QString previewBodyOf(const QString &code, const QString &storeType)
{
    const QLatin1String start("<body bgcolor='#FFFFFF'>\n"), end("\n</body>\n</html>\n");
    const qsizetype from = code.indexOf(start) + start.size();
    QString body = code.mid(from, code.size() - from - end.size());
    // The match begins with blank, line feed, line feed; offset 2 is the second line feed, so
    // taking one character out leaves " \n \n".
    if (storeType == QLatin1String("ebayamazon") || storeType == QLatin1String("amazonebay"))
        body.remove(body.indexOf(QLatin1String(" \n\n \n")) + 2, 1);
    return body;
}

QString servedBodyOf(const QByteArray &page)
{
    const QString text = QString::fromUtf8(page);
    const QLatin1String headEnd("</head>\n");
    // Requiring exactly one head end makes the cut below unambiguous. Any other page gives a
    // marker text, which then shows up in the failed comparison.
    if (!text.startsWith(QLatin1String("<html>\n<head>\n<title>Preview</title>\n")) || text.count(headEnd) != 1)
        return QStringLiteral("(not a served preview page)");
    return text.mid(text.indexOf(headEnd) + headEnd.size());
}

QString expectedServedBody(const QString &code, const QString &storeType)
{
    return QStringLiteral("<body bgcolor='#FFFFFF'>\n") + previewBodyOf(code, storeType)
           + QStringLiteral("\n</body>\n</html>\n");
}

// The header declares both texts extern, which gives them external linkage; const alone would keep
// them local to this file.
const QString amazonDisclosure = QStringLiteral("As an Amazon Associate I earn from qualifying purchases.");
const QString ebayDisclosure =
    QStringLiteral("This page contains eBay affiliate links: I may earn a commission when you buy through them.");

QString sendableValue(QString value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A valid pair is stepped over as a whole, so its low half is not replaced on the next
        // round. The bounds test covers a high surrogate in last place: D83D DE00 D83D keeps the
        // first two units and turns the third into U+FFFD.
        const bool pair = value[i].isHighSurrogate() && i + 1 < value.size() && value[i + 1].isLowSurrogate();
        if (pair)
            ++i;
        else if (value[i].isSurrogate())
            value[i] = QChar::ReplacementCharacter;
    }
    return value;
}

// A widget name other than "ebay" gets the Amazon link. Britain is "UK" in the eBay table but "GB"
// in the Amazon one, and a key that is in neither form yields an empty origin, not a failure.
StoreLink expectedLink(const Store &store, const QString &widget)
{
    // eBay Partner Network's site, rotation ID and site ID by eBay country.
    struct EbaySite
    {
        const char *origin, *rotation, *siteId;
    };
    static const QHash<QString, EbaySite> ebaySites = {
        {QStringLiteral("US"), {"https://www.ebay.com", "711-53200-19255-0", "0"}},
        {QStringLiteral("UK"), {"https://www.ebay.co.uk", "710-53481-19255-0", "3"}},
        {QStringLiteral("CA"), {"https://www.ebay.ca", "706-53473-19255-0", "2"}},
        {QStringLiteral("AU"), {"https://www.ebay.com.au", "705-53470-19255-0", "15"}},
        {QStringLiteral("FR"), {"https://www.ebay.fr", "709-53476-19255-0", "71"}},
        {QStringLiteral("DE"), {"https://www.ebay.de", "707-53477-19255-0", "77"}},
    };
    static const QHash<QString, QString> amazonOrigins = {
        {QStringLiteral("US"), QStringLiteral("https://www.amazon.com")},
        {QStringLiteral("GB"), QStringLiteral("https://www.amazon.co.uk")},
        {QStringLiteral("CA"), QStringLiteral("https://www.amazon.ca")},
        {QStringLiteral("DE"), QStringLiteral("https://www.amazon.de")},
        {QStringLiteral("FR"), QStringLiteral("https://www.amazon.fr")},
    };
    const QString keyword = sendableValue(store.keyword);
    if (widget == QLatin1String("ebay")) {
        const EbaySite site = ebaySites.value(store.country);
        return {QLatin1String(site.origin), QStringLiteral("/sch/i.html"),
                {QStringLiteral("_nkw=") + keyword, QStringLiteral("_sacat=") + store.ebayCategory,
                 QStringLiteral("mkcid=1"), QStringLiteral("mkrid=") + QLatin1String(site.rotation),
                 QStringLiteral("siteid=") + QLatin1String(site.siteId),
                 QStringLiteral("campid=") + sendableValue(store.campId), QStringLiteral("toolid=10001"),
                 QStringLiteral("mkevt=1")}};
    }
    return {amazonOrigins.value(store.market), QStringLiteral("/s"),
            {QStringLiteral("k=") + keyword, QStringLiteral("tag=") + sendableValue(store.associateId)}};
}
