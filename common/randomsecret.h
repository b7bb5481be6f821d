#pragma once

#include <QByteArray>
#include <QRandomGenerator>

namespace quendly {

// A secret nobody else can know or guess: `bytes` random bytes from the
// system's source (QRandomGenerator::system(), the kernel's), as lower-case
// hex. 32 bytes by default: 256 bits, beyond any search.
inline QByteArray randomSecret(int bytes = 32)
{
    QByteArray secret(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(secret.begin(), secret.end());
    return secret.toHex();
}

} // namespace quendly
