#pragma once

#include "json.h"

#include <QString>

// Reading the speaking practice's word list and the service's score of an attempt.
namespace orvi::speaking {

// The word list: the answer when it is a list, else an empty one.
Json wordList(Json answer);
// A text field of a record (a word's term or IPA, a score's feedback); empty unless it is a string.
QString textAt(const Json &record, const char *key);
// The score as "{score}/100", the number as the service wrote it; empty without a number.
QString scoreText(const Json &result);
// The score's band: "high" from 75, "mid" from 40, else "low" (a missing score too).
QString scoreTone(const Json &result);

} // namespace orvi::speaking
