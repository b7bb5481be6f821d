#include "previewpage.h"

#include "formbody.h"
#include "tokens.h"

#include <QFile>

namespace quendly {

const QString &widgetCheckScript()
{
    static const QString source = [] {
        QFile script(QStringLiteral(":/preview/widget-check.js"));
        if (!script.open(QIODevice::ReadOnly))
            qFatal("the preview page's script is missing from the program");
        return QString::fromUtf8(script.readAll());
    }();
    return source;
}

const QByteArray &previewPageHead()
{
    // A widget that cannot be shown (no connection, its host gone or
    // answering with an error, a service that draws nothing) would leave a
    // blank page with no word why; the script in the head shows, in the
    // widget's place, a box that names the widget and why it is missing.
    static const QByteArray head = QByteArrayLiteral("<html>\n<head>\n<title>Preview</title>\n<script>\n")
                                   + widgetCheckScript().toUtf8() + "("
                                   + QByteArray::number(qint64(widgetDrawWait.count())) + ");\n"
                                   + QByteArrayLiteral("</script>\n</head>\n<body bgcolor='#FFFFFF'>\n");
    return head;
}

const QByteArray &previewPageTail()
{
    static const QByteArray tail = QByteArrayLiteral("\n</body>\n</html>\n");
    return tail;
}

QByteArray previewPageOfCode(QByteArray code)
{
    storeCodeFromPreviewInPlace(code);
    QByteArray page;
    page.reserve(previewPageHead().size() + code.size() + previewPageTail().size());
    page.append(previewPageHead()).append(code).append(previewPageTail());
    return page;
}

QByteArray previewPage(const QString &previewCode)
{
    QString code = previewCode;
    code.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return previewPageOfCode(code.toUtf8());
}

std::optional<QByteArray> previewPageOfFormBody(QByteArray body)
{
    const auto field = formField(body, "preview");
    if (!field)
        return std::nullopt;
    // The body becomes the code: decoded where it stands.
    body.remove(0, field->first);
    body.truncate(decodeFormValueInPlace(body.data(), field->second));
    return previewPageOfCode(std::move(body));
}

} // namespace quendly
