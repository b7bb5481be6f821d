#pragma once

#include "previewgate.h"

#include <QStringList>
#include <QUrl>
#include <QWebEngineProfile>

namespace quendly {


// The browser profile of one preview: off the record, apart from the builder
// page's and from every other preview's. The program's own service gives
// each preview an opaque origin; a preview from a service elsewhere has that
// service's origin, and only a profile of its own keeps its storage, cookies
// and cache from the next preview of the same service. Its pages cannot
// write the clipboard, and reach nothing on this machine or the networks
// around it but their own document and the widget hosts: the preview gate
// lets those through for as long as the profile lives.
class PreviewProfile final : public QWebEngineProfile
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewProfile)

public:
    explicit PreviewProfile(const QStringList &widgetHosts, QObject *parent = nullptr);

    // A preview service elsewhere, whose answer to the window's post is the
    // page: reached wherever it is, for as long as the profile lives.
    void allowDocumentHost(const QUrl &document);

private:
    PreviewGate::Pass m_widgetHosts;
    PreviewGate::Pass m_documentHost;
};

} // namespace quendly
