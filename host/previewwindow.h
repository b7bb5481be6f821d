#pragma once

#include <QElapsedTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWidget>

#include <functional>

class QLabel;
class QStackedLayout;
class QWebEngineProfile;

namespace quendly {

// A page that stands in for a window a page asked for. It shows nothing:
// the first navigation the engine starts in it is handed to `decide` and
// refused, and the stand-in goes.
class WindowRequest final : public QWebEnginePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowRequest)

public:
    using Decide = std::function<void(const QUrl &url, NavigationType type)>;
    WindowRequest(QWebEngineProfile *profile, Decide decide);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    Decide m_decide;
};

// The view of a preview. It knows when its user last clicked or pressed a
// key in it, and which link that was on: a link the page follows is handed
// to the default browser only if it is that one (or the click was inside a
// frame, whose links it cannot see), once for each such action, so that a
// page's script cannot open addresses of its own.
class PreviewView final : public QWebEngineView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewView)

public:
    explicit PreviewView(QWidget *parent = nullptr);

    // A link (or, with `form`, a form) the page would follow: it goes to the
    // default browser once a click or key press of the last second is known
    // to have been on it, now or when the page has said what was clicked.
    void offerLink(const QUrl &url, bool form);

protected:
    void childEvent(QChildEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Asks the page which link the action at `point` (or its focus) is on.
    void noteTarget(const QPoint *point);

    bool recentAction() const;
    void follow(const QUrl &url);

    QElapsedTimer m_userAction;
    bool m_targetKnown = false;
    QUrl m_target;
    bool m_inFrame = false;
    // Links offered before the page said what was clicked.
    QList<QUrl> m_offered;
};

// A top-level window for a store preview, apart from the builder page: its
// page runs in a browser profile, and so a render process, of its own, has
// no window that opened it, opens no windows, and sends the links its user
// follows to the default browser. Closing it frees it and leaves the program
// running.
class PreviewWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PreviewWindow)

public:
    explicit PreviewWindow(QWidget *parent = nullptr);

    QWebEngineView *view() const { return m_view; }
    // The words shown in place of the page, if any.
    QString message() const;

    // Shows the answer to a form post.
    void post(const QUrl &action, const QByteArray &formBody);
    // Shows a message in place of the page.
    void showMessage(const QString &text);

    // The profile every preview page lives in.
    static QWebEngineProfile *profile();

private:
    PreviewView *m_view;
    QLabel *m_message;
    QStackedLayout *m_stack;
};

} // namespace quendly
