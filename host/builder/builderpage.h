#pragma once

#include "storeoptions.h"

#include <QWebEnginePage>

#include <functional>

namespace quendly {

// The engine page that holds the builder page. It gives the page script the
// few things it expects of its browser: text ranges that copy to the
// clipboard and modal alerts; and it adds what the host needs of a written
// page: names for screen readers, Tab out at its edges, the user's kept
// IDs, and the preview form's post as a request to the host. It keeps the
// written page in place: no link, script, form or reload, from the page or
// from any window it opened, takes it elsewhere.
class BuilderPage final : public QWebEnginePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BuilderPage)

public:
    using AlertHandler = std::function<void(const QString &message)>;

    explicit BuilderPage(QObject *parent = nullptr);
    ~BuilderPage() override;

    void triggerAction(WebAction action, bool checked = false) override;

    // Runs what a freshly written page gets besides its text, each script
    // on its own, so that one that fails takes nothing else with it; then
    // calls `done`.
    void addHostParts(std::function<void()> done);

    // Where the page's alerts go instead of a modal message box (tests
    // record them, as nobody would close the box).
    void setAlertHandler(AlertHandler handler) { m_alertHandler = std::move(handler); }
    // The user's own IDs, filled into every page written from now on.
    void setKeptIds(const QVariantMap &ids) { m_keptIds = ids; }
    // The store options of the page written from now on, and of the one
    // written already: its code window shows them, and its code and preview
    // carry them.
    void setStoreOptions(const StoreOptions &options);

    // The code and the preview code for a store the page made (`store` as
    // it came with a preview request), with `options`: what Save and a
    // preview need when the options change after the store was made.
    using StoreMade = std::function<void(bool ok, const QString &code, const QString &previewCode)>;
    void remakeStore(const QVariantMap &store, const StoreOptions &options, StoreMade done);

signals:
    // A script error reported by the engine (uncaught exception, syntax error).
    void scriptError(const QString &message, int line);
    // One of the host's scripts threw; the page works on without it.
    void hostScriptFailed(const QString &script, const QString &error);
    // The written page lacks elements the host relies on (pagecontract.h).
    void elementsMissing(const QStringList &names);
    // The preview form was posted to `action`: `previewCode` is the value
    // of its field (line breaks as LF).
    void previewRequested(const QUrl &action, const QString &previewCode, const QString &keyword,
                          const QVariantMap &store);
    // "Save as web page…" was pressed: `code` is the code window's text.
    void saveRequested(const QString &code, const QString &keyword);
    // The user set the store options in the code window.
    void storeOptionsChanged(const StoreOptions &options);
    // Code was generated with these of the user's own IDs and countries.
    void idsUsed(const QVariantMap &ids);
    // Something a screen reader is to be told that the engine does not tell it.
    void announcementRequested(const QString &message);
    // The page, or a link or form in it, tried to take it to `url`; it stays.
    void navigationRefused(const QUrl &url);

protected:
    void javaScriptAlert(const QUrl &securityOrigin, const QString &message) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    void addHostPart(const char *script, const QJsonArray &args, std::function<void(const QJsonValue &)> then = {});

    AlertHandler m_alertHandler;
    QVariantMap m_keptIds;
    StoreOptions m_storeOptions;
    // Answers that arrive while the page goes are for nobody.
    bool m_closing = false;
};

} // namespace quendly
