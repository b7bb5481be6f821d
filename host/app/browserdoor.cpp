/*
 * Writes small HTML files that send a browser on to an address, and deletes them again. open()
 * asks folder() for the directory, writes the page from doorPage() into a new file there and
 * records its path in m_open. close(), which the lifetime timer also calls, and the destructor
 * delete only paths recorded in that set. Failures come back as an empty result with the reason in
 * `why`.
 */
#include "browserdoor.h"

#include "randomsecret.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace quendly {
namespace {

QByteArray doorPage(const QUrl &address)
{
    // An encoded address holds no quote or angle bracket; an ampersand is
    // written as HTML writes one.
    const QByteArray to = address.toEncoded().replace('&', "&amp;");
    return "<!DOCTYPE html>\n<meta charset=\"utf-8\">\n<meta name=\"referrer\" content=\"no-referrer\">\n"
           "<meta http-equiv=\"refresh\" content=\"0; url="
           + to + "\">\n<title>Quendly preview</title>\n<p><a href=\"" + to + "\">Open the preview</a></p>\n";
}

} // namespace

BrowserDoors::~BrowserDoors()
{
    for (const QString &file : std::as_const(m_open))
        QFile::remove(file);
}

QString BrowserDoors::folder(QString *why)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        *why = tr("there is no runtime folder");
        return {};
    }
    const QString path = runtime + QLatin1String("/quendly");
    // Made with the mode it must have, so it is never open to others; one
    // that is there already must be the user's own folder and no link.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST) {
        *why = tr("%1 cannot be made: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    struct stat seen{};
    // lstat() looks at a link itself where stat() would follow it, so even a link to a folder
    // fails S_ISDIR.
    if (::lstat(QFile::encodeName(path).constData(), &seen) != 0 || !S_ISDIR(seen.st_mode) || seen.st_uid != ::getuid()) {
        *why = tr("%1 is not a folder of this user's own").arg(path);
        return {};
    }
    // 077 picks out the group and other bits: 0755 leaves 055, so the mode is set to 0700, while
    // 0700 leaves 0 and skips chmod().
    if ((seen.st_mode & 077) != 0 && ::chmod(QFile::encodeName(path).constData(), 0700) != 0) {
        *why = tr("%1 is open to other users").arg(path);
        return {};
    }
    return path;
}

std::optional<QUrl> BrowserDoors::open(const QUrl &address, std::chrono::milliseconds lifetime, QString *why)
{
    const QString in = folder(why);
    if (in.isEmpty())
        return std::nullopt;
    const QString path = in + QLatin1Char('/') + QString::fromLatin1(randomSecret(16).toHex()) + QLatin1String(".html");
    QFile file(path);
    // NewOnly fails if the path exists, so no file is written over. flush() pushes buffered bytes
    // out now, so a late write error is still reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)
        || file.write(doorPage(address)) < 0 || !file.flush()) {
        *why = tr("%1 cannot be written: %2").arg(path, file.errorString());
        file.remove();
        return std::nullopt;
    }
    m_open.insert(path);
    if (lifetime.count() > 0)
        QTimer::singleShot(lifetime, this, [this, path] { close(QUrl::fromLocalFile(path)); });
    return QUrl::fromLocalFile(path);
}

void BrowserDoors::close(const QUrl &door)
{
    const QString path = door.toLocalFile();
    // remove() is false for a path not in the set, so the timer firing after an earlier close does
    // nothing.
    if (m_open.remove(path))
        QFile::remove(path);
}

} // namespace quendly
