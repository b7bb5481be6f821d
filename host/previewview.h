#pragma once

#include <QElapsedTimer>
#include <QUrl>
#include <QWebEngineView>

namespace quendly {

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

} // namespace quendly
