#pragma once

#include <QLoggingCategory>

namespace quendly {
// The host: windows, start-up, links, the browser component.
Q_DECLARE_LOGGING_CATEGORY(lcHost)
// The builder page: what its script reports and what it asks of the host.
Q_DECLARE_LOGGING_CATEGORY(lcPage)
// What preview pages write on their consoles: off unless asked for
// (QT_LOGGING_RULES="quendly.preview.console.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lcPreviewConsole)
} // namespace quendly
