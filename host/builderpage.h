#pragma once

#include <QWebEnginePage>

#include <functional>

namespace quendly {

// The engine page that holds the builder page. It gives the page script the
// few things it expects of its browser: text ranges that copy to the
// clipboard, modal alerts, and the preview form's post, which it hands to
// the host as a request instead of loading it. It keeps the written page in
// place: no link, script, form or reload, from the page or from any window
// it opened, takes it elsewhere.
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

    // Where the page's alerts go instead of a modal message box (tests
    // record them, as nobody would close the box).
    void setAlertHandler(AlertHandler handler) { m_alertHandler = std::move(handler); }
    // The user's own IDs, filled into every page written from now on.
    void setKeptIds(const QVariantMap &ids) { m_keptIds = ids; }

signals:
    // A script error reported by the engine (uncaught exception, syntax error).
    void scriptError(const QString &message, int line);
    // Tab (`forward`) or Shift+Tab left the page's first or last field.
    void focusLeaving(bool forward);
    // The preview form was posted: `formBody` is the form as the engine
    // would send it to `action`.
    void previewRequested(const QUrl &action, const QByteArray &formBody);
    // Code was generated with these of the user's own IDs and countries.
    void idsUsed(const QVariantMap &ids);

protected:
    void javaScriptAlert(const QUrl &securityOrigin, const QString &message) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void readPreviewForm(const QUrl &action);

    AlertHandler m_alertHandler;
    QVariantMap m_keptIds;
};

} // namespace quendly
