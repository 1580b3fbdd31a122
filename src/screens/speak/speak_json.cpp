/*
 * JSON readers for the speaking practice that never throw on shape: a missing or mistyped field
 * gives an empty list, an empty text or the "low" band.
 */
#include "speak_json.h"

namespace orvi::speaking {

Json wordList(Json answer) {
    return answer.is_array() ? std::move(answer) : Json::array();
}

QString textAt(const Json &record, const char *key) {
    if (!record.is_object()) return {};
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}

QString scoreText(const Json &result) {
    const auto it = result.find("score");
    if (it == result.end() || !it->is_number()) return {};
    // dump() keeps the number as the JSON holds it, so 82 gives "82/100" and 82.5 gives
    // "82.5/100".
    return QString::fromStdString(it->dump()) + QStringLiteral("/100");
}

QString scoreTone(const Json &result) {
    const auto it = result.find("score");
    const double s = (it != result.end() && it->is_number()) ? it->get<double>() : 0.0;
    // The bounds are inclusive: 75 is "high", 74.9 and 40 are "mid", 39.9 is "low".
    if (s >= 75) return QStringLiteral("high");
    if (s >= 40) return QStringLiteral("mid");
    return QStringLiteral("low");
}

} // namespace orvi::speaking
