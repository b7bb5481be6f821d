#include "formbody.h"

namespace quendly {
namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

std::optional<std::pair<qsizetype, qsizetype>> formField(QByteArrayView body, QByteArrayView name)
{
    qsizetype from = 0;
    while (from <= body.size()) {
        qsizetype to = body.indexOf('&', from);
        if (to < 0)
            to = body.size();
        const QByteArrayView pair = body.sliced(from, to - from);
        const qsizetype eq = pair.indexOf('=');
        if ((eq < 0 ? pair : pair.first(eq)) == name)
            return eq < 0 ? std::pair(to, qsizetype(0)) : std::pair(from + eq + 1, to - from - eq - 1);
        from = to + 1;
    }
    return std::nullopt;
}

qsizetype decodeFormValueInPlace(char *text, qsizetype length)
{
    qsizetype out = 0;
    for (qsizetype in = 0; in < length; ++in) {
        char c = text[in];
        if (c == '+') {
            c = ' ';
        } else if (c == '%' && in + 2 < length && hexDigit(text[in + 1]) >= 0 && hexDigit(text[in + 2]) >= 0) {
            c = char(hexDigit(text[in + 1]) * 16 + hexDigit(text[in + 2]));
            in += 2;
        }
        if (c == '\n' && out > 0 && text[out - 1] == '\r')
            --out;
        text[out++] = c;
    }
    return out;
}

} // namespace quendly
