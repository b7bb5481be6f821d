#include "builderpage.h"

#include "previewwindow.h"

#include <QFontInfo>
#include <QMessageBox>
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

} // namespace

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
    if (level == ErrorMessageLevel)
        emit scriptError(message, lineNumber);
    QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
}

QWebEnginePage *BuilderPage::createWindow(WebWindowType)
{
    // Every request for a window, a posted preview among them, gets a window
    // of its own; returning this page would replace the builder page.
    auto *window = new PreviewWindow(profile());
    window->show();
    emit windowOpened(window->view());
    return window->view()->page();
}

} // namespace quendly
