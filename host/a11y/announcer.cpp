#include "announcer.h"

#include <QAccessible>

namespace quendly {

namespace {
// Longer than any caption with its entry; a message from the page is cut here.
constexpr qsizetype longestMessage = 200;
} // namespace

Announcer::Announcer(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("announcer"));
    // Never drawn and never in the way: it exists for assistive technology.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void Announcer::announce(const QString &message)
{
    const QString said = message.simplified().left(longestMessage);
    if (said.isEmpty())
        return;
    setAccessibleName(said);
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace quendly
