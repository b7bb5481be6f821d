#include "widgetsummary.h"

#include "composer.h"
#include "previewwindow.h"
#include "tokens.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>


namespace quendly {
namespace {

// The widget's name as the page's check calls it: "ebay", or "amazon-" and
// one of the marketplaces the store code knows.
QString widgetName(const QString &widget)
{
    if (widget == QLatin1String("ebay"))
        return QStringLiteral("eBay");
    if (!widget.startsWith(QLatin1String("amazon-")))
        return {};
    const QString code = widget.mid(7);
    for (const AmazonMarketplace &marketplace : amazonMarketplaces) {
        if (code == QLatin1String(marketplace.code))
            return QStringLiteral("Amazon (%1)").arg(code);
    }
    return {};
}

} // namespace

QStringList widgetsOfCode(const QString &previewCode)
{
    const QString code = storeCodeFromPreview(previewCode);
    // As the page's check tells them: by the path of a widget's script, or
    // of the Canada frame.
    static const QRegularExpression element(
        QStringLiteral("<(script|iframe)\\b[^>]*?\\bsrc\\s*=\\s*[\"']([^\"']*)[\"']"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression ebay(QStringLiteral("/files/js/min/ebay_activeContent|/cb\\?"));
    static const QRegularExpression amazon(QStringLiteral("/20070822/(US|GB|DE|FR)/js/AmazonWidgets\\.js"));
    static const QRegularExpression canada(QStringLiteral("/e/cm\\?"));
    QStringList held;
    for (auto it = element.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch found = it.next();
        const bool script = found.captured(1).compare(QLatin1String("script"), Qt::CaseInsensitive) == 0;
        const QString src = found.captured(2);
        QString id;
        if (script && ebay.match(src).hasMatch())
            id = QStringLiteral("ebay");
        else if (const QRegularExpressionMatch marketplace = amazon.match(src); script && marketplace.hasMatch())
            id = QLatin1String("amazon-") + marketplace.captured(1);
        else if (!script && canada.match(src).hasMatch())
            id = QStringLiteral("amazon-CA");
        if (!id.isEmpty() && !held.contains(id))
            held.append(id);
    }
    return held;
}

WidgetSummary summariseWidgetStates(const QJsonObject &found, const QStringList &held, bool givenUp,
                                    bool plainLinks)
{
    static const QHash<QString, const char *> states = {
        {QStringLiteral("shown"), QT_TRANSLATE_NOOP("PreviewWindow", "shown")},
        {QStringLiteral("unreachable"), QT_TRANSLATE_NOOP("PreviewWindow", "its host cannot be reached")},
        {QStringLiteral("certificate"), QT_TRANSLATE_NOOP("PreviewWindow", "its host's certificate was refused")},
        {QStringLiteral("refused"), QT_TRANSLATE_NOOP("PreviewWindow", "the service answered with an error")},
        {QStringLiteral("empty"), QT_TRANSLATE_NOOP("PreviewWindow", "the service answered but showed nothing")},
        {QStringLiteral("silent"), QT_TRANSLATE_NOOP("PreviewWindow", "its host did not answer in time")},
    };
    WidgetSummary summary;
    if (held.isEmpty()) {
        summary.line = PreviewWindow::tr("This store has no widgets.");
        summary.complete = true;
        return summary;
    }
    QHash<QString, QString> outcomes;
    const QJsonArray widgets = found.value(QLatin1String("widgets")).toArray();
    for (const QJsonValue &entry : widgets) {
        const QString widget = entry[QLatin1String("widget")].toString();
        const QString state = entry[QLatin1String("state")].toString();
        // "silent" is the window's word, never the page's.
        if (held.contains(widget) && !outcomes.contains(widget) && states.contains(state)
            && state != QLatin1String("silent"))
            outcomes.insert(widget, state);
    }
    QStringList parts;
    summary.complete = true;
    for (const QString &widget : held) {
        QString state = outcomes.value(widget);
        if (state.isEmpty() && givenUp)
            state = QStringLiteral("silent");
        const QString name = widgetName(widget);
        if (state.isEmpty() || name.isEmpty()) {
            summary.complete = false;
            continue;
        }
        const bool shown = state == QLatin1String("shown");
        summary.missing = summary.missing || !shown;
        parts.append(name + QLatin1String(": ") + PreviewWindow::tr(states.value(state))
                     + (plainLinks && !shown ? PreviewWindow::tr("; the visitor sees the plain links") : QString())
                     + QLatin1Char('.'));
    }
    // A sentence a widget, which a screen reader reads as such.
    summary.line = parts.join(QLatin1Char(' '));
    return summary;
}

} // namespace quendly
