#pragma once

#include <QByteArray>
#include <QUrl>

#include <functional>

namespace quendly {

class PreviewWindow;

// Opens the answer to the preview form's post in a preview window of its
// own. For a preview address on this machine it first makes sure the
// program's preview service answers there: it starts one in this process
// when nothing holds the address (the first Preview, or another instance has
// since quit), uses another instance's when that is what answers, and shows
// a message instead of posting when another program holds the address.
void openPreview(const QUrl &action, const QByteArray &formBody, const std::function<void(PreviewWindow *)> &opened);

} // namespace quendly
