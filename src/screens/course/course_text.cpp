/*
 * Formatting helpers that turn the JSON fields of courses, lessons and comments into display text;
 * each function reads only its arguments and keeps no state. The two date readers share the
 * withinCalendar bound, so a non-finite or huge number gives empty text instead of a converted
 * date.
 */
#include "course_text.h"

#include "class_json.h"

#include <QDateTime>
#include <QStringList>

#include <cmath>

namespace orvi::courses {

using namespace classes;

QString levelLabel(const QString &level) {
    if (level == u"beginner") return QStringLiteral("Cơ bản");
    if (level == u"intermediate") return QStringLiteral("Trung cấp");
    if (level == u"advanced") return QStringLiteral("Nâng cao");
    return level;
}

QString courseFacts(const Json &course) {
    QStringList parts;
    // The rating part appears whenever valueAt gives a non-null value, so a rating of 0 still
    // shows as "⭐ 0".
    if (!valueAt(course, "rating").is_null()) parts << QStringLiteral("⭐ ") + textAt(course, "rating");
    // This part is added unconditionally, unlike the others, which depend on their field being
    // non-empty.
    parts << inserted(course, "items") + QStringLiteral(" mục");
    const QString level = textAt(course, "level");
    if (!level.isEmpty()) parts << levelLabel(level);
    const QString duration = textAt(course, "durationText");
    if (!duration.isEmpty()) parts << QStringLiteral("⏳ ") + duration;
    return parts.join(QStringLiteral(" · "));
}

QString fmtDate(qint64 milliseconds) {
    const QDate d = QDateTime::fromMSecsSinceEpoch(milliseconds).toLocalTime().date();
    // The args fill %1, %2 and %3 in order, so the day comes first and no part is zero-padded.
    return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

namespace {
// Beyond a few thousand years there is no date to show.
bool withinCalendar(double ms) {
    // 1e14 ms is roughly 3,170 years either side of 1970; NaN and the infinities fail isfinite
    // before the comparison.
    return std::isfinite(ms) && std::abs(ms) < 1e14;
}
} // namespace

QString dateAt(const Json &milliseconds) {
    if (!milliseconds.is_number()) return {};
    const double ms = milliseconds.get<double>();
    // trunc drops the fraction toward zero, so 1.9 becomes 1 and -1.9 becomes -1; the bound check
    // keeps the cast to qint64 in range.
    return withinCalendar(ms) ? fmtDate(qint64(std::trunc(ms))) : QString();
}

QString commentTime(const Json &createdAt) {
    QDateTime at;
    if (createdAt.is_number()) {
        const double ms = createdAt.get<double>();
        // Here the cast itself truncates toward zero, which matches dateAt's explicit trunc.
        if (withinCalendar(ms)) at = QDateTime::fromMSecsSinceEpoch(qint64(ms));
    } else if (createdAt.is_string()) {
        const QString text = QString::fromStdString(createdAt.get<std::string>()).trimmed();
        // The text is trimmed so surrounding spaces do not break parsing; the form with
        // milliseconds is tried first, then plain ISO.
        at = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!at.isValid()) at = QDateTime::fromString(text, Qt::ISODate);
    }
    // Null, boolean, object or unparsable values all end here with empty text.
    if (!at.isValid()) return {};
    return at.toLocalTime().toString(QStringLiteral("HH:mm d/M/yyyy"));
}

QString kindIcon(const QString &type) {
    if (type == u"video") return QStringLiteral("play_circle");
    if (type == u"reading") return QStringLiteral("article");
    if (type == u"vocab") return QStringLiteral("style");
    if (type == u"quiz") return QStringLiteral("quiz");
    return QStringLiteral("description");
}

QString holderOf(const QString &email) {
    // Only the first '@' splits, so "a@b@c" gives "a".
    const qsizetype at = email.indexOf(u'@');
    return at < 0 ? email : email.left(at);
}

bool isTrue(const Json &record, const char *key) {
    const Json v = valueAt(record, key);
    // A string "true" or the number 1 does not count.
    return v.is_boolean() && v.get<bool>();
}

} // namespace orvi::courses
