#pragma once

#include <QString>
#include <QStringList>

namespace quendly {

// The hosts that the builder page composes into web addresses.
struct PageHosts
{
    QString previewHost;
    QString ebayContentHost;
    QString amazonCaContentHost;
    QString amazonWidgetHostUS;
    QString amazonWidgetHostGB;
    QString amazonWidgetHostDE;
    QString amazonWidgetHostFR;

    // The hosts this build was configured with.
    static PageHosts configured();
};

// The Amazon marketplaces the store code knows, in the page's order: the
// code its widget is named by, the marketplace's shop (where a store's plain
// link searches), and the host the widget comes from.
struct AmazonMarketplace
{
    const char *code;
    const char *shopHost;
    QString PageHosts::*widgetHost;
};
inline constexpr AmazonMarketplace amazonMarketplaces[] = {
    {"US", "www.amazon.com", &PageHosts::amazonWidgetHostUS},
    {"GB", "www.amazon.co.uk", &PageHosts::amazonWidgetHostGB},
    {"DE", "www.amazon.de", &PageHosts::amazonWidgetHostDE},
    {"FR", "www.amazon.fr", &PageHosts::amazonWidgetHostFR},
    {"CA", "www.amazon.ca", &PageHosts::amazonCaContentHost},
};

// The whole builder page as one string: the document type declaration, every
// page line followed by " \r\n", and "</html>".
QString composeBuilderPage(const PageHosts &hosts);

// The page lines as stored, before hosts are put in and before joining; each
// one is a resource line or an option line made from the category tables.
const QStringList &storedPageLines();

} // namespace quendly
