#pragma once

#include "json.h"

#include <QString>

namespace orvi::exam {

// A JSON value as the learner reads it: text as it is, numbers by numberText, null as "".
QString textForm(const Json &value);
// An integer without decimals; a real number in the shortest form that reads back to the same
// value, with one zero decimal when it is whole ("7.0", "6.5", "0.1").
QString numberText(const Json &number);
// Listed only when `published` is the number 1 or true; a missing value counts as 0.
bool isPublished(const Json &paper);
// "{targetLevel} · {timeLimitMin} phút", each part only when present.
QString paperSubtitle(const Json &paper);
// The result row's label for a score key; unknown keys as they are.
QString scoreKeyLabel(const QString &key);
// The text of o[key] when it is text, else "".
QString textAt(const Json &o, const char *key);
// o[key] when it is a list, else an empty list.
const Json &listAt(const Json &o, const char *key);

} // namespace orvi::exam
