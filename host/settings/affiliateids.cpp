#include "affiliateids.h"

#include "logging.h"
#include "programsettings.h"

#include <QSettings>

#include <memory>

namespace quendly {
namespace {

const QString group = QStringLiteral("affiliate");
const QStringList names = {QStringLiteral("ebaycamp"), QStringLiteral("country"), QStringLiteral("amazonid"),
                           QStringLiteral("amazoncountry")};

} // namespace

AffiliateIds::AffiliateIds(const QString &file)
    : m_file(file)
{
}

bool AffiliateIds::acceptable(const QString &name, const QVariant &value)
{
    const QString text = value.toString();
    return names.contains(name) && value.typeId() == QMetaType::QString && !text.isEmpty() && text.size() <= 200;
}

QVariantMap AffiliateIds::kept() const
{
    const auto settings = programSettings(m_file);
    settings->beginGroup(group);
    QVariantMap kept;
    for (const QString &name : names) {
        const QVariant value = settings->value(name);
        if (acceptable(name, value))
            kept.insert(name, value);
    }
    return kept;
}

void AffiliateIds::keep(const QVariantMap &used)
{
    const auto settings = programSettings(m_file);
    settings->beginGroup(group);
    for (auto it = used.begin(); it != used.end(); ++it) {
        if (acceptable(it.key(), it.value()))
            settings->setValue(it.key(), it.value());
    }
    settings->endGroup();
    settings->sync();
    if (settings->status() != QSettings::NoError)
        qCWarning(lcHost) << "the affiliate IDs could not be kept in" << settings->fileName();
}

} // namespace quendly
