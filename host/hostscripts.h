#pragma once

#include <QString>

namespace quendly {

// The scripts the host runs in pages, from the files under scripts/, read
// once. `name` is the file's name without ".js".
const QString &hostScript(const char *name);

} // namespace quendly
