/*
 * Matches the addresses a page goes for with the user's last press. A press opens a round, a
 * report says where it led, and offers are checked against that; offers that come before the
 * report wait for it. The first match closes the round by clearing m_pressMade, and later offers
 * are then kept in the preview until the next press.
 */
#include "pressjudge.h"

#include <utility>

namespace quendly {
namespace {

// Addresses offered before a report that are kept waiting, at most; more
// is a page that goes for addresses without end.
constexpr qsizetype maxOffered = 16;

// Two key presses match whatever the key, and a key never matches the mouse. Mouse points may
// differ by one on each axis: x of 100.4 matches 101, but not 102.
bool samePress(const PressJudge::Press &a, const PressJudge::Press &b)
{
    if (a.key || b.key)
        return a.key == b.key;
    return qAbs(a.screen.x() - b.screen.x()) <= 1 && qAbs(a.screen.y() - b.screen.y()) <= 1;
}

} // namespace

// A link must match in full. A form is compared without query and fragment, so a target ending in
// search matches the same address sent with q=tea.
bool PressJudge::leadsTo(const QUrl &url, bool form) const
{
    // A form sent by GET carries its fields in the query.
    const auto place = [](const QUrl &address) { return address.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment); };
    switch (m_pressed) {
    case Pressed::Link:
        return !form && url == m_target;
    case Pressed::Form:
    case Pressed::PostForm:
        return form && place(url) == place(m_target);
    case Pressed::Nothing:
        break;
    }
    return false;
}

PressJudge::Verdict PressJudge::pressed(const Press &press)
{
    Verdict verdict;
    // Offers still waiting belong to the press before, so they are given back as kept, not judged
    // by the new one.
    for (const Offer &offer : std::exchange(m_offered, {}))
        verdict.kept.append(offer.url);
    m_pressMade = true;
    m_press = press;
    m_targetKnown = false;
    m_pressed = Pressed::Nothing;
    m_target.clear();
    return verdict;
}

PressJudge::Verdict PressJudge::reported(Pressed kind, const QUrl &destination, const Press &press, bool recent)
{
    Verdict verdict;
    // A stale, late or second report yields an empty verdict and leaves waiting offers where they
    // are.
    if (!m_pressMade || !recent || m_targetKnown || !samePress(press, m_press))
        return verdict;
    m_targetKnown = true;
    m_pressed = kind;
    m_target = destination;
    for (const Offer &offer : std::exchange(m_offered, {})) {
        // The first matching offer wins; a second one for the same address is kept.
        if (verdict.follow.isEmpty() && verdict.posted.isEmpty() && leadsTo(offer.url, offer.form))
            (m_pressed == Pressed::PostForm ? verdict.posted : verdict.follow) = offer.url;
        else
            verdict.kept.append(offer.url);
    }
    // One address for each press.
    if (!verdict.follow.isEmpty() || !verdict.posted.isEmpty())
        m_pressMade = false;
    return verdict;
}

PressJudge::Verdict PressJudge::offered(const QUrl &url, bool form, bool recent)
{
    Verdict verdict;
    if (!m_pressMade || !recent) {
        verdict.kept.append(url);
    } else if (m_targetKnown) {
        if (leadsTo(url, form)) {
            (m_pressed == Pressed::PostForm ? verdict.posted : verdict.follow) = url;
            m_pressMade = false;
        } else {
            verdict.kept.append(url);
        }
    } else if (m_offered.size() < maxOffered) {
        // The empty verdict returned here means undecided: the address turns up in a later one,
        // from reported or pressed.
        m_offered.append({url, form});
    } else {
        verdict.kept.append(url);
    }
    return verdict;
}

} // namespace quendly
