#include "previewprofile.h"

#include "hostscripts.h"
#include "previewrequests.h"
#include "workarounds.h"

#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace quendly {

PreviewProfile::PreviewProfile(const QStringList &widgetHosts, QObject *parent)
    : QWebEngineProfile(parent)
    , m_widgetHosts(PreviewGate::allowHosts(widgetHosts))
{
    setUrlRequestInterceptor(new PreviewRequests(this));
    settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    // Workaround preview-clipboard (workarounds.h): the engine lets a page
    // copy in a click's handler whatever that setting says; the script takes
    // copy and cut away from every frame before the frame's own script runs.
    if (workaroundOn("preview-clipboard"))
        scripts()->insert(documentCreationScript("no-clipboard", true));
}

void PreviewProfile::allowDocumentHost(const QUrl &document)
{
    m_documentHost = PreviewGate::allowHosts({hostAndPort(document)});
}

} // namespace quendly
