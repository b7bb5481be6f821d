#pragma once

#include <QSettings>
#include <QString>

#include <memory>

namespace quendly {

// The program's settings: the user's own (`file` empty), or an INI file.
std::unique_ptr<QSettings> programSettings(const QString &file);

} // namespace quendly
