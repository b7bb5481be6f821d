#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QString>
#include <QWebEngineScript>

#include <functional>

class QWebEnginePage;

namespace quendly {

// The scripts the host runs in pages, from the files under scripts/, read
// once. `name` is the file's name without ".js". A script that the host
// calls is one function expression; scripts/README.md says what each is for.
const QString &hostScript(const char *name);

// A host script to run in the page's own world as each document is created,
// before any of the page's script: in the main frame, or in every frame.
QWebEngineScript documentCreationScript(const char *name, bool everyFrame);

// What a host script answered: its value, or the exception it threw.
struct HostScriptResult
{
    bool ok = false;
    QJsonValue value;
    QString error;
};

// The host script `name` called with `args` in the host world of every frame,
// as each document is created, before any of the page's script.
QWebEngineScript documentCreationCall(const char *name, const QJsonArray &args);
// The same for a function expression the host carries elsewhere, named
// `name` in logs and the engine's list of scripts.
QWebEngineScript documentCreationCall(const char *name, const QString &source, const QJsonArray &args);

// One call of the host script `name` as a script expression: its function
// applied to `args`, each passed as a JSON value, inside a guard that
// answers {ok, value} or {ok: false, error} and never throws.
QString hostScriptCall(const char *name, const QJsonArray &args = {});
// Reads what the expression of hostScriptCall() answered. A call that never
// ran (its document went, or a script before it in the same run threw)
// answers no object: not ok, and its error says so.
HostScriptResult hostScriptResult(const QVariant &answer);

using HostScriptDone = std::function<void(const HostScriptResult &result)>;

// Calls the host script `name` in the page's host world (never the page's
// own, which its scripts could change). A script that throws is logged with
// its name; `done`, if given, gets the answer either way. (A script that
// does not compile is reported by the engine as the page's script error.)
void runHostScript(QWebEnginePage *page, const char *name, const QJsonArray &args = {}, HostScriptDone done = {});

} // namespace quendly
