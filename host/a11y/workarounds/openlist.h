#pragma once

#include <QString>

class QAccessibleInterface;

namespace quendly {

// Workaround open-list (workarounds.h): an opened list's entries. While a
// page's list is open, the engine marks the entry the user has moved to as
// selected in its accessibility tree, but reports nothing: no focus, no
// selection, and the page itself is held until the list closes. This reads
// that mark. Returns the name of the entry marked in the open list that
// has the focus, somewhere under `root`; a null string if no list is open.
QString openListEntry(QAccessibleInterface *root);

} // namespace quendly
