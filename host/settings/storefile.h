#pragma once

#include <QByteArray>
#include <QString>

namespace quendly {

// A file name for a store's page, made from its keyword: lower case, words
// joined by hyphens, anything that is no letter or digit left out, as
// "diamond-necklace.html"; "store.html" for a keyword with neither.
QString storeFileName(const QString &keyword);

// Writes `bytes` to `path` whole or not at all: into a new file beside it,
// which then takes the old one's place. On failure the old file, if any, is
// as it was, and `error` says why in words for the user.
bool writeWhole(const QString &path, const QByteArray &bytes, QString *error);

} // namespace quendly
