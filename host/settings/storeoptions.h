#pragma once

#include <QJsonObject>

namespace quendly {

// What the user may add to a store's code besides its widgets; both off,
// the code is the widgets' alone.
struct StoreOptions
{
    // Under each widget, a plain link to the programme's search results
    // with the user's ID: what a visitor follows where the widget shows nothing.
    bool plainLinks = false;
    // Above the widgets, the disclosure the affiliate programmes require.
    bool disclosure = false;

    QJsonObject toJson() const
    {
        return {{QStringLiteral("plainLinks"), plainLinks}, {QStringLiteral("disclosure"), disclosure}};
    }
    static StoreOptions fromJson(const QJsonObject &json)
    {
        return {json.value(QLatin1String("plainLinks")).toBool(), json.value(QLatin1String("disclosure")).toBool()};
    }
    bool operator==(const StoreOptions &other) const
    {
        return plainLinks == other.plainLinks && disclosure == other.disclosure;
    }
};

} // namespace quendly
