/*
 * Defines the logging category lcPreview under the name "quendly.preview".
 */
#include "previewlog.h"

namespace quendly {
Q_LOGGING_CATEGORY(lcPreview, "quendly.preview")
} // namespace quendly
