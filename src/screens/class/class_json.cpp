/*
 * Reads loosely typed class answers into strings and row maps for the class screens without
 * throwing on a missing key or a wrong type. valueAt() turns an absent key or a non-object record
 * into null. The text helpers differ only in what null becomes: empty, a fallback, or the word
 * null. The row builders combine these into the QVariantMaps the QML lists show. The last two
 * functions turn a deadline value into milliseconds, and milliseconds into whole seconds
 * remaining.
 */
#include "class_json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orvi::classes {

QString textOf(const Json &value) {
    if (value.is_null()) return {};
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string &>());
    // Numbers, booleans, arrays and objects come out as their JSON text: 3 gives "3" and true
    // gives "true".
    return QString::fromStdString(value.dump());
}

Json valueAt(const Json &record, const char *key) {
    if (!record.is_object()) return nullptr;
    const auto it = record.find(key);
    return it == record.end() ? Json(nullptr) : *it;
}

QString textAt(const Json &record, const char *key) {
    return textOf(valueAt(record, key));
}

QString textOr(const Json &record, const char *key, const QString &fallback) {
    const Json value = valueAt(record, key);
    return value.is_null() ? fallback : textOf(value);
}

QString inserted(const Json &record, const char *key) {
    const Json value = valueAt(record, key);
    // Example: a missing termCount gives "null từ · đã vào Ôn tập".
    return value.is_null() ? QStringLiteral("null") : textOf(value);
}

Json listAt(const Json &record, const char *key) {
    Json value = valueAt(record, key);
    return value.is_array() ? value : Json::array();
}

bool isClosed(const Json &record) {
    const Json archived = valueAt(record, "archived");
    // Only a number equal to 1 counts as closed; true, "1" or 2 leave the class open.
    return archived.is_number() && archived.get<double>() == 1.0;
}

QVariantMap classRow(const Json &record) {
    const bool closed = isClosed(record);
    // A missing teacher gives "GV: " with nothing after it, since the fallback is empty.
    QString subtitle = QStringLiteral("GV: ") + textOr(record, "teacher", QString());
    if (closed) subtitle += QStringLiteral(" · đã đóng");
    return {{QStringLiteral("id"), textAt(record, "id")},
            {QStringLiteral("title"), textOr(record, "name", QStringLiteral("Lớp"))},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("closed"), closed}};
}

QString joinedId(const Json &answer) {
    const QString direct = textAt(answer, "classId");
    if (!direct.isEmpty()) return direct;
    // Falls back to class.id when classId is absent or empty; a missing class reads as null, and
    // textAt turns that into an empty string.
    return textAt(valueAt(answer, "class"), "id");
}

QVariantMap materialRow(const Json &record) {
    const QString url = textAt(record, "url");
    return {{QStringLiteral("title"), textAt(record, "title")},
            {QStringLiteral("body"), textAt(record, "body")},
            // Text only: a teacher's address is never opened from here.
            {QStringLiteral("link"), url.isEmpty() ? QString() : QStringLiteral("🔗 ") + url}};
}

QVariantMap assignmentRow(const Json &record) {
    return {
        {QStringLiteral("title"), textAt(record, "title")},
        {QStringLiteral("subtitle"), inserted(record, "termCount") + QStringLiteral(" từ · đã vào Ôn tập")}};
}

bool isDone(const Json &test) {
    const Json done = valueAt(test, "done");
    // Only a boolean true counts; 1 or "true" leave the test not done.
    return done.is_boolean() && done.get<bool>();
}

QVariantMap testRow(const Json &record) {
    const bool done = isDone(record);
    QString subtitle = inserted(record, "maxScore") + QStringLiteral(" điểm · ");
    subtitle += done
                    ? QStringLiteral("✓ %1/%2 điểm").arg(inserted(record, "score"), inserted(record, "myMax"))
                    : QStringLiteral("Chưa làm");
    return {{QStringLiteral("tag"), testTag(valueAt(record, "type"))},
            {QStringLiteral("title"), textAt(record, "title")},
            {QStringLiteral("subtitle"), subtitle},
            {QStringLiteral("done"), done}};
}

QString testTag(const Json &type) {
    // The JSON value is compared with a string, so any non-string type, null included, falls
    // through to "KT".
    if (type == "quiz") return QStringLiteral("Bài KT");
    if (type == "placement") return QStringLiteral("Đầu vào");
    if (type == "exit") return QStringLiteral("Đầu ra");
    return QStringLiteral("KT");
}

std::optional<qint64> deadlineOf(const Json &value) {
    // Read as a signed integer, one past the largest wrapped round to a time long passed.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    // Integers are taken as they are; the unsigned ones too large for qint64 were already refused
    // above.
    if (value.is_number_integer()) return value.get<qint64>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // Beyond these an integer cannot hold it; such a deadline is no deadline.
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18) return std::nullopt;
        // trunc drops the fraction toward zero: 1500.9 gives 1500, and -1500.9 gives -1500.
        return qint64(std::trunc(d));
    }
    return std::nullopt;
}

int secondsLeft(qint64 deadlineMs, qint64 nowMs) {
    // The difference of two 64-bit times need not fit in one; doubles hold it, to the millisecond
    // for any date within 285,000 years of the epoch.
    const double left = std::ceil((double(deadlineMs) - double(nowMs)) / 1000.0);
    // A deadline already passed gives 0; more than INT_MAX seconds is clamped to INT_MAX.
    return left < 0 ? 0 : int(std::min(left, double(std::numeric_limits<int>::max())));
}

} // namespace orvi::classes
