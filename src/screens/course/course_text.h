#pragma once

#include "json.h"

#include <QString>

// The course pages' small texts, each with its own rule.
namespace orvi::courses {

// "beginner" is "Cơ bản", "intermediate" "Trung cấp", "advanced" "Nâng cao"; any other level as it is.
QString levelLabel(const QString &level);
// The small line of a catalogue card: "⭐ {rating}", "{items} mục", the level, "⏳ {duration}",
// each only when present ("{items} mục" always), joined with " · ".
QString courseFacts(const Json &course);
// Milliseconds since the epoch as "{day}/{month}/{year}" in the local time zone, without leading
// zeros (5/3/2025).
QString fmtDate(qint64 milliseconds);
// A date field of epoch milliseconds as fmtDate writes it; empty when it is not a number or lies
// beyond any calendar (1e300 has no integer to stand for it).
QString dateAt(const Json &milliseconds);
// A comment's time as "HH:mm d/M/yyyy" in local time, from epoch milliseconds or ISO 8601 text;
// empty when it is missing or cannot be read.
QString commentTime(const Json &createdAt);
// The icon of a lesson's kind: play, article, flash card, quiz, or a document for any other.
QString kindIcon(const QString &type);
// The certificate's holder: the e-mail up to its first at sign, the whole text without one.
QString holderOf(const QString &email);
// A boolean field that is exactly true.
bool isTrue(const Json &record, const char *key);

} // namespace orvi::courses
