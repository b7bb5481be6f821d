#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quendly {

// Why the program cannot start here, in words for its user, or nothing.
// Checked before the browser engine starts, which would otherwise end the
// program with a line on standard error that a user who started it from the
// desktop never sees.

// No window system to show a window on.
QString missingDisplayProblem();
// Started as root with the engine's sandbox on: the engine refuses to run.
QString rootSandboxProblem(const QStringList &arguments);

// What the engine is told before it starts: its accessibility on unless the
// user said otherwise, its start-up report off unless asked for, and the
// switches previews need: their traffic through the preview gate, and the
// widget hosts of this build (previewEngineSwitches()).
void prepareEngineEnvironment();

} // namespace quendly
