#pragma once

#include "json.h"

#include <QString>
#include <QVariant>

namespace orvi {

// A server value "as text": strings as they are, nothing for null or a missing key, any other
// value in its JSON form (an id of 7 is "7").
QString textOf(const Json &value);
// The value under a key of an object as text; nothing when the record is not an object.
QString textAt(const Json &record, const char *key);
// Present and not null.
bool has(const Json &record, const char *key);

// For handing records to the views and back.
QVariant toVariant(const Json &value);
Json fromVariant(const QVariant &value);

} // namespace orvi
