#pragma once

#include <QString>

namespace quendly {

// The widget templates never hold "<", ">", the double quote, the apostrophe
// or the word "script"; they write each as an escape token. Preview code is
// posted in that token form, so whatever renders it turns the tokens back.
//
// The store code that preview code stands for: its escape tokens turned into
// characters and, as generation does, the Canada widget's "&lt1=_blank" put
// back where the page's parser had decoded it.
QString storeCodeFromPreview(const QString &previewCode);

} // namespace quendly
