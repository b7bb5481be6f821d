#pragma once

#include <QString>
#include <QVariantMap>

class PageFixture;

// Reads generated store code the way a browser would, inside the page's
// engine, and reports what each value turned into in each place it went:
// `title`; the eBay widget's `keyword` and `campId` (from the address its
// script writes); the Amazon search widget's `tag`, `term` and `market`; the
// Canada iframe's `t` and `search`; and how many elements, scripts, iframes
// and query parameters there are. `errors` lists scripts that do not compile.
QVariantMap readStoreCode(const PageFixture &page, const QString &code);
