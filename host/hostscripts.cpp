#include "hostscripts.h"

#include <QFile>
#include <QHash>

namespace quendly {

const QString &hostScript(const char *name)
{
    // Every script, read when the first is asked for; constant from then on.
    static const QHash<QString, QString> scripts = [] {
        QHash<QString, QString> read;
        for (const char *file : {"accessibility", "affiliate-ids", "link-target", "no-clipboard", "read-preview-form", "scroll-bars", "tab-edges",
                                 "text-range"}) {
            QFile source(QStringLiteral(":/host/scripts/%1.js").arg(QLatin1String(file)));
            if (!source.open(QIODevice::ReadOnly))
                qFatal("the script %s is missing from the program", file);
            read.insert(QLatin1String(file), QString::fromUtf8(source.readAll()));
        }
        return read;
    }();
    const auto found = scripts.constFind(QLatin1String(name));
    if (found == scripts.constEnd())
        qFatal("no host script named %s", name);
    return *found;
}

QWebEngineScript documentCreationScript(const char *name, bool everyFrame)
{
    QWebEngineScript script;
    script.setName(QStringLiteral("quendly-") + QLatin1String(name));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(everyFrame);
    script.setSourceCode(hostScript(name));
    return script;
}

} // namespace quendly
