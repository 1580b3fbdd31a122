/*
 * Turns a graded exam review into lists of maps for the screen. reviewQuestions gives one map per
 * question, wrong ones first, and reviewTasks gives one per task with its criteria marks. Missing
 * or mistyped fields become empty text, 0 words or an empty mark, and entries that are not objects
 * are skipped.
 */
#include "exam_review.h"

#include "exam_json.h"

#include <QVariantMap>

namespace orvi::exam {

namespace {
bool isTrue(const Json &o, const char *key) {
    const auto it = o.find(key);
    // Only a real true counts; a missing flag, "true" or 1 all count as wrong.
    return it != o.end() && it->is_boolean() && it->get<bool>();
}
} // namespace

QVariantList reviewQuestions(const Json &review) {
    QVariantList wrong, right;
    if (!review.is_object()) return wrong;
    for (const Json &q : listAt(review, "questions")) {
        if (!q.is_object()) continue;
        const bool correct = isTrue(q, "correct");
        QVariantMap row{{QStringLiteral("id"), textForm(q.value("id", Json()))},
                        {QStringLiteral("prompt"), textAt(q, "prompt")},
                        {QStringLiteral("part"), textAt(q, "part")},
                        {QStringLiteral("skill"), textAt(q, "skill")},
                        {QStringLiteral("answer"), textAt(q, "answer")},
                        {QStringLiteral("right"), textAt(q, "right")},
                        {QStringLiteral("correct"), correct}};
        (correct ? right : wrong).append(row);
    }
    // Wrong questions lead, and each group keeps the review's order.
    return wrong + right;
}

QVariantList reviewTasks(const Json &review) {
    QVariantList out;
    if (!review.is_object()) return out;
    for (const Json &t : listAt(review, "tasks")) {
        if (!t.is_object()) continue;
        QVariantList criteria;
        for (const Json &c : listAt(t, "criteria")) {
            if (!c.is_object()) continue;
            const auto band = c.find("band"), max = c.find("max");
            QString mark;
            // Band 6.5 with max 9 reads "6.5/9", and a band without max reads "6.5"; without a
            // numeric band the mark stays empty even when max is present.
            if (band != c.end() && band->is_number())
                mark =
                    numberText(*band) +
                    (max != c.end() && max->is_number() ? QStringLiteral("/") + numberText(*max) : QString());
            criteria.append(QVariantMap{{QStringLiteral("label"), textAt(c, "label")},
                                        {QStringLiteral("band"), mark},
                                        {QStringLiteral("feedback"), textAt(c, "feedback")}});
        }
        const auto score = t.find("score");
        const auto words = t.find("words");
        // words must be an integer, so 250.0 or "250" show as 0; a missing or non-numeric score
        // shows as empty text.
        out.append(QVariantMap{
            {QStringLiteral("id"), textForm(t.value("id", Json()))},
            {QStringLiteral("prompt"), textAt(t, "prompt")},
            {QStringLiteral("skill"), textAt(t, "skill")},
            {QStringLiteral("words"), words != t.end() && words->is_number_integer() ? words->get<int>() : 0},
            {QStringLiteral("score"),
             score != t.end() && score->is_number() ? numberText(*score) : QString()},
            {QStringLiteral("criteria"), criteria}});
    }
    return out;
}

} // namespace orvi::exam
