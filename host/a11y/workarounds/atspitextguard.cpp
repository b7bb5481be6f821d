#include "atspitextguard.h"

#include "logging.h"
#include "textruns.h"
#include "treewalk.h"
#include "workarounds.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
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

// The object a message is for: its id is the path's last part, as the
// bridge made it.
QAccessibleInterface *objectOf(const QDBusMessage &message)
{
    const QAccessible::Id id = message.path().section(QLatin1Char('/'), -1).toUInt();
    QAccessibleInterface *object = id ? QAccessible::accessibleInterface(id) : nullptr;
    return object && object->isValid() ? object : nullptr;
}

// AT-SPI's "busy" state: its bit in the first word of a state set.
constexpr uint atspiBusy = 3;

// A text's attributes on the bus: name to value (a{ss}).
using AttributeSet = QMap<QString, QString>;

} // namespace

AtSpiTextGuard::AtSpiTextGuard(QObject *parent)
    : QDBusVirtualObject(parent)
    , m_watch(new QTimer(this))
{
    qDBusRegisterMetaType<AttributeSet>();
    // Qt's bridge connects when a reader starts, at any time; a second is
    // soon enough to stand in front of it before the reader asks of a text.
    m_watch->setInterval(std::chrono::seconds(1));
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
    if (message.interface() == QLatin1String("org.a11y.atspi.Text")) {
        const QVariantList reply = answer(message);
        if (!reply.isEmpty()) {
            connection.send(message.createReply(reply));
            return true;
        }
    }
    if (!m_asking && workaroundOn("written-busy") && message.interface() == QLatin1String("org.a11y.atspi.Accessible")
        && message.member() == QLatin1String("GetState") && writtenAndBusy(message)) {
        // The bridge's own answer, asked of it in this process, less "busy".
        QDBusMessage ask = QDBusMessage::createMethodCall(connection.baseService(), message.path(),
                                                          message.interface(), message.member());
        m_asking = true;
        const QDBusMessage states = QDBusConnection(connection).call(ask, QDBus::Block, 2000);
        m_asking = false;
        if (states.type() == QDBusMessage::ReplyMessage && states.arguments().size() == 1) {
            QList<uint> words = qdbus_cast<QList<uint>>(states.arguments().at(0));
            if (!words.isEmpty()) {
                words[0] &= ~(1u << atspiBusy);
                connection.send(message.createReply(QVariant::fromValue(words)));
                return true;
            }
        }
    }
    return m_bridge && m_bridge->handleMessage(message, connection);
}

bool AtSpiTextGuard::writtenAndBusy(const QDBusMessage &message)
{
    QAccessibleInterface *object = objectOf(message);
    if (!object || object->role() != QAccessible::WebDocument || !object->state().busy)
        return false;
    int depth = 0;
    for (QAccessibleInterface *above = object->parent(); above && depth < deepestTreeWalk;
         above = above->parent(), ++depth) {
        // The builder's browser says whether it has written its document.
        const QVariant written = above->object() ? above->object()->property("documentWritten") : QVariant();
        if (written.isValid())
            return written.toBool();
    }
    return false;
}

QVariantList AtSpiTextGuard::answer(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.isEmpty())
        return {};
    QAccessibleInterface *object = objectOf(message);
    QAccessibleTextInterface *text = object ? object->textInterface() : nullptr;
    if (!text)
        return {};
    const int offset = arguments.at(0).toInt();
    const int count = text->characterCount();
    const QString member = message.member();

    if (member == QLatin1String("GetTextAtOffset") && arguments.size() == 2) {
        if (offset >= count && spinsAtEnd(arguments.at(1).toUInt()) && workaroundOn("text-at-end"))
            return {QString(), count, count};
        return {};
    }

    if (member == QLatin1String("GetAttributeRun") || member == QLatin1String("GetAttributes")) {
        // A run must hold the offset it was asked for. The engine answers
        // every offset with an empty run (k, k) and no attributes; a reader
        // that joins runs into a line then ends the line one short and never
        // speaks its last character. Offsets that carry no attributes are
        // one run, as far as they reach either way.
        if (offset < 0 || offset >= count || !workaroundOn("attribute-run"))
            return {};
        int start = offset;
        int end = offset;
        const auto bare = [text](int at) {
            int from = 0;
            int to = 0;
            return text->attributes(at, &from, &to).isEmpty();
        };
        if (!text->attributes(offset, &start, &end).isEmpty() || end > offset)
            return {};
        const TextRun run = bareRunAround(offset, count, bare);
        return {QVariant::fromValue(AttributeSet()), run.start, run.end};
    }
    return {};
}

} // namespace quendly
