#pragma once

#include <QList>
#include <QPointF>
#include <QUrl>

#include <chrono>

namespace quendly {

// Whether an address a preview's page goes for is where its user pressed.
// The view tells it of each click or key press, as it sees them before the
// engine does; the page's host world reports, from the frame where the
// press landed, where the pressed element leads; and the engine offers each
// address the page's main frame would go to. An offer goes out only when a
// press of the last userActionTime is known to have been on it, once for
// each press; a report of an earlier press, which can come after the next
// press has begun, counts for nothing. Knows no time of its own: callers
// say whether the last press is still recent.
class PressJudge
{
public:
    // How long after a click or key press a link may still be taken for its
    // doing: a page's handler that opens a window runs within milliseconds
    // of the press, on a busy machine within a few hundred; a second leaves
    // no room for a page to open one later on its own.
    static constexpr std::chrono::milliseconds userActionTime{1000};

    // A press: made with a key, or with the mouse at this point of the
    // screen (the page has it from the same event, give or take a rounding).
    struct Press
    {
        bool key = false;
        QPointF screen;
    };
    // A form that posts sends data the browser would not get: it is never
    // handed on, but said to be the one pressed.
    enum class Pressed { Nothing, Link, Form, PostForm };

    // What became of offered addresses: the one to hand to the browser, if
    // any, those that stay in the preview, and a posting form that was
    // pressed, which stays too.
    struct Verdict
    {
        QUrl follow;
        QList<QUrl> kept;
        QUrl posted;
    };

    // A click or key press begins; what the last one was on no longer counts.
    Verdict pressed(const Press &press);
    // The page reports where a press led.
    Verdict reported(Pressed kind, const QUrl &destination, const Press &press, bool recent);
    // The page would go to `url` (with `form`, sending a form there).
    Verdict offered(const QUrl &url, bool form, bool recent);

private:
    bool leadsTo(const QUrl &url, bool form) const;

    bool m_pressMade = false;
    Press m_press;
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
