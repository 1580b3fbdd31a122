#pragma once

#include "json.h"

#include <QString>

namespace orvi {

// An identifier as one path segment: everything but letters, digits and "-._~" is
// percent-encoded, so no identifier can reach another resource. "." and ".." throw ShapeError.
QString pathSegment(const QString &id);

// A query value, form-encoded: space as "+", reserved characters percent-encoded.
QString formEncode(const QString &value);

// First unpacking steps of an answer; a wrong shape throws ShapeError.
Json expectObject(Json answer);
Json listUnder(const Json &answer, const char *key);
Json listUnderOrEmpty(const Json &answer, const char *key);

} // namespace orvi
