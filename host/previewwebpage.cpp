/*
 * Keeps the preview on its own document and passes on whatever would lead out of it. Main-frame
 * links, forms and new windows are offered to the view, which decides whether the browser gets
 * them, while script dialogs go to the window.
 */
#include "previewwebpage.h"

#include "previewdialog.h"
#include "previewview.h"
#include "previewwindow.h"
#include "windowrequest.h"

#include <QPointer>
#include <QWebEngineSettings>

namespace quendly {

PreviewWebPage::PreviewWebPage(QWebEngineProfile *profile, PreviewView *view, PreviewWindow *window)
    : QWebEnginePage(profile, view)
    , m_view(view)
    , m_window(window)
{
    // Only windows its user asks for, which become links for the browser.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}

bool PreviewWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // Typed covers addresses the program loads itself, so refusing it would block the preview's
    // own load.
    if (!isMainFrame || type == NavigationTypeTyped || type == NavigationTypeReload)
        return true;
    if (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted)
        m_view->offerLink(url, type == NavigationTypeFormSubmitted);
    // An offered address is refused here too; other types, such as back or forward, are refused
    // without an offer.
    return false;
}

QWebEnginePage *PreviewWebPage::createWindow(WebWindowType)
{
    // The callback may run after the view has gone, hence the guarded pointer.
    QPointer<PreviewView> view = m_view;
    return new WindowRequest(profile(), this, [view](const QUrl &url, NavigationType type) {
        if (view)
            view->offerLink(url, type == NavigationTypeFormSubmitted);
    });
}

void PreviewWebPage::javaScriptAlert(const QUrl &, const QString &message)
{
    m_window->runDialog(PreviewDialog::Kind::Alert, message, QString(), nullptr);
}

bool PreviewWebPage::javaScriptConfirm(const QUrl &, const QString &message)
{
    return m_window->runDialog(PreviewDialog::Kind::Confirm, message, QString(), nullptr);
}

bool PreviewWebPage::javaScriptPrompt(const QUrl &, const QString &message, const QString &defaultValue,
                                      QString *result)
{
    // The returned flag tells the engine whether the prompt was accepted; the text travels through
    // the result pointer, which alerts and confirmations pass as null.
    return m_window->runDialog(PreviewDialog::Kind::Prompt, message, defaultValue, result);
}

} // namespace quendly
