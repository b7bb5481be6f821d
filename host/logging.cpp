#include "logging.h"

namespace quendly {
Q_LOGGING_CATEGORY(lcHost, "quendly.host")
Q_LOGGING_CATEGORY(lcPage, "quendly.page")
} // namespace quendly
