#include "atspitextguard.h"

#include "logging.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>

namespace quendly {
namespace {

// Where Qt's bridge keeps its connection and its objects (Qt 6.4).
const QString bridgeConnection = QStringLiteral("a11y");
const QString objectRoot = QStringLiteral("/org/a11y/atspi/accessible");

// AT-SPI's boundaries whose default answer spins at a text's end: character,
// word start and end, sentence start and end. Lines are answered right.
bool spinsAtEnd(uint boundary)
{
    return boundary <= 4;
}

} // namespace

AtSpiTextGuard::AtSpiTextGuard(QObject *parent)
    : QDBusVirtualObject(parent)
    , m_watch(new QTimer(this))
{
    m_watch->setInterval(1000);
    connect(m_watch, &QTimer::timeout, this, &AtSpiTextGuard::stepIn);
    m_watch->start();
}

void AtSpiTextGuard::stepIn()
{
    if (!QAccessible::isActive())
        return;
    QDBusConnection connection(bridgeConnection);
    if (!connection.isConnected())
        return;
    QObject *registered = connection.objectRegisteredAt(objectRoot);
    if (registered == this || !registered)
        return;
    auto *bridge = qobject_cast<QDBusVirtualObject *>(registered);
    if (!bridge)
        return;
    connection.unregisterObject(objectRoot, QDBusConnection::UnregisterTree);
    if (!connection.registerVirtualObject(objectRoot, this, QDBusConnection::SubPath)) {
        // Put the bridge back as it was: better a question that may hang
        // than no answers at all.
        connection.registerVirtualObject(objectRoot, bridge, QDBusConnection::SubPath);
        qCWarning(lcHost) << "the guard for web texts' answers could not be put on the accessibility bus";
        return;
    }
    m_bridge = bridge;
}

QString AtSpiTextGuard::introspect(const QString &path) const
{
    return m_bridge ? m_bridge->introspect(path) : QString();
}

bool AtSpiTextGuard::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    if (message.interface() == QLatin1String("org.a11y.atspi.Text")
        && message.member() == QLatin1String("GetTextAtOffset") && message.arguments().size() == 2) {
        const int offset = message.arguments().at(0).toInt();
        const uint boundary = message.arguments().at(1).toUInt();
        // The object's id is the path's last part, as the bridge made it.
        const QAccessible::Id id = message.path().section(QLatin1Char('/'), -1).toUInt();
        QAccessibleInterface *object = id ? QAccessible::accessibleInterface(id) : nullptr;
        QAccessibleTextInterface *text = object && object->isValid() ? object->textInterface() : nullptr;
        if (text && spinsAtEnd(boundary)) {
            const int count = text->characterCount();
            if (offset >= count) {
                connection.send(message.createReply(QVariantList{QString(), count, count}));
                return true;
            }
        }
    }
    return m_bridge && m_bridge->handleMessage(message, connection);
}

} // namespace quendly
