#pragma once

#include <QJsonObject>
#include <QWebEnginePage>

namespace quendly {

class PreviewView;

// A preview's page: third-party scripts. Every frame of it may go to http
// and https addresses only (frames may also be blank), and no address of any
// other scheme reaches the desktop. It may load frames and reload itself;
// anything else its main frame would go to is a link, which goes to the
// default browser when it is where the element its user pressed leads. Its
// dialogs are answered at once, as cancelled, and told to whoever shows the
// page (dialogRequested), which is its own window's business.
class PreviewWebPage final : public QWebEnginePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewWebPage)

public:
    enum class DialogKind { Alert, Confirm, Prompt };
    Q_ENUM(DialogKind)

    PreviewWebPage(QWebEngineProfile *profile, PreviewView *view);

signals:
    // The page called alert, confirm or prompt, and was answered already.
    void dialogRequested(quendly::PreviewWebPage::DialogKind kind, const QString &text);
    // The page's widget check has judged (more of) its widgets: `states` as
    // it left them on the root element ({done, widgets: [...]}).
    void widgetStatesReported(const QJsonObject &states);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage *createWindow(WebWindowType type) override;
    void javaScriptAlert(const QUrl &securityOrigin, const QString &message) override;
    bool javaScriptConfirm(const QUrl &securityOrigin, const QString &message) override;
    bool javaScriptPrompt(const QUrl &securityOrigin, const QString &message, const QString &defaultValue,
                          QString *result) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;

private:
    PreviewView *m_view;
    // What the host's scripts put before their reports (presses in each
    // frame, the widget states of the main one), which the page's own
    // script cannot know.
    QString m_hostToken;
};

} // namespace quendly
