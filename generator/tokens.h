#pragma once

#include <QByteArray>
#include <QString>

namespace quendly {

// The widget templates never hold "<", ">", the double quote, the apostrophe
// or the word "script"; they write each as an escape token. Preview code is
// posted in that token form, so whatever renders it turns the tokens back.
//
//   token     stands for
//   -LllL-    <
//   -GggG-    >
//   -DddD-    "   (double quote)
//   -SssS-    '   (apostrophe)
//   -ScpT-    script
//
// So "-LllL--ScpT- src=-DddD-x.js-DddD--GggG-" reads <script src="x.js">.
// The templates' placeholders (-KEY-, -CAMPID-, -AMZID-, ...) are filled by
// the page script before the escape tokens are turned back.
//
// The store code that preview code stands for: its escape tokens turned into
// characters and, as generation does, the Canada widget's "&lt1=_blank" put
// back where the page's parser had decoded it. Tokens are read in one pass
// from left to right, as the page script reads them, so a token's text that
// a value begins or ends with is never joined to a template's own hyphen.
QString storeCodeFromPreview(const QString &previewCode);

// The same for UTF-8 text, in place: every token is at least as long as what
// it stands for, so a megabyte of preview code needs no second megabyte.
void storeCodeFromPreviewInPlace(QByteArray &previewCode);

} // namespace quendly
