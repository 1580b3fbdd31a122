/*
 * Builds the exception and its what() text once, e.g. "ApiException(413, too_large)".
 */
#include "api_exception.h"

namespace orvi {

ApiException::ApiException(int status, QString error)
    : m_status(status), m_error(std::move(error)),
      m_what("ApiException(" + std::to_string(status) + ", " + m_error.toStdString() + ")") {}

} // namespace orvi
