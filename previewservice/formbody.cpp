/*
 * Writes and reads form bodies. previewFormBody() encodes code as a posted body; formField() finds
 * a value in such a body without copying it, and decodeFormValueInPlace() then overwrites that
 * value with its decoded text.
 */
#include "formbody.h"

namespace quendly {
namespace {

// Returns -1 for a character that is no hex digit; setting bit 0x20 folds A-F onto a-f.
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
        // In "a=1&preview=x" the second pair starts at 4 with its "=" at 7, which gives offset 12
        // and length 1.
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
        // Looks at decoded output, so "%0D%0A" folds just as raw bytes do; a CR without an LF
        // after it stays.
        if (c == '\n' && out > 0 && text[out - 1] == '\r')
            --out;
        text[out++] = c;
    }
    return out;
}

QByteArray previewFormBody(const QString &code)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QString text = code;
    // Everything becomes LF first; expanding LF directly would turn CR LF into CR CR LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray bytes = text.toUtf8();
    QByteArray body = QByteArrayLiteral("preview=");
    body.reserve(body.size() + bytes.size() * 3);
    for (const char c : bytes) {
        // Unsigned, since a negative char would index outside hex.
        const auto u = uchar(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '*' || u == '-'
            || u == '.' || u == '_') {
            body.append(c);
        } else if (u == ' ') {
            body.append('+');
        } else {
            body.append('%').append(hex[u >> 4]).append(hex[u & 15]);
        }
    }
    return body;
}

} // namespace quendly
