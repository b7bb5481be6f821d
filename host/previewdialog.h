#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace quendly {

// A preview page's alert, confirm or prompt, shown over its own preview
// window only. From a page's second dialog on it offers to stop the page's
// dialogs altogether, as browsers do.
class PreviewDialog final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewDialog)

public:
    enum class Kind { Alert, Confirm, Prompt };

    PreviewDialog(Kind kind, const QString &message, const QString &defaultText, bool offerToStop,
                  QWidget *previewWindow);

    QString text() const;
    // The user asked that the page open no more dialogs.
    bool stopAsked() const;

private:
    QLineEdit *m_input = nullptr;
    QCheckBox *m_stop = nullptr;
};

} // namespace quendly
