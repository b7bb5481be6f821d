#pragma once

#include <QPushButton>

namespace quendly {

// A push button that a focused Return or keypad Enter clicks, as Space does;
// Qt's own does so only for a dialog's default buttons.
class CommandButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommandButton)

public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace quendly
