#pragma once

#include "previewdialog.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class QEventLoop;
class QLabel;
class QStackedLayout;
class QWebEngineProfile;
class QWebEngineView;

namespace quendly {

class PreviewView;

// A top-level window for a store preview, apart from the builder page: its
// page runs in the preview profile, and so a render process, of its own, has
// no window that opened it, opens no windows, and sends the links its user
// follows to the default browser. Its page's dialogs hold up only this
// window. Closing it frees it and leaves the program running.
class PreviewWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewWindow)

public:
    explicit PreviewWindow(QWebEngineProfile *profile, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    QWebEngineView *view() const;
    // The words shown in place of the page, if any.
    QString message() const;
    // The page's dialog now shown, if any.
    PreviewDialog *dialog() const { return m_dialog; }

    // Shows the answer to a form post; `headers` go with the request.
    void post(const QUrl &action, const QByteArray &formBody,
              const QList<QPair<QByteArray, QByteArray>> &headers = {});
    // Shows a message in place of the page.
    void showMessage(const QString &text);

    // Shows one of the page's dialogs and waits for its answer, while the
    // rest of the program goes on. Returns false, at once, once the user has
    // stopped the page's dialogs or is closing the window.
    bool runDialog(PreviewDialog::Kind kind, const QString &message, const QString &defaultText, QString *result);

signals:
    // A dialog of the page is shown.
    void dialogShown(PreviewDialog *dialog);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    PreviewView *m_view;
    QLabel *m_message;
    QStackedLayout *m_stack;
    int m_dialogsShown = 0;
    bool m_dialogsStopped = false;
    bool m_closing = false;
    QPointer<PreviewDialog> m_dialog;
    QEventLoop *m_dialogLoop = nullptr;
};

} // namespace quendly
