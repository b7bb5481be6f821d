#include "previewrequests.h"

#include "composer.h"
#include "hostconfig.h"
#include "hostrules.h"
#include "logging.h"

#include <QHostInfo>
#include <QNetworkInterface>

#include <chrono>
#include <future>
#include <memory>
#include <thread>

namespace quendly {
namespace {

// How long a frame's host name may take to resolve before the frame is
// refused as unchecked: the check holds up the program's windows meanwhile.
constexpr std::chrono::milliseconds resolveTime{1500};

QHostAddress literalAddress(const QString &host)
{
    QString bare = host;
    if (bare.startsWith(QLatin1Char('[')) && bare.endsWith(QLatin1Char(']')))
        bare = bare.mid(1, bare.size() - 2);
    return QHostAddress(bare);
}

bool isLocalName(const QString &host)
{
    const QString name = host.toLower();
    return name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost"))
           || name == QLatin1String("localhost.") || name.endsWith(QLatin1String(".localhost."));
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

bool PreviewRequests::isLocal(const QHostAddress &given)
{
    bool mapped = false;
    const QHostAddress v4(given.toIPv4Address(&mapped));
    const QHostAddress address = mapped ? v4 : given;
    if (address.isLoopback() || address.isNull() || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6)
        return true;
    static const QList<QPair<QHostAddress, int>> networks = {
        QHostAddress::parseSubnet(QStringLiteral("0.0.0.0/8")),      QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),  QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
        QHostAddress::parseSubnet(QStringLiteral("169.254.0.0/16")), QHostAddress::parseSubnet(QStringLiteral("fc00::/7")),
        QHostAddress::parseSubnet(QStringLiteral("fe80::/10")),
    };
    for (const auto &network : networks) {
        if (address.isInSubnet(network))
            return true;
    }
    return false;
}

PreviewRequests::PreviewRequests(const QStringList &widgetHosts, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_widgetHosts(widgetHosts.begin(), widgetHosts.end())
    , m_ownAddresses(QNetworkInterface::allAddresses())
{
}

void PreviewRequests::setDocument(const QUrl &document)
{
    m_document = document.adjusted(QUrl::RemoveFragment);
}

void PreviewRequests::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (refused(info)) {
        qCDebug(lcHost).noquote() << "a preview's request to" << hostAndPort(info.requestUrl()) << "was refused";
        info.block(true);
    }
}

bool PreviewRequests::refused(const QWebEngineUrlRequestInfo &info)
{
    // Widgets need no WebSocket, and one opened to a name that resolves to
    // this machine could not be told apart in time.
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeWebSocket)
        return true;
    const QUrl url = info.requestUrl();
    static const QStringList network = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ws"),
                                        QStringLiteral("wss")};
    if (!network.contains(url.scheme()))
        return false;
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
        && url.adjusted(QUrl::RemoveFragment) == m_document)
        return false;
    if (m_widgetHosts.contains(hostAndPort(url)))
        return false;
    const QString host = url.host();
    if (const QHostAddress literal = literalAddress(host); !literal.isNull())
        return isLocal(literal) || m_ownAddresses.contains(literal);
    if (isLocalName(host))
        return true;
    // A frame can be navigated, and posted to, by name; the engine checks
    // subresources by the address it connects to, but not frames.
    const auto type = info.resourceType();
    if (type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame || type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        return resolvesLocally(host);
    return false;
}

bool PreviewRequests::resolvesLocally(const QString &host)
{
    // What the engine connects to: a name it was told to map goes where
    // the mapping says, whatever the system's resolver makes of it.
    const QString name = HostRules::engine().map(host.toLower()).toLower();
    if (name.isEmpty())
        return false;
    if (const QHostAddress literal(name); !literal.isNull())
        return isLocal(literal) || m_ownAddresses.contains(literal);
    if (isLocalName(name))
        return true;
    if (const auto known = m_resolved.constFind(name); known != m_resolved.constEnd())
        return *known;
    // The look-up runs apart, so that a resolver that does not answer
    // holds the program up no longer than resolveTime.
    auto answer = std::make_shared<std::promise<QHostInfo>>();
    std::future<QHostInfo> resolved = answer->get_future();
    std::thread([answer, name] { answer->set_value(QHostInfo::fromName(name)); }).detach();
    bool local = true;
    if (resolved.wait_for(resolveTime) == std::future_status::ready) {
        const QList<QHostAddress> addresses = resolved.get().addresses();
        local = false;
        for (const QHostAddress &address : addresses)
            local = local || isLocal(address) || m_ownAddresses.contains(address);
    }
    m_resolved.insert(name, local);
    return local;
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
        if (const QHostAddress literal = literalAddress(url.host()); !literal.isNull() && PreviewRequests::isLocal(literal))
            publicAddresses.append(host + QLatin1String("=public"));
    }
    if (!publicAddresses.isEmpty())
        switches += " --ip-address-space-overrides=" + publicAddresses.join(QLatin1Char(',')).toLatin1();
    return switches;
}

} // namespace quendly
