#include "previewwindow.h"

#include "previewprofile.h"
#include "previewview.h"
#include "previewwebpage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>

namespace quendly {

PreviewWindow::PreviewWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_profile(std::make_unique<PreviewProfile>())
    , m_view(new PreviewView(this))
    , m_message(new QLabel(this))
    , m_stack(new QStackedLayout)
    , m_noticeBar(new QWidget(this))
    , m_notice(new QLabel(m_noticeBar))
    , m_stopNotices(new QPushButton(tr("Stop this page's messages"), m_noticeBar))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Nothing else is left running for a window the user closes last.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Quendly"));
    m_view->setPage(new PreviewWebPage(m_profile.get(), m_view, this));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setMargin(24);
    m_message->setTextFormat(Qt::PlainText);

    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setWordWrap(true);
    m_notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *dismiss = new QPushButton(tr("Dismiss"), m_noticeBar);
    auto *bar = new QHBoxLayout(m_noticeBar);
    bar->addWidget(m_notice, 1);
    bar->addWidget(m_stopNotices);
    bar->addWidget(dismiss);
    m_noticeBar->setAutoFillBackground(true);
    m_noticeBar->setBackgroundRole(QPalette::ToolTipBase);
    m_noticeBar->hide();
    m_stopNotices->hide();
    connect(dismiss, &QPushButton::clicked, m_noticeBar, &QWidget::hide);
    connect(m_stopNotices, &QPushButton::clicked, this, [this] {
        m_noticesStopped = true;
        m_noticeBar->hide();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_noticeBar);
    layout->addLayout(m_stack);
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
    // The page goes before the view it renders into, and both before their
    // profile.
    delete m_view->page();
    delete m_view;
}

QWebEngineView *PreviewWindow::view() const
{
    return m_view;
}

QString PreviewWindow::message() const
{
    return m_stack->currentWidget() == m_message ? m_message->text() : QString();
}

QString PreviewWindow::notice() const
{
    return m_noticeBar->isVisible() ? m_notice->text() : QString();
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

void PreviewWindow::pageDialog(DialogKind kind, const QString &text)
{
    if (m_noticesStopped)
        return;
    ++m_dialogs;
    const QString shown = kind == DialogKind::Alert ? tr("The page says: %1").arg(text)
                                                    : tr("The page asks: %1 (answered Cancel: a preview cannot be "
                                                         "asked questions)")
                                                          .arg(text);
    m_notice->setText(shown);
    m_stopNotices->setVisible(m_dialogs > 1);
    m_noticeBar->show();
    emit noticeShown(shown);
}

} // namespace quendly
