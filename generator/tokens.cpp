#include "tokens.h"

#include <algorithm>
#include <cstring>

namespace quendly {

void storeCodeFromPreviewInPlace(QByteArray &code)
{
    static const struct { char name[5]; const char *text; } escapes[] = {
        {"LllL", "<"}, {"GggG", ">"}, {"DddD", "\""}, {"SssS", "'"}, {"ScpT", "script"},
    };
    char *const begin = code.data();
    const char *in = begin;
    const char *const end = begin + code.size();
    char *out = begin;
    while (in < end) {
        if (*in == '-' && end - in >= 6 && in[5] == '-') {
            const auto *escape = std::find_if(std::begin(escapes), std::end(escapes),
                                              [in](const auto &e) { return std::memcmp(in + 1, e.name, 4) == 0; });
            if (escape != std::end(escapes)) {
                const size_t length = std::strlen(escape->text);
                std::memmove(out, escape->text, length);
                out += length;
                in += 6;
                continue;
            }
        }
        *out++ = *in++;
    }
    code.truncate(out - begin);
    const qsizetype at = code.indexOf("<1=_blank");
    if (at >= 0)
        code.replace(at, 1, "&lt");
}

QString storeCodeFromPreview(const QString &previewCode)
{
    QByteArray code = previewCode.toUtf8();
    storeCodeFromPreviewInPlace(code);
    return QString::fromUtf8(code);
}

} // namespace quendly
