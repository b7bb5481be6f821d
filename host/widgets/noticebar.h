#pragma once

#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace quendly {

// A one-line notice above a page, which holds up nothing: the user reads it
// and dismisses it, or leaves it.
class NoticeBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoticeBar)

public:
    explicit NoticeBar(QWidget *parent = nullptr);

    // Shows `text`, in place of any notice shown before; with `action`, a
    // button so named that calls `onAction` and dismisses the notice.
    void showNotice(const QString &text, const QString &action = {}, std::function<void()> onAction = {});
    // The notice shown, if any.
    QString notice() const;
    // A button of the caller's, placed before "Dismiss".
    void addButton(QPushButton *button);

private:
    QLabel *m_text;
    QHBoxLayout *m_layout;
    QPushButton *m_action;
    std::function<void()> m_onAction;
};

} // namespace quendly
