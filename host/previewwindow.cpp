#include "previewwindow.h"

#include "previewview.h"
#include "previewwebpage.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QStackedLayout>
#include <QTimer>
#include <QWebEngineHttpRequest>

namespace quendly {

PreviewWindow::PreviewWindow(QWebEngineProfile *profile, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_view(new PreviewView(this))
    , m_message(new QLabel(this))
    , m_stack(new QStackedLayout(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Nothing else is left running for a window the user closes last.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Quendly"));
    m_view->setPage(new PreviewWebPage(profile, m_view, this));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setMargin(24);
    m_message->setTextFormat(Qt::PlainText);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_message);
    resize(800, 600);
    connect(m_view, &QWebEngineView::titleChanged, this, &QWidget::setWindowTitle);
    connect(m_view->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                showMessage(tr("This preview has stopped: its page %1. Close this window; the store you are "
                               "building is not affected.")
                                .arg(status == QWebEnginePage::KilledTerminationStatus ? tr("was ended")
                                                                                      : tr("crashed")));
            });
}

PreviewWindow::~PreviewWindow()
{
    // The page goes before its view and this window's other parts.
    delete m_view->page();
}

QWebEngineView *PreviewWindow::view() const
{
    return m_view;
}

QString PreviewWindow::message() const
{
    return m_stack->currentWidget() == m_message ? m_message->text() : QString();
}

void PreviewWindow::post(const QUrl &action, const QByteArray &formBody,
                         const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QWebEngineHttpRequest request(action, QWebEngineHttpRequest::Post);
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
    for (const auto &[name, value] : headers)
        request.setHeader(name, value);
    request.setPostData(formBody);
    m_view->load(request);
}

void PreviewWindow::showMessage(const QString &text)
{
    m_message->setText(text);
    m_stack->setCurrentWidget(m_message);
}

bool PreviewWindow::runDialog(PreviewDialog::Kind kind, const QString &message, const QString &defaultText,
                              QString *result)
{
    if (m_dialogsStopped || m_closing || m_dialogLoop)
        return false;
    // Not modal: the builder and every other window go on while it waits,
    // and this window can still be closed, which ends the dialog. The page
    // itself is held until the answer, as a browser holds it.
    PreviewDialog dialog(kind, message, defaultText, ++m_dialogsShown > 1, this);
    dialog.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    m_dialog = &dialog;
    m_dialogLoop = &loop;
    dialog.show();
    emit dialogShown(&dialog);
    loop.exec();
    m_dialogLoop = nullptr;
    m_dialog = nullptr;
    if (dialog.stopAsked())
        m_dialogsStopped = true;
    if (m_closing) {
        // The close that ended the dialog goes on from the event loop this
        // dialog was called from, once the page has its answer.
        QTimer::singleShot(0, this, &QWidget::close);
        return false;
    }
    const bool accepted = dialog.result() == QDialog::Accepted;
    if (accepted && result)
        *result = dialog.text();
    return accepted;
}

void PreviewWindow::closeEvent(QCloseEvent *event)
{
    if (m_dialogLoop) {
        // The page is still inside its dialog call: this window can go only
        // once that has returned.
        m_closing = true;
        m_dialogLoop->quit();
        event->ignore();
        return;
    }
    m_closing = true;
    QWidget::closeEvent(event);
}

} // namespace quendly
