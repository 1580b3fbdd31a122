#pragma once

#include <QString>
#include <exception>

namespace orvi {

// The Vietnamese message for a failure, or the caller's own fallback.
QString apiMsg(const std::exception &error, const QString &fallback);
QString apiMsg(const std::exception_ptr &error, const QString &fallback);

} // namespace orvi
