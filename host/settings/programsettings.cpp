#include "programsettings.h"

namespace quendly {

std::unique_ptr<QSettings> programSettings(const QString &file)
{
    return file.isEmpty() ? std::make_unique<QSettings>() : std::make_unique<QSettings>(file, QSettings::IniFormat);
}

} // namespace quendly
