#pragma once

#include <QLoggingCategory>

namespace quendly {
// The preview service: refused requests, listen failures.
Q_DECLARE_LOGGING_CATEGORY(lcPreview)
} // namespace quendly
