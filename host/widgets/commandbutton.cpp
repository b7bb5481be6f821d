#include "commandbutton.h"

#include <QKeyEvent>

namespace quendly {

void CommandButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Taken here, so that it reaches no other button.
        event->accept();
        if (!event->isAutoRepeat())
            animateClick();
        return;
    }
    QPushButton::keyPressEvent(event);
}

} // namespace quendly
