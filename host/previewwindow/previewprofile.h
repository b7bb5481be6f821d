#pragma once

#include <QStringList>
#include <QWebEngineProfile>

namespace quendly {

class PreviewRequests;

// The browser profile of one preview: off the record, apart from the builder
// page's and from every other preview's. The program's own service gives
// each preview an opaque origin; a preview from a service elsewhere has that
// service's origin, and only a profile of its own keeps its storage, cookies
// and cache from the next preview of the same service. Its pages cannot
// write the clipboard, and reach nothing on this machine or the networks
// around it but their own document and the widget hosts (PreviewRequests).
class PreviewProfile final : public QWebEngineProfile
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewProfile)

public:
    explicit PreviewProfile(const QStringList &widgetHosts, QObject *parent = nullptr);

    PreviewRequests *requests() const;

private:
    PreviewRequests *m_requests;
};

} // namespace quendly
