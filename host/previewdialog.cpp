#include "previewdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quendly {

PreviewDialog::PreviewDialog(Kind kind, const QString &message, const QString &defaultText, bool offerToStop,
                             QWidget *previewWindow)
    : QDialog(previewWindow)
{
    setWindowTitle(tr("The previewed page says"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(message, this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    if (kind == Kind::Prompt) {
        m_input = new QLineEdit(defaultText, this);
        layout->addWidget(m_input);
    }
    if (offerToStop) {
        m_stop = new QCheckBox(tr("Don't let this page open more dialogs"), this);
        layout->addWidget(m_stop);
    }
    auto *buttons = new QDialogButtonBox(kind == Kind::Alert ? QDialogButtonBox::Ok
                                                             : QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                         this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString PreviewDialog::text() const
{
    return m_input ? m_input->text() : QString();
}

bool PreviewDialog::stopAsked() const
{
    return m_stop && m_stop->isChecked();
}

} // namespace quendly
