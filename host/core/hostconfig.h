#pragma once

#include "composer.h"

#include <QString>

namespace quendly {

// Everything the main window is configured with: the hosts of the builder
// page and the hosts its link buttons and banner open.
struct HostConfig
{
    PageHosts page;
    QString specialOfferHost;
    QString moneyMakersHost;
    QString bannerHost;

    static HostConfig configured();
};

} // namespace quendly
