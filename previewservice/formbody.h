#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>

namespace quendly {

// Where the value of one field of an application/x-www-form-urlencoded body
// stands, still encoded: its offset and length, or nothing. The first field
// of that name counts; a name with no "=" has an empty value.
std::optional<std::pair<qsizetype, qsizetype>> formField(QByteArrayView body, QByteArrayView name);

// Decodes a form value in place ("+" is a blank, "%XX" a byte; a "%" that
// starts no escape stands for itself) and reads its CR LF line ends as LF.
// Both only shrink the text, so nothing is read or written past `length`.
// Returns the decoded length.
qsizetype decodeFormValueInPlace(char *text, qsizetype length);

// The body a browser posts for a form whose one field "preview" holds
// `code`: UTF-8, line breaks as CR LF, encoded as URLSearchParams encodes
// (letters, digits and "*-._" as they are, a blank as "+", every other
// byte as "%XX"), so that a service reads exactly what the page would send.
QByteArray previewFormBody(const QString &code);

} // namespace quendly
