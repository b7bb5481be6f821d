#include "logging.h"

namespace quendly {
Q_LOGGING_CATEGORY(lcHost, "quendly.host")
Q_LOGGING_CATEGORY(lcPage, "quendly.page")
Q_LOGGING_CATEGORY(lcPreviewConsole, "quendly.preview.console", QtWarningMsg)
} // namespace quendly
