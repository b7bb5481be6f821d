#include "previewprofile.h"

#include "hostscripts.h"

#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

namespace quendly {

PreviewProfile::PreviewProfile(QObject *parent)
    : QWebEngineProfile(parent)
{
    settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    // Engine workaround, checked on Qt 6.4.2: clipboard writes.
    // The engine lets a page copy in a click's handler
    // whatever that setting says; the script takes copy and cut away from
    // every frame before the frame's own script runs.
    scripts()->insert(documentCreationScript("no-clipboard", true));
}

} // namespace quendly
