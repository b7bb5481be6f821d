#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace quendly {

// How long the page's check gives each widget to draw, after the page's
// load event, before judging what a visitor sees of it. The widget hosts'
// scripts draw within a second or two on a slow line; the window showing
// the page waits far longer than this for the outcome.
inline constexpr std::chrono::milliseconds widgetDrawWait{3000};

// The page's widget check: one function expression of how long a widget
// has to draw and, where the program's window runs it in its own world, the
// token it reports behind (widget-check.js says more).
const QString &widgetCheckScript();

// The store page that posted preview code stands for: the code with its
// escape tokens turned into characters, wrapped the way generation wraps it,
// titled "Preview". The head carries a small script that judges what a
// visitor would see of each widget and, where one is missing, puts a box in
// its place saying why; the body is the store code and nothing else.
QByteArray previewPage(const QString &previewCode);

// The same for UTF-8 preview code with LF line ends, made in the code's own
// buffer and one more of the page's size.
QByteArray previewPageOfCode(QByteArray code);

// The page for a whole form body, decoded where it stands, or nothing when
// the body has no field "preview". Form encoding sends line breaks as CR LF;
// they are read back as the LF the code was made with.
std::optional<QByteArray> previewPageOfFormBody(QByteArray body);

// What the page puts before and after the store code.
const QByteArray &previewPageHead();
const QByteArray &previewPageTail();

} // namespace quendly
