#include "startupcheck.h"

#include <QCoreApplication>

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
        || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").split(QLatin1Char(' ')).contains(QLatin1String("--no-sandbox")))
        return {};
    return QCoreApplication::translate(
        "quendly", "Quendly cannot start as root: its web browser component keeps web pages in a sandbox, which "
                   "does not run for root.\n\nStart Quendly as a normal user. If you must run it as root, turn the "
                   "sandbox off knowingly by starting it with QTWEBENGINE_DISABLE_SANDBOX=1 set; pages you preview "
                   "then run with root's rights.");
}

} // namespace quendly
