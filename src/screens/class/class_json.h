#pragma once

#include "json.h"

#include <QString>
#include <QVariantMap>
#include <optional>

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

// The rows the class pages show, each read from one record.
// Only the number 1 closes a class; true, "1" and anything else leave it open.
bool isClosed(const Json &record);
// A class of the list: id, title ("Lớp" without a name), "GV: {teacher}[ · đã đóng]", closed.
QVariantMap classRow(const Json &record);
// The joined class: `classId`, or else the `id` of `class`; nothing when neither is there.
QString joinedId(const Json &answer);
// A material: title, body and its address as text only ("🔗 {url}").
QVariantMap materialRow(const Json &record);
// A word set handed out: title and "{termCount} từ · đã vào Ôn tập".
QVariantMap assignmentRow(const Json &record);
// A test the learner has done: `done` is exactly true.
bool isDone(const Json &test);
// A test of the class: its tag, title, "{maxScore} điểm · …" and whether it is done.
QVariantMap testRow(const Json &record);
// The tag of a test's type: "Bài KT", "Đầu vào", "Đầu ra", or "KT" for any other.
QString testTag(const Json &type);

// A test's deadline in epoch milliseconds: an integer as it is, a real number's whole part;
// nothing for any other value, or a number no 64-bit integer holds.
std::optional<qint64> deadlineOf(const Json &value);
// Whole seconds from now to the deadline, rounded up: 0 once it has passed, at most INT_MAX.
int secondsLeft(qint64 deadlineMs, qint64 nowMs);

} // namespace orvi::classes
