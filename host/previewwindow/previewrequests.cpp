#include "previewrequests.h"

#include "composer.h"
#include "gaterules.h"
#include "hostconfig.h"
#include "logging.h"

#include <QHostAddress>

namespace quendly {
namespace {

QHostAddress literalAddress(const QString &host)
{
    QString bare = host;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    return QHostAddress(bare);
}

} // namespace

QString hostAndPort(const QUrl &url)
{
    const int defaultPort = url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("wss") ? 443 : 80;
    return url.host().toLower() + QLatin1Char(':') + QString::number(url.port(defaultPort));
}

QStringList widgetHostsOf(const HostConfig &config)
{
    QStringList hosts = {hostAndPort(QUrl(QLatin1String("https://") + config.page.ebayContentHost))};
    for (const AmazonMarketplace &marketplace : amazonMarketplaces)
        hosts.append(hostAndPort(QUrl(QLatin1String("https://") + config.page.*marketplace.widgetHost)));
    hosts.removeDuplicates();
    return hosts;
}

void PreviewRequests::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    // A WebSocket, once open, is a stream the gate would pass on unread.
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeWebSocket) {
        qCDebug(lcHost).noquote() << "a preview's WebSocket to" << hostAndPort(info.requestUrl()) << "was refused";
        info.block(true);
    }
}

QByteArray previewEngineSwitches(const QStringList &widgetHosts)
{
    // Off by default in this engine: requests from a secure public page to
    // this machine or a private network then need the target's consent in a
    // preflight, which services that know nothing of it never give.
    QByteArray switches = "--enable-features=PrivateNetworkAccessSendPreflights,"
                          "PrivateNetworkAccessRespectPreflightResults";
    QStringList publicAddresses;
    for (const QString &host : widgetHosts) {
        const QUrl url(QLatin1String("https://") + host);
        if (const QHostAddress literal = literalAddress(url.host()); !literal.isNull()
            && addressKind(literal, {}) != AddressKind::Public)
            publicAddresses.append(host + QLatin1String("=public"));
    }
    if (!publicAddresses.isEmpty())
        switches += " --ip-address-space-overrides=" + publicAddresses.join(QLatin1Char(',')).toLatin1();
    return switches;
}

} // namespace quendly
