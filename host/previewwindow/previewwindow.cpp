#include "previewwindow.h"

#include "announcer.h"
#include "hostscripts.h"
#include "logging.h"
#include "noticebar.h"
#include "pagememorycap.h"
#include "previewpage.h"
#include "previewprofile.h"
#include "previewrequests.h"
#include "previewview.h"
#include "previewwebpage.h"
#include "widgetsummary.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineScript>

namespace quendly {
namespace {

// How long the window waits for the page's widget check to be done before
// a reader is told what is known. The page judges each widget
// widgetDrawWait after its load event, which a widget host that takes the
// connection and never answers holds back until the engine gives up on the
// widget's script (some 30 s); the window waits for twice that.
constexpr std::chrono::milliseconds stateReadTime{60000};
static_assert(stateReadTime >= std::chrono::seconds(30) + 2 * widgetDrawWait,
              "the window gives up before a held-up page has judged its widgets");


} // namespace

PreviewWindow::PreviewWindow(const QStringList &widgetHosts, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_profile(std::make_unique<PreviewProfile>(widgetHosts))
    , m_view(new PreviewView(this))
    , m_message(new QLabel(this))
    , m_stack(new QStackedLayout)
    , m_noticeBar(new NoticeBar(this))
    , m_stopNotices(new QPushButton(tr("Stop this page's messages"), m_noticeBar))
    , m_summary(new QLabel(this))
    , m_openInBrowser(new QPushButton(tr("Open in your browser"), this))
    , m_alwaysInBrowser(new QCheckBox(tr("Always open previews in my browser"), this))
    , m_save(new QPushButton(tr("Save as web page\u2026"), this))
    , m_addPlainLinks(new QPushButton(tr("Add plain links"), this))
    , m_stateWait(new QTimer(this))
    , m_announcer(new Announcer(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Nothing else is left running for a window the user closes last.
    setAttribute(Qt::WA_QuitOnClose, false);
    setStoreName({});
    auto *page = new PreviewWebPage(m_profile.get(), m_view);
    m_view->setPage(page);
    connect(page, &PreviewWebPage::dialogRequested, this, &PreviewWindow::pageDialog);
    connect(page, &PreviewWebPage::widgetStatesReported, this, &PreviewWindow::showWidgetStates);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setMargin(24);
    m_message->setTextFormat(Qt::PlainText);

    m_noticeBar->addButton(m_stopNotices);
    m_stopNotices->hide();
    connect(m_stopNotices, &QPushButton::clicked, this, [this] {
        m_noticesStopped = true;
        m_noticeBar->hide();
    });

    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setWordWrap(true);
    // Reached by Tab too, so that a reader can read it again.
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_summary->setFocusPolicy(Qt::TabFocus);
    connect(m_openInBrowser, &QPushButton::clicked, this, &PreviewWindow::openInBrowserRequested);
    connect(m_alwaysInBrowser, &QCheckBox::toggled, this, &PreviewWindow::alwaysInBrowserChanged);
    // Where a widget shows nothing, the store can stand in with links.
    m_addPlainLinks->setAccessibleDescription(
        tr("Adds a link to the eBay or Amazon search results with your ID under each widget, in this store and "
           "every store you make from now on"));
    m_addPlainLinks->hide();
    connect(m_addPlainLinks, &QPushButton::clicked, this, &PreviewWindow::plainLinksRequested);
    m_save->setEnabled(false);
    m_save->setToolTip(tr("Saves the store's code as a web page (%1)")
                           .arg(QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText)));
    connect(m_save, &QPushButton::clicked, this, &PreviewWindow::saveRequested);
    new QShortcut(QKeySequence::Save, this, m_save, &QPushButton::click, Qt::WindowShortcut);
    // What each widget shows, with what the user can do about it, on a line
    // of its own; the window's commands under it.
    auto *states = new QHBoxLayout;
    states->addWidget(m_summary, 1);
    states->addWidget(m_addPlainLinks);
    auto *commands = new QHBoxLayout;
    commands->addStretch(1);
    commands->addWidget(m_openInBrowser);
    commands->addWidget(m_alwaysInBrowser);
    commands->addWidget(m_save);
    auto *bar = new QVBoxLayout;
    bar->setContentsMargins(8, 4, 8, 4);
    bar->addLayout(states);
    bar->addLayout(commands);
    setTabOrder(m_summary, m_addPlainLinks);
    setTabOrder(m_addPlainLinks, m_openInBrowser);
    setTabOrder(m_openInBrowser, m_alwaysInBrowser);
    setTabOrder(m_alwaysInBrowser, m_save);

    m_stateWait->setSingleShot(true);
    m_stateWait->setInterval(stateReadTime);
    connect(m_stateWait, &QTimer::timeout, this, [this] {
        // A widget with no outcome by now had no answer in time.
        if (m_stack->currentWidget() == m_view)
            showSummary(summariseWidgetStates(m_found, m_held, true, m_plainLinks));
        tellOutcome();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(m_noticeBar);
    layout->addLayout(m_stack);
    m_stack->addWidget(m_view);
    m_stack->addWidget(m_message);
    resize(800, 600);
    // Closed from the keyboard as a browser's window is, with or without a
    // window manager's own keys.
    new QShortcut(QKeySequence::Close, this, this, &QWidget::close, Qt::WindowShortcut);
    // A service that cannot be reached gets the engine's error page, which
    // says nothing of the preview: the window says it in one line instead.
    // A service that answers with an error status shows its own page.
    // The browser would get the form's address without what it sends.
    connect(m_view, &PreviewView::postingFormKept, this, [this] {
        showNotice(tr("This form sends data, which a preview cannot hand on: use it from \"Open in your browser\"."));
    });
    connect(m_view->page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &loading) {
        const auto domain = loading.errorDomain();
        if (loading.status() != QWebEngineLoadingInfo::LoadFailedStatus || loading.url() != m_document
            || (domain != QWebEngineLoadingInfo::ConnectionErrorDomain && domain != QWebEngineLoadingInfo::DnsErrorDomain
                && domain != QWebEngineLoadingInfo::HttpErrorDomain
                && domain != QWebEngineLoadingInfo::CertificateErrorDomain))
            return;
        showMessage(tr("The store cannot be previewed: the preview service at %1 could not be reached (%2).")
                        .arg(loading.url().adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toDisplayString(),
                             loading.errorString()));
    });
    // The widgets' time runs from the page's start, not its load, which a
    // widget's script that never answers holds up.
    connect(m_view->page(), &QWebEnginePage::loadStarted, this, [this] {
        m_found = {};
        m_outcomeTold = false;
        m_stateWait->start();
        m_summary->setText(m_held.isEmpty() ? summariseWidgetStates({}, m_held, false, m_plainLinks).line
                                            : checkingLine());
    });
    connect(m_view->page(), &QWebEnginePage::loadFinished, this, [this](bool ok) {
        if (!ok || m_stack->currentWidget() != m_view)
            return;
        // A reader starts reading the page: the focus goes into it.
        m_view->setFocus();
        if (m_held.isEmpty())
            tellOutcome();
    });
    m_memoryCap = new PageMemoryCap(m_view->page());
    connect(m_view->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                if (status == QWebEnginePage::NormalTerminationStatus)
                    return;
                if (!m_endedWhy.isEmpty())
                    return showMessage(tr("This preview was stopped: %1 Close this window; the store you are "
                                          "building is not affected.")
                                           .arg(m_endedWhy));
                if (m_memoryCap->reachedCap())
                    return showMessage(tr("This preview was stopped: its page took more than %1 MiB of memory, the "
                                          "most a preview may use. Close this window; the store you are building is "
                                          "not affected.")
                                           .arg(PageMemoryCap::cap >> 20));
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
    return m_noticeBar->notice();
}

void PreviewWindow::post(const QUrl &action, const QByteArray &formBody,
                         const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QWebEngineHttpRequest request(action, QWebEngineHttpRequest::Post);
    request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
    for (const auto &[name, value] : headers)
        request.setHeader(name, value);
    request.setPostData(formBody);
    m_document = action;
    m_profile->allowDocumentHost(action);
    m_view->load(request);
}

void PreviewWindow::startPage()
{
    // The engine makes a page's process with the page's first script, as
    // with its first load; in a world of the program's own, this one is
    // nothing the page could see.
    m_view->page()->runJavaScript(QString(), QWebEngineScript::ApplicationWorld);
}

void PreviewWindow::showPage(const QUrl &address)
{
    m_document = address;
    m_view->load(address);
}

void PreviewWindow::setStoreName(const QString &keyword)
{
    const QString name = keyword.simplified();
    setWindowTitle(name.isEmpty() ? tr("Preview") : tr("Preview \u2014 %1").arg(name));
}

QString PreviewWindow::summary() const
{
    return m_summary->text();
}

void PreviewWindow::setAlwaysInBrowser(bool always)
{
    const QSignalBlocker quiet(m_alwaysInBrowser);
    m_alwaysInBrowser->setChecked(always);
}

void PreviewWindow::setStore(bool known, bool plainLinks)
{
    m_storeKnown = known;
    m_plainLinks = plainLinks;
    m_save->setEnabled(known);
    if (plainLinks || !known)
        m_addPlainLinks->hide();
}

void PreviewWindow::endPage(const QString &why)
{
    m_endedWhy = why;
    m_memoryCap->endPage();
}

void PreviewWindow::setHeldWidgets(const QStringList &held)
{
    m_held = held;
}

void PreviewWindow::showWidgetStates(const QJsonObject &found)
{
    if (found.isEmpty() || m_stack->currentWidget() != m_view || !m_stateWait->isActive())
        return;
    m_found = found;
    const WidgetSummary summary = summariseWidgetStates(found, m_held, false, m_plainLinks);
    showSummary(summary);
    // A reader hears the outcome once, when every widget has one (or the
    // window gives up waiting), not each step on the way.
    if (summary.complete)
        tellOutcome();
}

void PreviewWindow::showSummary(const WidgetSummary &summary)
{
    if (!summary.line.isEmpty() && summary.line != m_summary->text()) {
        m_summary->setText(summary.line);
        emit summaryShown(summary.line);
    }
    m_addPlainLinks->setVisible(summary.missing && m_storeKnown && !m_plainLinks);
}

void PreviewWindow::tellOutcome()
{
    m_stateWait->stop();
    if (m_outcomeTold || m_summary->text().isEmpty() || m_summary->text() == checkingLine())
        return;
    m_outcomeTold = true;
    m_announcer->announce(m_summary->text());
}

QString PreviewWindow::checkingLine()
{
    return tr("Checking what each widget shows\u2026");
}

void PreviewWindow::showMessage(const QString &text)
{
    m_stateWait->stop();
    m_summary->clear();
    m_message->setText(text);
    m_stack->setCurrentWidget(m_message);
}

void PreviewWindow::showNotice(const QString &text)
{
    m_noticeBar->showNotice(text);
    m_announcer->announce(text);
    emit noticeShown(text);
}

void PreviewWindow::pageDialog(PreviewWebPage::DialogKind kind, const QString &text)
{
    if (m_noticesStopped)
        return;
    ++m_dialogs;
    const QString shown = kind == PreviewWebPage::DialogKind::Alert ? tr("The page says: %1").arg(text)
                                                    : tr("The page asks: %1 (answered Cancel: a preview cannot be "
                                                         "asked questions)")
                                                          .arg(text);
    m_stopNotices->setVisible(m_dialogs > 1);
    showNotice(shown);
}

} // namespace quendly
