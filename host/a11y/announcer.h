#pragma once

#include <QWidget>

namespace quendly {

// Says a short message to a screen reader without showing anything: what
// the page changes in a way the engine does not report (a list's new entry
// chosen with the arrow keys, the code copied). A reader speaks it as a
// notification that has just shown, once each time.
class Announcer final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Announcer)

public:
    explicit Announcer(QWidget *parent);

    void announce(const QString &message);
};

} // namespace quendly
