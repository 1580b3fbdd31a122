#pragma once

#include "json.h"

#include <QString>

// Reading the class and test records the service sends, each key with its own default.
namespace orvi::classes {

// A value "as text": strings as they are, nothing for null or a missing key, anything else in
// its JSON form (an id of 42 is "42").
QString textOf(const Json &value);
// The value under `key` as text; nothing when it is missing or the record is not an object.
QString textAt(const Json &record, const char *key);
// A text field: its string, or `fallback` when it is missing or null; any other value in its
// JSON form.
QString textOr(const Json &record, const char *key, const QString &fallback);
// A number put into a sentence as the server sent it: 5 as "5", 4.5 as "4.5", and a missing
// value as "null", so that a record that lacks it shows that it does.
QString inserted(const Json &record, const char *key);
// The value under `key`, or null.
Json valueAt(const Json &record, const char *key);
// The list under `key`, or an empty list when it is missing or not a list.
Json listAt(const Json &record, const char *key);

} // namespace orvi::classes
