/*
 * Turns server JSON into ReviewCard values and bounded whole numbers. Text fields are read
 * leniently: a missing key or a non-text, non-number value gives an empty string. Only a card
 * lacking an object "vocab", an id or a term is rejected.
 */
#include "review_json.h"

#include <algorithm>
#include <cmath>

namespace orvi {

namespace {

// A string as it is, a number as the server wrote it; anything else is no text.
QString textOf(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get_ref<const std::string &>());
    // The number is written as the JSON serializer prints it, for example 42 as "42" and 1.5 as
    // "1.5".
    if (value.is_number()) return QString::fromStdString(value.dump());
    return {};
}

QString textAt(const Json &record, const char *key) {
    auto it = record.find(key);
    return it == record.end() ? QString() : textOf(*it);
}

} // namespace

std::optional<ReviewCard> ReviewCard::read(const Json &card) {
    if (!card.is_object()) return std::nullopt;
    auto vocab = card.find("vocab");
    if (vocab == card.end() || !vocab->is_object()) return std::nullopt;
    ReviewCard out;
    out.id = textAt(card, "id");
    // The term is trimmed before the emptiness check, so a term of only whitespace drops the card.
    out.term = textAt(*vocab, "term").trimmed();
    if (out.id.isEmpty() || out.term.isEmpty()) return std::nullopt;
    out.ipa = textAt(*vocab, "ipa").trimmed();
    // The meaning is kept untrimmed, unlike the other vocab fields.
    out.meaningVi = textAt(*vocab, "meaningVi");
    out.sourceSentence = textAt(*vocab, "sourceSentence").trimmed();
    return out;
}

namespace review {

QList<ReviewCard> readCards(const Json &cards) {
    QList<ReviewCard> queue;
    for (const Json &card : cards)
        if (auto read = ReviewCard::read(card)) queue.append(*read);
    return queue;
}

std::optional<qint64> wholeAt(const Json &record, const char *key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return std::nullopt;
    const double value = it->get<double>();
    // NaN and infinities are rejected here, so the cast below always receives a finite value.
    if (!std::isfinite(value)) return std::nullopt;
    // Truncation goes toward zero, then the value is clamped: 3.9 gives 3, -3.9 gives -3 and 5e12
    // gives 1000000000.
    return qint64(std::clamp(std::trunc(value), -1e9, 1e9));
}

} // namespace review

} // namespace orvi
