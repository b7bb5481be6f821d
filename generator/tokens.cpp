#include "tokens.h"

namespace quendly {
namespace {

QString expandEscapeTokens(QString code)
{
    // Same order as the page script; no replacement can complete a new token.
    static const struct { QLatin1String token; QLatin1String text; } escapes[] = {
        {QLatin1String("-LllL-"), QLatin1String("<")},
        {QLatin1String("-GggG-"), QLatin1String(">")},
        {QLatin1String("-DddD-"), QLatin1String("\"")},
        {QLatin1String("-SssS-"), QLatin1String("'")},
        {QLatin1String("-ScpT-"), QLatin1String("script")},
    };
    for (const auto &escape : escapes)
        code.replace(escape.token, escape.text);
    return code;
}

} // namespace

QString storeCodeFromPreview(const QString &previewCode)
{
    QString code = expandEscapeTokens(previewCode);
    const qsizetype at = code.indexOf(QLatin1String("<1=_blank"));
    if (at >= 0)
        code.replace(at, 1, QLatin1String("&lt"));
    return code;
}

} // namespace quendly
