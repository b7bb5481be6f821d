#include "announcer.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QWindow>

#include <chrono>
#include <utility>

namespace quendly {

namespace {
// Longer than any caption with its entry; a message from the page is cut here.
constexpr qsizetype longestMessage = 200;
// From a window's getting the keyboard back to the page's telling which of
// its controls has it: the engine's report came about 65 ms after, and the
// program reports it again 150 ms after (workaround refocus). A held
// message goes out after both, so that a reader hears where the keyboard is
// and then the message, and never has the message in its queue when a
// focus report makes it prune what it has not spoken yet.
constexpr std::chrono::milliseconds focusSettles{300};
} // namespace

Announcer::Announcer(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("announcer"));
    // Never drawn and never in the way: it exists for assistive technology.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    m_settle.setSingleShot(true);
    m_settle.setInterval(focusSettles);
    connect(&m_settle, &QTimer::timeout, this, [this] {
        disconnect(m_waitingForFocus);
        tell(std::exchange(m_held, {}));
    });
}

void Announcer::announce(const QString &message)
{
    const QString said = message.simplified().left(longestMessage);
    if (said.isEmpty())
        return;
    if (!m_waitingForFocus && QGuiApplication::focusWindow()) {
        tell(said);
        return;
    }
    m_held = said;
    if (m_waitingForFocus)
        return;
    m_waitingForFocus = connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        // The keyboard may pass through no window on its way back.
        if (window)
            m_settle.start();
        else
            m_settle.stop();
    });
}

void Announcer::tell(const QString &message)
{
    setAccessibleName(message);
    if (QAccessible::isActive()) {
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
    emit told(message);
}

} // namespace quendly
