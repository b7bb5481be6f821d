#include "storefile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>

namespace quendly {

QString storeFileName(const QString &keyword)
{
    // Long enough for any keyword worth a page; short enough for every
    // file system's name limit, with room for a counter and ".html".
    constexpr qsizetype longestStem = 80;
    QString stem;
    bool gap = false;
    for (const QChar c : keyword.normalized(QString::NormalizationForm_C)) {
        if (c.isLetterOrNumber()) {
            if (gap && !stem.isEmpty())
                stem += QLatin1Char('-');
            stem += c.toLower();
            gap = false;
        } else {
            gap = true;
        }
        if (stem.size() >= longestStem)
            break;
    }
    return (stem.isEmpty() ? QStringLiteral("store") : stem) + QStringLiteral(".html");
}

bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    if (QFileInfo(path).isDir()) {
        *error = QCoreApplication::translate("quendly", "%1 is a folder").arg(path);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace quendly
