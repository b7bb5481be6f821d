#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

namespace quendly {

// Says a short message to a screen reader without showing anything: what
// the page changes in a way the engine does not report (a list's new entry
// chosen with the arrow keys, the code copied). A reader speaks it as a
// notification that has just shown, once each time.
//
// A message that comes while none of the program's windows has the keyboard
// (a dialog has just closed, or the user is in another program) is held until
// one has it again and its focus has been told: a reader that is still
// working through a dialog's closing drops what is not about the focus, and
// one that has just been told where the keyboard is tells the message after
// it. A newer message takes the place of a held one.
class Announcer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Announcer)

public:
    explicit Announcer(QWidget *parent);

    void announce(const QString &message);

signals:
    // A message went out to a reader (one held, once it could).
    void told(const QString &message);

private:
    void tell(const QString &message);

    QString m_held;
    QTimer m_settle;
    QMetaObject::Connection m_waitingForFocus;
};

} // namespace quendly
