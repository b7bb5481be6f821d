#pragma once

#include <QLoggingCategory>

namespace quendly {
// The host: windows, start-up, links, the browser component.
Q_DECLARE_LOGGING_CATEGORY(lcHost)
// The builder page: what its script reports and what it asks of the host.
Q_DECLARE_LOGGING_CATEGORY(lcPage)
} // namespace quendly
