#pragma once

#include "json.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The rows and lines of the course pages, each read from the records the service sends.
namespace orvi::courses {

// A course of the catalogue: id, title, subtitle, facts, enrolled.
QVariantMap courseRow(const Json &record);

// The course page (`data` is the whole answer: course, modules, rating, progress, certificate).
// A lesson of a chapter: id, title, icon (a tick once done), done.
QVariantMap lessonRow(const Json &record);
// A chapter: "[🔒 ]Chương {n}: {title}[  ({doneCount}/{itemCount})]", locked, its opening line
// ("Mở khoá vào {date}") when locked, else its lessons.
QVariantMap chapterRow(const Json &record, int number);
// Every chapter under `modules`, numbered from 1.
QVariantList chapterRows(const Json &data);
// "⭐ {avg} ({count} đánh giá)", only when the count is a number above 0.
QString ratingLine(const Json &data);
// The progress bar's share, 0 to 1.
double progressShare(const Json &data);
// "Hoàn thành {done}/{total} mục · {percent}%", 0 for a missing number.
QString progressLine(const Json &data);
// "Xem chứng chỉ" once issued, "Nhận chứng chỉ" when it may be claimed, else nothing.
QString certificateLabel(const Json &data);
// The course's outcomes as "• {outcome}" lines.
QStringList outcomeLines(const Json &course);

// The lesson page (`lesson` is the answer's lesson record).
// A quiz: title, "✓ {score}/{maxScore}" once done or "{maxScore} điểm · Chưa làm", done.
QVariantMap quizRow(const Json &record);
// Comments as {header "{name} · {time}", body}.
QVariantList commentRows(const Json &list);
// The video's address, only for a lesson of type "video".
QString videoUrl(const Json &lesson);
// "📚 {termCount} từ đã vào tab Ôn tập.", only when the count is a number above 0.
QString wordsLine(const Json &lesson);

} // namespace orvi::courses
