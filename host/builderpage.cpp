#include "builderpage.h"

#include "hostscripts.h"
#include "logging.h"
#include "windowrequest.h"

#include <QFontInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace quendly {
namespace {

// What the host's scripts write on the console: the focus leaves the page;
// code was generated with the user's own IDs.
const QLatin1String leaveToken("quendly-focus-leaves-page:");
const QLatin1String idsToken("quendly-ids-used:");

} // namespace

BuilderPage::BuilderPage(QObject *parent)
    : QWebEnginePage(parent)
{
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // Engine workaround, checked on Qt 6.4.2: the standard font.
    // The page asks for Verdana. Where it is missing the engine would fall
    // back to a serif face; the sans face the desktop offers instead reads
    // as the page was drawn.
    s->setFontFamily(QWebEngineSettings::StandardFont, QFontInfo(QFont(QStringLiteral("Verdana"))).family());

    scripts().insert(documentCreationScript("text-range", false));
}

QString BuilderPage::writtenPageScript() const
{
    return hostScript("tab-edges") + QLatin1Char('\n') + hostScript("accessibility") + QLatin1Char('\n')
           + hostScript("affiliate-ids") + QLatin1Char('(')
           + QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(m_keptIds)).toJson(QJsonDocument::Compact))
           + QStringLiteral(");\n");
}

void BuilderPage::javaScriptAlert(const QUrl &, const QString &message)
{
    if (m_alertHandler) {
        m_alertHandler(message);
        return;
    }
    QMessageBox::warning(QWebEngineView::forPage(this), QStringLiteral("Quendly"), message);
}

void BuilderPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                           int lineNumber, const QString &sourceID)
{
    if (level == InfoMessageLevel && message.startsWith(leaveToken)) {
        emit focusLeaving(message.mid(leaveToken.size()) == QLatin1String("on"));
        return;
    }
    if (level == InfoMessageLevel && message.startsWith(idsToken)) {
        const QJsonDocument ids = QJsonDocument::fromJson(message.mid(idsToken.size()).toUtf8());
        if (ids.isObject() && !ids.object().isEmpty())
            emit idsUsed(ids.object().toVariantMap());
        return;
    }
    if (level == ErrorMessageLevel) {
        qCWarning(lcPage).noquote() << "script error, line" << lineNumber << ":" << message;
        emit scriptError(message, lineNumber);
    }
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

QWebEnginePage *BuilderPage::createWindow(WebWindowType)
{
    // The window's first navigation tells what asked for it. Only the
    // preview form's post goes on, as a request to the host; nothing else
    // the page or its windows open is shown.
    QPointer<BuilderPage> self = this;
    return new WindowRequest(profile(), this, [self](const QUrl &url, NavigationType type) {
        if (!self)
            return;
        if (type == NavigationTypeFormSubmitted)
            self->readPreviewForm(url);
        else
            qCInfo(lcPage) << "the page asked for a window it does not get:" << url.toDisplayString();
    });
}

void BuilderPage::readPreviewForm(const QUrl &action)
{
    QPointer<BuilderPage> self = this;
    runJavaScript(hostScript("read-preview-form"), QWebEngineScript::ApplicationWorld,
                  [self, action](const QVariant &result) {
                      if (!self)
                          return;
                      const QVariantList values = result.toList();
                      if (values.size() != 2) {
                          qCWarning(lcPage) << "Preview cannot go on: the page has no preview form to read";
                          return;
                      }
                      if (QUrl(values[0].toString()) != action) {
                          qCWarning(lcPage) << "Preview cannot go on: a form for"
                                            << action.toDisplayString() << "was posted, but the preview form is for"
                                            << values[0].toString();
                          return;
                      }
                      emit self->previewRequested(action, values[1].toString().toUtf8());
                  });
}

void BuilderPage::triggerAction(WebAction action, bool checked)
{
    // The page holds what the user typed and can be made only by the host's
    // write: it is not reloaded, nor taken back or forward.
    if (action == Reload || action == ReloadAndBypassCache || action == Back || action == Forward)
        return;
    QWebEnginePage::triggerAction(action, checked);
}

bool BuilderPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    // The host's own navigation to a blank document, which it then writes,
    // is the only load this page takes.
    return !isMainFrame || (type == NavigationTypeTyped && url == QUrl(QStringLiteral("about:blank")));
}

} // namespace quendly
