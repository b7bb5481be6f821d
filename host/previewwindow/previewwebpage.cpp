#include "previewwebpage.h"

#include "hostscripts.h"
#include "logging.h"
#include "previewpage.h"
#include "previewview.h"
#include "randomsecret.h"
#include "windowrequest.h"
#include "workarounds.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QWebEngineScriptCollection>
#include <QWebEngineCertificateError>
#include <QWebEngineSettings>

namespace quendly {

PreviewWebPage::PreviewWebPage(QWebEngineProfile *profile, PreviewView *view)
    : QWebEnginePage(profile, view)
    , m_view(view)
{
    // Only windows its user asks for, which become links for the browser.
    settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    // Desktop handlers of other schemes are a known road to running code:
    // the engine hands none of them anything, and every frame's navigation
    // to one is refused below as well.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // The window shows no page icon; asked for, the icon of a kept page is
    // a request outside the pages the gate lets through, refused and logged
    // as if the page had reached for this machine.
    settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    m_hostToken = QStringLiteral("quendly-press-") + QString::fromLatin1(randomSecret(16)) + QLatin1Char(' ');
    scripts().insert(documentCreationCall("press-report", {m_hostToken}));
    // The window judges the widgets itself, in its own world, with the
    // check the page carries for a visitor's browser: what the page's own
    // copy or anything else of the page writes never reaches the window.
    QWebEngineScript widgetCheck = documentCreationCall(
        "widget-check", widgetCheckScript(), {qint64(widgetDrawWait.count()), m_hostToken});
    widgetCheck.setRunsOnSubFrames(false);
    scripts().insert(widgetCheck);
    // The program never accepts a certificate the engine refuses. In the
    // page, a widget whose host's certificate was refused looks like one
    // whose host cannot be reached; the page is told which it was.
    connect(this, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError &error) {
        QWebEngineCertificateError refused = error;
        refused.rejectCertificate();
        const QString host = error.url().adjusted(QUrl::RemoveUserInfo).authority();
        qCInfo(lcHost).noquote() << "refused the certificate of" << host << "in a preview:" << error.description();
        runHostScript(this, "certificate-refused", {host});
    });
}

bool PreviewWebPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        const QString address = url.toString();
        return !isMainFrame && (address == QLatin1String("about:blank") || address == QLatin1String("about:srcdoc"));
    }
    // A frame goes where it will inside the page; nothing of it leaves.
    if (!isMainFrame || type == NavigationTypeTyped || type == NavigationTypeReload)
        return true;
    if (type == NavigationTypeLinkClicked || type == NavigationTypeFormSubmitted)
        m_view->offerLink(url, type == NavigationTypeFormSubmitted);
    return false;
}

QWebEnginePage *PreviewWebPage::createWindow(WebWindowType type)
{
    if (!workaroundOn("window-requests"))
        return QWebEnginePage::createWindow(type);
    QPointer<PreviewView> view = m_view;
    return new WindowRequest(profile(), this, [view](const QUrl &url, NavigationType type) {
        if (view)
            view->offerLink(url, type == NavigationTypeFormSubmitted);
    });
}

// A page's questions are told in its own window and answered at once, never
// as the engine's modal dialogs: those hold up the whole program, and a page
// that asks for ever would keep its user from the builder.
void PreviewWebPage::javaScriptAlert(const QUrl &, const QString &message)
{
    emit dialogRequested(DialogKind::Alert, message);
}

bool PreviewWebPage::javaScriptConfirm(const QUrl &, const QString &message)
{
    emit dialogRequested(DialogKind::Confirm, message);
    return false;
}

bool PreviewWebPage::javaScriptPrompt(const QUrl &, const QString &message, const QString &, QString *)
{
    emit dialogRequested(DialogKind::Prompt, message);
    return false;
}

void PreviewWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                              const QString &)
{
    if (message.startsWith(m_hostToken)) {
        const QJsonObject pressed = QJsonDocument::fromJson(message.mid(m_hostToken.size()).toUtf8()).object();
        const QString kind = pressed.value(QLatin1String("kind")).toString();
        if (kind == QLatin1String("widgets")) {
            emit widgetStatesReported(
                QJsonDocument::fromJson(pressed.value(QLatin1String("states")).toString().toUtf8()).object());
            return;
        }
        const QUrl destination(pressed.value(QLatin1String("url")).toString());
        const QJsonObject press = pressed.value(QLatin1String("press")).toObject();
        m_view->notePress(kind == QLatin1String("link")        ? PressJudge::Pressed::Link
                          : kind == QLatin1String("form")      ? PressJudge::Pressed::Form
                          : kind == QLatin1String("post-form") ? PressJudge::Pressed::PostForm
                                                               : PressJudge::Pressed::Nothing,
                          destination,
                          {press.value(QLatin1String("key")).toBool(),
                           QPointF(press.value(QLatin1String("x")).toDouble(), press.value(QLatin1String("y")).toDouble())});
        return;
    }
    // A preview's console is the page's business, and a page can write to it
    // without end (the engine reports every dialog call it ignores in the
    // sandbox there): written out, it would keep the program busy with it.
    // Its category is off unless asked for.
    qCDebug(lcPreviewConsole).noquote() << message;
}

} // namespace quendly
