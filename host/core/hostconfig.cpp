#include "hostconfig.h"

#include "quendly_config.h"

namespace quendly {

HostConfig HostConfig::configured()
{
    return {PageHosts::configured(), QString::fromUtf8(config::SpecialOfferHost),
            QString::fromUtf8(config::MoneyMakersHost), QString::fromUtf8(config::BannerHost)};
}

} // namespace quendly
