#pragma once

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace quendly {

struct HostConfig;

// Keeps a preview's requests off this machine and the networks around it: no
// request of any kind reaches an address of the machine (loopback, its own
// addresses) or a private, link-local or unique-local network, whether the
// page names it by address, as localhost, or (for frames) by a name that
// resolves there; no WebSocket opens at all. The preview's own document and
// the widget hosts the program was built with are let through wherever they
// are. (Scripts, images, fetches and the like that name a host which
// resolves there are stopped by the engine itself, which checks the address
// it connects to: see previewEngineSwitches().)
class PreviewRequests final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewRequests)

public:
    PreviewRequests(const QStringList &widgetHosts, QObject *parent = nullptr);

    // The address of the preview's own document.
    void setDocument(const QUrl &document);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // Whether an address is this machine's or a private network's.
    static bool isLocal(const QHostAddress &address);

private:
    bool refused(const QWebEngineUrlRequestInfo &info);
    bool resolvesLocally(const QString &host);

    QSet<QString> m_widgetHosts;
    QUrl m_document;
    QList<QHostAddress> m_ownAddresses;
    QHash<QString, bool> m_resolved;
};

// "host:port" of an address, with the scheme's port where none is given.
QString hostAndPort(const QUrl &url);

// The engine's switches for previews, read once as it starts: the browser's
// checks of requests from a public page to this machine and private networks
// enforced (a preview page is one, by its policy), except for the widget
// hosts the program was built with that are addresses of this machine or a
// private network (tests put them on loopback).
QByteArray previewEngineSwitches(const QStringList &widgetHosts);

// The widget hosts of a configuration, as host:port.
QStringList widgetHostsOf(const HostConfig &config);

} // namespace quendly
