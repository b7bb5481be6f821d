#include "hostscripts.h"

#include "logging.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWebEnginePage>

namespace quendly {

const QString &hostScript(const char *name)
{
    // Every script the program carries (host/CMakeLists.txt lists them), read
    // when the first is asked for; constant from then on.
    static const QHash<QString, QString> scripts = [] {
        QHash<QString, QString> read;
        // The names are tested by hand: a name filter would be a regular
        // expression, the only one the program would compile at start-up.
        for (QDirIterator files(QStringLiteral(":/host/scripts")); files.hasNext();) {
            QFile source(files.next());
            if (files.fileName().endsWith(QLatin1String(".js")) && source.open(QIODevice::ReadOnly))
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

namespace {

QString callOf(const QString &source, const QJsonArray &args)
{
    // The line breaks keep a script's last line comment from taking the
    // rest of the call with it. An exception's stack names the line in the
    // script's own file, which the log then shows.
    return QStringLiteral("(function () {\ntry {\nreturn {ok: true, value: (\n") + source
           + QStringLiteral("\n).apply(null, ") + QString::fromUtf8(QJsonDocument(args).toJson(QJsonDocument::Compact))
           + QStringLiteral(")};\n} catch (e) {\nreturn {ok: false, error: String(e && e.stack || e)};\n}\n})()");
}

} // namespace

QWebEngineScript documentCreationCall(const char *name, const QJsonArray &args)
{
    return documentCreationCall(name, hostScript(name), args);
}

QWebEngineScript documentCreationCall(const char *name, const QString &source, const QJsonArray &args)
{
    QWebEngineScript script;
    script.setName(QStringLiteral("quendly-") + QLatin1String(name));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(callOf(source, args) + QLatin1Char(';'));
    return script;
}

QString hostScriptCall(const char *name, const QJsonArray &args)
{
    return callOf(hostScript(name), args);
}

HostScriptResult hostScriptResult(const QVariant &answer)
{
    const QJsonObject object = QJsonObject::fromVariantMap(answer.toMap());
    if (!object.contains(QLatin1String("ok")))
        return {false, {}, QStringLiteral("the script did not run")};
    return {object.value(QLatin1String("ok")).toBool(), object.value(QLatin1String("value")),
            object.value(QLatin1String("error")).toString()};
}

void runHostScript(QWebEnginePage *page, const char *name, const QJsonArray &args, HostScriptDone done)
{
    const QString scriptName = QLatin1String(name);
    QPointer<QWebEnginePage> alive = page;
    page->runJavaScript(hostScriptCall(name, args), QWebEngineScript::ApplicationWorld,
                        [alive, scriptName, done = std::move(done)](const QVariant &answer) {
                            if (!alive)
                                return;
                            const HostScriptResult result = hostScriptResult(answer);
                            // A script whose document went before it ran has
                            // not failed; one that threw has.
                            if (!result.ok && answer.toMap().contains(QStringLiteral("ok")))
                                qCWarning(lcHost).noquote() << "host script" << scriptName << "failed:" << result.error;
                            if (done)
                                done(result);
                        });
}

} // namespace quendly
