#pragma once

#include <QDBusVirtualObject>
#include <QPointer>

class QTimer;

namespace quendly {

// Engine workaround, checked on Qt 6.4.2: a reader's question that never
// ends. The engine's web texts leave "the word (or sentence, or character)
// at this offset" to Qt's default answer, which, asked at a text's very
// end, never returns: the program stops answering anything. This guard
// stands in front of Qt's AT-SPI objects on the accessibility bus, answers
// that one question at or past a text's end itself (an empty run at the
// end, as the answer is), and hands every other message to Qt's bridge.
class AtSpiTextGuard final : public QDBusVirtualObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AtSpiTextGuard)

public:
    // Watches for Qt's bridge to connect (it does so only with assistive
    // technology about) and steps in front of it, again if it reconnects.
    explicit AtSpiTextGuard(QObject *parent);

    // Whether the guard stands in front of the bridge now.
    bool isGuarding() const { return !m_bridge.isNull(); }

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    void stepIn();

    QTimer *m_watch;
    QPointer<QDBusVirtualObject> m_bridge;
};

} // namespace quendly
