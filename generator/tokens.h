#pragma once

#include <QString>

namespace quendly {

// The widget templates never hold "<", ">", the double quote, the apostrophe
// or the word "script"; they write each as an escape token. Preview code is
// posted in that token form, so whatever renders it turns the tokens back.
QString expandEscapeTokens(QString code);

} // namespace quendly
