#pragma once

#include <QWebEnginePage>

#include <functional>

class QWebEngineView;

namespace quendly {

// The engine page that holds the builder page. It gives the page script the
// few things it expects of its browser: text ranges that copy to the
// clipboard, modal alerts, and a new window for the preview form's post. It
// keeps the written page in place: no link, script, form or reload, from the
// page or from any window it opened, takes it elsewhere.
class BuilderPage final : public QWebEnginePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BuilderPage)

public:
    using AlertHandler = std::function<void(const QString &message)>;

    explicit BuilderPage(QObject *parent = nullptr);

    void triggerAction(WebAction action, bool checked = false) override;

    // What a written page gets besides its text, as a script for the world
    // the host writes from.
    QString writtenPageScript() const;

    // Tests record alerts instead of showing a modal box nobody will close.
    static void setAlertHandler(AlertHandler handler);

signals:
    // A script error reported by the engine (uncaught exception, syntax error).
    void scriptError(const QString &message, int line);
    // Tab (`forward`) or Shift+Tab left the page's first or last field.
    void focusLeaving(bool forward);
    // The preview form's post opened a window to show its answer.
    void windowOpened(QWebEngineView *view);

protected:
    void javaScriptAlert(const QUrl &securityOrigin, const QString &message) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    static const QString leaveToken;
    void postPreview(const QUrl &action);
};

} // namespace quendly
