#include "links.h"

#include <QDesktopServices>
#include <QUrl>

namespace quendly {

QString linkAddress(const QString &host, const QString &path)
{
    return QLatin1String("http://") + host + path;
}

void openAddress(const QString &address)
{
    QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

} // namespace quendly
