#include "widgetsummary.h"

#include "composer.h"
#include "previewwindow.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <iterator>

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

WidgetSummary summariseWidgetStates(const QJsonObject &found, bool plainLinks)
{
    static const QHash<QString, const char *> states = {
        {QStringLiteral("shown"), QT_TRANSLATE_NOOP("PreviewWindow", "shown")},
        {QStringLiteral("unreachable"), QT_TRANSLATE_NOOP("PreviewWindow", "its host cannot be reached")},
        {QStringLiteral("certificate"), QT_TRANSLATE_NOOP("PreviewWindow", "its host's certificate was refused")},
        {QStringLiteral("refused"), QT_TRANSLATE_NOOP("PreviewWindow", "the service answered with an error")},
        {QStringLiteral("empty"), QT_TRANSLATE_NOOP("PreviewWindow", "the service answered but showed nothing")},
    };
    // No store has more widgets than eBay's and one per marketplace.
    constexpr qsizetype mostWidgets = 1 + std::size(amazonMarketplaces);
    WidgetSummary summary;
    QStringList parts;
    const QJsonArray widgets = found.value(QLatin1String("widgets")).toArray();
    for (const QJsonValue &entry : widgets) {
        const QString name = widgetName(entry[QLatin1String("widget")].toString());
        const char *state = states.value(entry[QLatin1String("state")].toString());
        if (name.isEmpty() || !state || parts.size() == mostWidgets)
            continue;
        const bool shown = entry[QLatin1String("state")].toString() == QLatin1String("shown");
        summary.missing = summary.missing || !shown;
        parts.append(name + QLatin1String(": ") + PreviewWindow::tr(state)
                     + (plainLinks && !shown ? PreviewWindow::tr("; the visitor sees the plain links") : QString())
                     + QLatin1Char('.'));
    }
    // A sentence a widget, which a screen reader reads as such.
    summary.line = parts.join(QLatin1Char(' '));
    if (parts.isEmpty() && found.value(QLatin1String("done")).toBool())
        summary.line = PreviewWindow::tr("This store has no widgets.");
    return summary;
}

} // namespace quendly
