/*
 * Turns the service's JSON records for the course and lesson pages into QVariantMap rows and
 * display strings. Each function reads only its argument and builds a new value, using the classes
 * accessors and the courses text helpers for field access and formatting. Row maps use fixed key
 * names, and chapterRows and chapterRow build on lessonRow in turn. Count and number fields are
 * checked before use, so a missing or non-numeric value hides a line or shows 0 instead of a stray
 * value.
 */
#include "course_json.h"

#include "class_json.h"
#include "course_text.h"

#include <algorithm>

namespace orvi::courses {

using namespace classes;

namespace {

// A number shown as the server sent it, 0 when it is missing.
QString numberOrZero(const Json &record, const char *key) {
    const Json v = valueAt(record, key);
    // Only a null value becomes "0"; any other value, including a string, is shown as textOf gives
    // it.
    return v.is_null() ? QStringLiteral("0") : textOf(v);
}

} // namespace

QVariantMap courseRow(const Json &record) {
    return {{QStringLiteral("id"), textAt(record, "id")},
            {QStringLiteral("title"), textOr(record, "title", QString())},
            {QStringLiteral("subtitle"), textAt(record, "subtitle")},
            {QStringLiteral("facts"), courseFacts(record)},
            {QStringLiteral("enrolled"), isTrue(record, "enrolled")}};
}

QVariantMap lessonRow(const Json &record) {
    const bool done = isTrue(record, "done");
    return {
        {QStringLiteral("id"), textAt(record, "id")},
        {QStringLiteral("title"), textOr(record, "title", QString())},
        {QStringLiteral("icon"), done ? QStringLiteral("check_circle") : kindIcon(textAt(record, "type"))},
        {QStringLiteral("done"), done}};
}

QVariantMap chapterRow(const Json &record, int number) {
    const bool locked = isTrue(record, "locked");
    // Example: chapter 2 titled "Ngữ pháp" shows "🔒 Chương 2: Ngữ pháp" when locked, or "Chương 2:
    // Ngữ pháp  (3/5)" when unlocked with doneCount 3 and itemCount 5.
    QString heading = locked ? QStringLiteral("🔒 ") : QString();
    heading += QStringLiteral("Chương %1: %2").arg(number).arg(inserted(record, "title"));
    QString unlockLine;
    QVariantList lessons;
    // A locked chapter has no lessons and no count, only its unlock-date line; an unlocked one has
    // an empty unlockLine.
    if (locked) {
        const Json at = valueAt(record, "unlockAt");
        unlockLine = QStringLiteral("Mở khoá vào ");
        unlockLine += dateAt(at);
    } else {
        heading +=
            QStringLiteral("  (%1/%2)").arg(inserted(record, "doneCount"), inserted(record, "itemCount"));
        for (const Json &lesson : listAt(record, "items"))
            lessons.append(lessonRow(lesson));
    }
    return {{QStringLiteral("heading"), heading},
            {QStringLiteral("locked"), locked},
            {QStringLiteral("unlockLine"), unlockLine},
            {QStringLiteral("lessons"), lessons}};
}

QVariantList chapterRows(const Json &data) {
    QVariantList chapters;
    // Chapters are numbered by their position in modules, starting at 1, not by any field of the
    // record.
    int number = 0;
    for (const Json &chapter : listAt(data, "modules"))
        chapters.append(chapterRow(chapter, ++number));
    return chapters;
}

QString ratingLine(const Json &data) {
    const Json rating = valueAt(data, "rating");
    const Json count = valueAt(rating, "count");
    // A missing, non-numeric, zero or negative count hides the line; the average is not checked.
    if (!count.is_number() || count.get<double>() <= 0) return {};
    return QStringLiteral("⭐ %1 (%2 đánh giá)").arg(inserted(rating, "avg"), textOf(count));
}

double progressShare(const Json &data) {
    const Json percent = valueAt(valueAt(data, "progress"), "percent");
    if (!percent.is_number()) return 0;
    // Example: percent 45 gives 0.45, 120 is clamped to 1 and -5 to 0, and a missing or
    // non-numeric percent gives 0.
    return std::clamp(percent.get<double>() / 100.0, 0.0, 1.0);
}

QString progressLine(const Json &data) {
    const Json p = valueAt(data, "progress");
    // Example: progress {done: 3, total: 8} with no percent gives "Hoàn thành 3/8 mục · 0%".
    return QStringLiteral("Hoàn thành %1/%2 mục · %3%")
        .arg(numberOrZero(p, "done"), numberOrZero(p, "total"), numberOrZero(p, "percent"));
}

QString certificateLabel(const Json &data) {
    const Json cert = valueAt(data, "certificate");
    // issued is checked before eligible, so a certificate that has been issued is never offered to
    // be claimed again.
    if (isTrue(cert, "issued")) return QStringLiteral("Xem chứng chỉ");
    if (isTrue(cert, "eligible")) return QStringLiteral("Nhận chứng chỉ");
    return {};
}

QStringList outcomeLines(const Json &course) {
    QStringList out;
    for (const Json &o : listAt(course, "outcomes"))
        out << QStringLiteral("• ") + textOf(o);
    return out;
}

QVariantMap quizRow(const Json &record) {
    const bool done = isTrue(record, "done");
    return {{QStringLiteral("title"), textOr(record, "title", QString())},
            {QStringLiteral("subtitle"),
             done ? QStringLiteral("✓ %1/%2").arg(inserted(record, "score"), inserted(record, "maxScore"))
                  : inserted(record, "maxScore") + QStringLiteral(" điểm · Chưa làm")},
            {QStringLiteral("done"), done}};
}

QVariantList commentRows(const Json &list) {
    QVariantList rows;
    // The header joins the author's name and the formatted creation time, for example "An ·
    // {time}"; a missing body gives an empty body.
    for (const Json &record : list)
        rows.append(QVariantMap{{QStringLiteral("header"), inserted(record, "name") + QStringLiteral(" · ") +
                                                               commentTime(valueAt(record, "createdAt"))},
                                {QStringLiteral("body"), textOr(record, "body", QString())}});
    return rows;
}

QString videoUrl(const Json &lesson) {
    // The url is returned only for lessons of type "video"; for other types it is ignored even
    // when present.
    if (textAt(lesson, "type") != u"video") return {};
    return textAt(lesson, "url");
}

QString wordsLine(const Json &lesson) {
    const Json count = valueAt(lesson, "termCount");
    // The same rule as ratingLine: a missing, non-numeric, zero or negative termCount hides the
    // line.
    if (!count.is_number() || count.get<double>() <= 0) return {};
    return QStringLiteral("📚 %1 từ đã vào tab Ôn tập.").arg(textOf(count));
}

} // namespace orvi::courses
