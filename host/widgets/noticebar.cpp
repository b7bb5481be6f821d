#include "noticebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace quendly {

NoticeBar::NoticeBar(QWidget *parent)
    : QWidget(parent)
    , m_text(new QLabel(this))
    , m_layout(new QHBoxLayout(this))
    , m_action(new QPushButton(this))
{
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // Reached by Tab, so that a reader can read the notice again.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFocusPolicy(Qt::TabFocus);
    auto *dismiss = new QPushButton(tr("Dismiss"), this);
    m_layout->addWidget(m_text, 1);
    m_layout->addWidget(m_action);
    m_layout->addWidget(dismiss);
    m_action->hide();
    connect(m_action, &QPushButton::clicked, this, [this] {
        hide();
        // The call may replace this notice with another.
        const auto onAction = std::move(m_onAction);
        m_onAction = {};
        if (onAction)
            onAction();
    });
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::ToolTipBase);
    hide();
    connect(dismiss, &QPushButton::clicked, this, &QWidget::hide);
}

void NoticeBar::showNotice(const QString &text, const QString &action, std::function<void()> onAction)
{
    m_text->setText(text);
    m_action->setText(action);
    m_action->setVisible(!action.isEmpty());
    m_onAction = std::move(onAction);
    show();
    raise();
}

QString NoticeBar::notice() const
{
    return isVisible() ? m_text->text() : QString();
}

void NoticeBar::addButton(QPushButton *button)
{
    m_layout->insertWidget(m_layout->count() - 1, button);
}

} // namespace quendly
