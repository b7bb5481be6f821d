#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "pagefixture.h"

// One store as the user sets it up; the defaults are the page's own, with a
// category chosen in each list.
struct Store
{
    QString type = QStringLiteral("ebay");
    QString keyword = QStringLiteral("diamond necklace");
    QString country = QStringLiteral("US");
    QString campId = QStringLiteral("5336826487");
    QString ebayList = QStringLiteral("uscat");
    QString ebayCategory = QStringLiteral("281");
    QString market = QStringLiteral("US");
    QString associateId = QStringLiteral("zedovidizid00-20");
    QString amazonList = QStringLiteral("usamzcat");
    QString amazonCategory = QStringLiteral("Jewelry");
};

// Where a store is made: the eBay country with its list and a category of
// it, the marketplace with its list and a category of it.
struct StorePlace
{
    const char *country, *list, *category, *market, *amazonList, *amazonCategory;
};
// A store of this type made there, with the page's other values.
Store storeIn(const char *type, const StorePlace &place);

// Fills the form through its own handlers, then presses the button for real.
Generated generate(PageFixture &page, const Store &store);

// Test data columns for a store: type, market, list and category (read by
// storeOfRow()).
void addStoreColumns();
// Test data: those columns, a row for every store
// type with every marketplace (a category chosen in the marketplace's list).
void addStoreTypeAndMarketRows();
// The store of the current row of that table.
Store storeOfRow();

// The body of the page that generated code's preview code renders to: the
// code between the body tags, less the empty line generation puts between
// two widgets, which the preview code does not have.
QString previewBodyOf(const QString &code, const QString &storeType);

// A served preview page from its body on: the part that must be the store
// code and nothing else (the head carries the service's own script).
QString servedBodyOf(const QByteArray &page);
// What that part is for generated code: its preview body, wrapped.
QString expectedServedBody(const QString &code, const QString &storeType);

// Reads generated store code the way a browser would, inside the page's
// engine, and reports what each value turned into in each place it went:
// `title`; the eBay widget's `keyword` and `campId` (from the address its
// script writes); the Amazon search widget's `tag`, `term` and `market`; the
// Canada iframe's `t` and `search`; and how many elements, scripts, iframes
// and query parameters there are. `errors` lists scripts that do not compile.
QVariantMap readStoreCode(const PageFixture &page, const QString &code);

// The plain link a store with that option carries under a widget ("ebay" or
// "amazon"), as the programmes document it: where it goes and its query
// parameters as name=value, decoded, in order.
struct StoreLink
{
    QString origin;
    QString path;
    QStringList params;
};
StoreLink expectedLink(const Store &store, const QString &widget);
// A value as it can travel in a link: a lone surrogate cannot, and goes as U+FFFD.
QString sendableValue(QString value);

// The disclosures the programmes require.
extern const QString amazonDisclosure;
extern const QString ebayDisclosure;
