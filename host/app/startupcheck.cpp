#include "startupcheck.h"

#include "hostconfig.h"
#include "hostrules.h"
#include "previewgate.h"
#include "previewrequests.h"
#include "workarounds.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QVersionNumber>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>

#include <unistd.h>

namespace quendly {

QString missingDisplayProblem()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith(QLatin1String("xcb")) && !platform.startsWith(QLatin1String("wayland")))
        return {};
    const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if ((platform.startsWith(QLatin1String("xcb")) && x11) || (platform.startsWith(QLatin1String("wayland")) && wayland)
        || (platform.isEmpty() && (x11 || wayland)))
        return {};
    return QCoreApplication::translate(
        "quendly", "Quendly needs a graphical session: start it from a desktop, or in a terminal of one (neither "
                   "DISPLAY nor WAYLAND_DISPLAY is set).");
}

QString rootSandboxProblem(const QStringList &arguments)
{
    if (::geteuid() != 0)
        return {};
    if (qEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX") == QLatin1String("1")
        || arguments.contains(QLatin1String("--no-sandbox"))
        || engineSwitchList(qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")).contains(QLatin1String("--no-sandbox")))
        return {};
    return QCoreApplication::translate(
        "quendly", "Quendly cannot start as root: its web browser component keeps web pages in a sandbox, which "
                   "does not run for root.\n\nStart Quendly as a normal user. If you must run it as root, turn the "
                   "sandbox off knowingly by starting it with QTWEBENGINE_DISABLE_SANDBOX=1 set; pages you preview "
                   "then run with root's rights.");
}

void prepareEngineEnvironment()
{
    // Workaround reader-env (workarounds.h). The builder page is the
    // program's working part: screen readers get it unless the user has said
    // otherwise. The engine looks only at whether the variable is set, so a
    // "0" is taken away.
    if (workaroundOn("reader-env")) {
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
            qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
        else if (qEnvironmentVariable("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY") == QLatin1String("0"))
            qunsetenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY");
    }
    // The engine's start-up report (its GL set-up and switches) is for whoever
    // looks into the engine; QT_LOGGING_RULES="qt.webenginecontext=true" shows it.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    appendEngineSwitches(PreviewGate::prepare());
    appendEngineSwitches(previewEngineSwitches(widgetHostsOf(HostConfig::configured())));
    reportWorkarounds(QVersionNumber::fromString(QLatin1String(qWebEngineVersion())));
}

} // namespace quendly
