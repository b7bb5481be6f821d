/*
 * Shows a store preview in a window of its own, with a notice bar above a stack that holds the web
 * view and a plain label. A post loads the answer into the view; if that load fails to reach the
 * service, or the render process ends abnormally, showMessage brings the label to the front. Page
 * dialogs become lines in the notice bar, and from the second one on the user can stop them.
 */
#include "previewwindow.h"

#include "noticebar.h"
#include "previewprofile.h"
#include "previewview.h"
#include "previewwebpage.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>

namespace quendly {

PreviewWindow::PreviewWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_profile(std::make_unique<PreviewProfile>())
    , m_view(new PreviewView(this))
    , m_message(new QLabel(this))
    , m_stack(new QStackedLayout)
    , m_noticeBar(new NoticeBar(this))
    , m_stopNotices(new QPushButton(tr("Stop this page's messages"), m_noticeBar))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Nothing else is left running for a window the user closes last.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Quendly"));
    // The page uses the profile owned by this window, so it must be destroyed before it; the
    // destructor sees to that.
    m_view->setPage(new PreviewWebPage(m_profile.get(), m_view, this));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setMargin(24);
    // Messages carry addresses and error strings, which a label left to guess the format could
    // take for markup.
    m_message->setTextFormat(Qt::PlainText);

    m_noticeBar->addButton(m_stopNotices);
    m_stopNotices->hide();
    // From here on pageDialog returns before it counts or shows anything.
    connect(m_stopNotices, &QPushButton::clicked, this, [this] {
        m_noticesStopped = true;
        m_noticeBar->hide();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_noticeBar);
    layout->addLayout(m_stack);
    // The first widget added to a stacked layout becomes the current one, so the window opens on
    // the page and not on the label.
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_message);
    resize(800, 600);
    connect(m_view, &QWebEngineView::titleChanged, this, &QWidget::setWindowTitle);
    // A service that cannot be reached gets the engine's error page, which
    // says nothing of the preview: the window says it in one line instead.
    // A service that answers with an error status shows its own page.
    connect(m_view->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &loading) {
        const auto domain = loading.errorDomain();
        // Just a failure of the posted address itself counts: a stopped load, another address or
        // an error from a different domain leaves the view in front.
        if (loading.status() != QWebEngineLoadingInfo::LoadFailedStatus || loading.url() != m_posted
            || (domain != QWebEngineLoadingInfo::ConnectionErrorDomain && domain != QWebEngineLoadingInfo::DnsErrorDomain
                && domain != QWebEngineLoadingInfo::HttpErrorDomain
                && domain != QWebEngineLoadingInfo::CertificateErrorDomain))
            return;
        // Both values go in with one arg call, so a percent sequence in the address is not
        // mistaken for a place marker. Path and query are cut off to name just the service.
        showMessage(tr("The store cannot be previewed: the preview service at %1 could not be reached (%2).")
                        .arg(loading.url().adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toDisplayString(),
                             loading.errorString()));
    });
    connect(m_view->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                // A normal exit needs no message; of the other endings, a kill reads as ended and
                // the rest as crashed.
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                showMessage(tr("This preview has stopped: its page %1. Close this window; the store you are "
                               "building is not affected.")
                                .arg(status == QWebEnginePage::KilledTerminationStatus ? tr("was ended")
                                                                                      : tr("crashed")));
            });
}

// Left to the QWidget destructor, the child widgets would go after this class's members, and so
// after the profile.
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
    // The label's text counts just while the label is in front; with the page showing, the result
    // is empty.
    return m_stack->currentWidget() == m_message ? m_message->text() : QString();
}

QString PreviewWindow::notice() const
{
    return m_noticeBar->notice();
}

void PreviewWindow::post(const QUrl &action, const QByteArray &formBody,
                         const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QWebEngineHttpRequest request(action, QWebEngineHttpRequest::Post);
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
    // These come after the content type, so a caller's header of that name replaces it.
    for (const auto &[name, value] : headers)
        request.setHeader(name, value);
    request.setPostData(formBody);
    // Set before the load starts, since the loadingChanged handler compares the failed address
    // with it.
    m_posted = action;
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
    // The first dialog makes the count 1 and leaves the button hidden; the second makes it 2 and
    // shows it.
    m_stopNotices->setVisible(m_dialogs > 1);
    m_noticeBar->showNotice(shown);
    emit noticeShown(shown);
}

} // namespace quendly
