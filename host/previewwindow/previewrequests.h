#pragma once

#include <QStringList>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace quendly {

struct HostConfig;

// What only the engine's side can judge of a preview's requests: no
// WebSocket opens at all (widgets need none). Where a request may go is the
// preview gate's to judge (previewgate.h), by the address it connects to.
class PreviewRequests final : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewRequests)

public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
};

// "host:port" of an address, with the scheme's port where none is given.
QString hostAndPort(const QUrl &url);

// The engine's switches for previews, read once as it starts: the browser's
// checks of requests from a public page to this machine and private networks
// enforced (a preview page is one, by its policy), a second line behind the
// preview gate, except for the widget hosts the program was built with that
// are addresses of this machine or a private network (tests put them on
// loopback).
QByteArray previewEngineSwitches(const QStringList &widgetHosts);

// The widget hosts of a configuration, as host:port.
QStringList widgetHostsOf(const HostConfig &config);

} // namespace quendly
