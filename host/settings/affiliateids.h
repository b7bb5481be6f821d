#pragma once

#include <QString>
#include <QVariantMap>

namespace quendly {

// The user's own affiliate IDs and their countries, kept in the program's
// settings once code has been generated with them: "ebaycamp" with
// "country", "amazonid" with "amazoncountry".
class AffiliateIds
{
public:
    // `file` empty: the user's settings of this program.
    explicit AffiliateIds(const QString &file = {});

    QVariantMap kept() const;
    // Keeps what a generation used, over what was kept before.
    void keep(const QVariantMap &used);

    // Whether a value from the page can be an ID or country worth keeping.
    static bool acceptable(const QString &name, const QVariant &value);

private:
    QString m_file;
};

} // namespace quendly
