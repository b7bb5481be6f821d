#pragma once

#include "pressjudge.h"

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

    // Where the element the user pressed leads, as a frame's page reported
    // it, and which press that was (PressJudge).
    void notePress(PressJudge::Pressed kind, const QUrl &destination, const PressJudge::Press &press);

signals:
    // The page went for `url`, which its user did not press: it stays in
    // the preview and goes nowhere.
    void linkKept(const QUrl &url);
    // The user pressed a form that posts to `url`: what it sends would not
    // reach the browser, so it stays in the preview.
    void postingFormKept(const QUrl &url);

protected:
    void childEvent(QChildEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool recentAction() const;
    // Hands the verdict's address to the browser; says what stays.
    void carryOut(const PressJudge::Verdict &verdict);

    PressJudge m_judge;
    QElapsedTimer m_userAction;
};

} // namespace quendly
