#include "hostscripts.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>

namespace quendly {

const QString &hostScript(const char *name)
{
    // Every script the program carries (host/CMakeLists.txt lists them), read
    // when the first is asked for; constant from then on.
    static const QHash<QString, QString> scripts = [] {
        QHash<QString, QString> read;
        for (QDirIterator files(QStringLiteral(":/host/scripts"), {QStringLiteral("*.js")}); files.hasNext();) {
            QFile source(files.next());
            if (source.open(QIODevice::ReadOnly))
                read.insert(files.fileInfo().completeBaseName(), QString::fromUtf8(source.readAll()));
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
