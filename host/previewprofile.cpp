#include "previewprofile.h"

#include "hostscripts.h"

#include <QWebEngineScript>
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
    QWebEngineScript noClipboard;
    noClipboard.setName(QStringLiteral("quendly-no-clipboard"));
    noClipboard.setInjectionPoint(QWebEngineScript::DocumentCreation);
    noClipboard.setWorldId(QWebEngineScript::MainWorld);
    noClipboard.setRunsOnSubFrames(true);
    noClipboard.setSourceCode(hostScript("no-clipboard"));
    scripts()->insert(noClipboard);
}

} // namespace quendly
