#pragma once

#include <QString>
#include <QWebEngineScript>

namespace quendly {

// The scripts the host runs in pages, from the files under scripts/, read
// once. `name` is the file's name without ".js".
const QString &hostScript(const char *name);

// A host script to run in the page's own world as each document is created,
// before any of the page's script: in the main frame, or in every frame.
QWebEngineScript documentCreationScript(const char *name, bool everyFrame);

} // namespace quendly
