#pragma once

#include <QDBusVirtualObject>
#include <QPointer>

class QTimer;

namespace quendly {

// Workarounds text-at-end, attribute-run and written-busy (workarounds.h):
// three of a reader's questions
// that the engine answers wrong. "The word (or sentence, or character) at
// this offset" of a web text is left to Qt's default answer, which, asked
// at a text's very end, never returns: the program stops answering
// anything. "The run of attributes at this offset" is answered with a run
// that does not hold the offset, so a reader drops each line's last
// character. And the builder's document, written once and left open as the
// program's page always is, says it is busy loading for as long as it
// lives. This guard stands in front of Qt's AT-SPI objects on the
// accessibility bus, answers those itself (an empty text at the end; a run
// over all the offsets around that carry no attributes; the bridge's own
// state, asked of it in this process, less "busy" once the page is
// written), and hands every other message to Qt's bridge.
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
    // The guard's own reply to a Text message, or nothing for the bridge's.
    static QVariantList answer(const QDBusMessage &message);
    // Whether the message asks for the state of the builder's document,
    // written, that the engine calls busy.
    static bool writtenAndBusy(const QDBusMessage &message);

    // Set while the guard asks the bridge itself.
    bool m_asking = false;

    QTimer *m_watch;
    QPointer<QDBusVirtualObject> m_bridge;
};

} // namespace quendly
