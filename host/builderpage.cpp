#include "builderpage.h"

#include "previewopener.h"
#include "previewwindow.h"

#include <QFontInfo>
#include <QMessageBox>
#include <QPointer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace quendly {
namespace {

BuilderPage::AlertHandler &alertHandler()
{
    static BuilderPage::AlertHandler handler;
    return handler;
}

// Text areas of the page script's browser offer createTextRange(), whose
// execCommand("Copy") puts the range's text on the clipboard. Chromium has
// neither, so the page gets a small stand-in before any of its own script runs.
const char textRangeScript[] = R"JS(
(function () {
    if (HTMLTextAreaElement.prototype.createTextRange)
        return;
    HTMLTextAreaElement.prototype.createTextRange = function () {
        var text = this.value;
        return {
            text: text,
            execCommand: function (command) {
                if (String(command).toLowerCase() !== "copy")
                    return false;
                var put = function (event) {
                    event.clipboardData.setData("text/plain", text);
                    event.preventDefault();
                };
                document.addEventListener("copy", put, true);
                try {
                    return document.execCommand("copy");
                } finally {
                    document.removeEventListener("copy", put, true);
                }
            }
        };
    };
})();
)JS";

// Tab from the page's last field, or Shift+Tab from its first, hands the
// focus back to the window; the engine does not pass that on to Qt here, so
// this script, in a world of its own, keeps the key from the page and says so.
const char tabEdgesScript[] = R"JS(
(function () {
    function stops() {
        return Array.prototype.filter.call(document.querySelectorAll("input, select, textarea, button, a[href]"),
            function (e) {
                if (e.disabled || e.type === "hidden" || e.tabIndex < 0 || !e.getClientRects().length)
                    return false;
                var style = getComputedStyle(e);
                return style.visibility === "visible" && style.display !== "none";
            });
    }
    window.addEventListener("keydown", function (event) {
        if (event.key !== "Tab" || event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented)
            return;
        var all = stops(), at = all.indexOf(document.activeElement);
        if (event.shiftKey ? at > 0 : at < all.length - 1 && (at >= 0 || all.length))
            return;
        event.preventDefault();
        console.info("@TOKEN@" + (event.shiftKey ? "back" : "on"));
    }, true);
})();
)JS";

} // namespace

const QString BuilderPage::leaveToken = QStringLiteral("quendly-focus-leaves-page:");

BuilderPage::BuilderPage(QObject *parent)
    : QWebEnginePage(parent)
{
    QWebEngineSettings *s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // The page asks for Verdana. Where it is missing the engine would fall
    // back to a serif face; the sans face the desktop offers instead reads
    // as the page was drawn.
    s->setFontFamily(QWebEngineSettings::StandardFont, QFontInfo(QFont(QStringLiteral("Verdana"))).family());

    QWebEngineScript textRange;
    textRange.setName(QStringLiteral("quendly-text-range"));
    textRange.setInjectionPoint(QWebEngineScript::DocumentCreation);
    textRange.setWorldId(QWebEngineScript::MainWorld);
    textRange.setRunsOnSubFrames(false);
    textRange.setSourceCode(QString::fromLatin1(textRangeScript));
    scripts().insert(textRange);
}

QString BuilderPage::writtenPageScript() const
{
    return QString::fromLatin1(tabEdgesScript).replace(QLatin1String("@TOKEN@"), leaveToken);
}

void BuilderPage::setAlertHandler(AlertHandler handler)
{
    alertHandler() = std::move(handler);
}

void BuilderPage::javaScriptAlert(const QUrl &, const QString &message)
{
    if (alertHandler()) {
        alertHandler()(message);
        return;
    }
    QMessageBox::warning(QWebEngineView::forPage(this), QStringLiteral("Quendly"), message);
}

void BuilderPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                           const QString &message, int lineNumber,
                                           const QString &sourceID)
{
    if (level == InfoMessageLevel && message.startsWith(leaveToken)) {
        emit focusLeaving(message.mid(leaveToken.size()) == QLatin1String("on"));
        return;
    }
    if (level == ErrorMessageLevel)
        emit scriptError(message, lineNumber);
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

QWebEnginePage *BuilderPage::createWindow(WebWindowType)
{
    // The window's first navigation tells what asked for it. Only the
    // preview form's post gets a window, and that is a preview window of its
    // own making, with no tie back to this page.
    QPointer<BuilderPage> self = this;
    return new WindowRequest(profile(), [self](const QUrl &url, NavigationType type) {
        if (self && type == NavigationTypeFormSubmitted)
            self->postPreview(url);
    });
}

void BuilderPage::postPreview(const QUrl &action)
{
    // The form as the engine sends it (line breaks as CR LF, UTF-8), read in
    // a world of our own so that nothing the page defines takes part.
    const QString read = QStringLiteral(
        "(function () { var form = document.querySelector('form[name=previewform]'), body = new URLSearchParams();"
        " new FormData(form).forEach(function (value, name) {"
        "  body.append(name, String(value).replace(/\\r\\n|\\r|\\n/g, '\\r\\n')); });"
        " return [form.action, body.toString()]; })()");
    runJavaScript(read, QWebEngineScript::ApplicationWorld, [this, action](const QVariant &result) {
        const QVariantList values = result.toList();
        if (values.size() != 2 || QUrl(values[0].toString()) != action)
            return;
        openPreview(action, values[1].toString().toUtf8(), [self = QPointer<BuilderPage>(this)](PreviewWindow *window) {
            if (self)
                emit self->windowOpened(window->view());
        });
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
