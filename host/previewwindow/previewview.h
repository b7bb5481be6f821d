#pragma once

#include <QElapsedTimer>
#include <QUrl>
#include <QWebEngineView>

namespace quendly {

// The view of a preview. It knows when its user last clicked or pressed a
// key in it and, as its page reports it from the frame where that happened,
// where the pressed element leads: a link's address, or where a submit
// button's form goes. An address the page would follow is handed to the
// default browser only if it is that one, once for each such action, so that
// a page's script, in any frame, cannot open addresses of its own.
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

    // Where the element the user just pressed leads, as a frame's page
    // reported it: to a link's address, to a form's, or nowhere.
    enum class Pressed { Nothing, Link, Form };
    void notePress(Pressed kind, const QUrl &destination);

protected:
    void childEvent(QChildEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A click or key press begins: what the last one was on no longer counts.
    void userAction();
    bool recentAction() const;
    bool pressedOn(const QUrl &url, bool form) const;
    void follow(const QUrl &url);

    QElapsedTimer m_userAction;
    bool m_targetKnown = false;
    Pressed m_pressed = Pressed::Nothing;
    QUrl m_target;
    // Addresses offered before the page said what was pressed.
    struct Offer
    {
        QUrl url;
        bool form;
    };
    QList<Offer> m_offered;
};

} // namespace quendly
