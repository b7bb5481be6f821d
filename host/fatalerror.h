#pragma once

#include <QString>

#include <functional>

namespace quendly {

// A failure of the window system or the browser component ends the program
// after a message box that names the error. Tests record it instead.
using FatalErrorHandler = std::function<void(const QString &error)>;
void setFatalErrorHandler(FatalErrorHandler handler);
void reportFatalError(const QString &error);

} // namespace quendly
