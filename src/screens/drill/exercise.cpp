/*
 * Turns one raw JSON exercise record into an Exercise, using lenient readers that turn missing or
 * mistyped text keys into empty strings. read fills the text fields first and only then checks the
 * options and, for records that are not ordering, the answer index. A malformed record therefore
 * still keeps its key and whatever text was read before the failing check. kindLabel picks the
 * card's category label from the skill and type.
 */
#include "exercise.h"

namespace orvi {

namespace {
// Empty when the key is absent or holds anything but a string, so a number under "prompt" reads as
// empty, not as its digits.
QString textAt(const Json &record, const char *key) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return {};
    return QString::fromStdString(it->get<std::string>());
}
} // namespace

QString Exercise::textOf(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    // Non-strings use their JSON text: the number 7 gives "7" and the array [1,2] gives "[1,2]".
    return QString::fromStdString(value.dump());
}

// Skill checks come first, so a record with skill vocab and type order gets the vocab label, not
// the ordering one.
QString Exercise::kindLabel() const {
    if (skill == u"vocab") return QStringLiteral("Từ vựng");
    if (skill == u"reading") return QStringLiteral("Đọc hiểu");
    if (isListening()) return QStringLiteral("Nghe hiểu");
    if (isOrder()) return QStringLiteral("Sắp xếp câu");
    return QStringLiteral("Ngữ pháp");
}

Exercise Exercise::read(const Json &record, int position) {
    Exercise e;
    e.key = QStringLiteral("#%1").arg(position);
    if (!record.is_object()) {
        e.malformed = true;
        return e;
    }
    // A null id keeps the "#position" key; any other id becomes its text form, so id 12 gives
    // "12".
    if (const auto id = record.find("id"); id != record.end() && !id->is_null()) e.key = textOf(*id);
    e.type = textAt(record, "type");
    e.skill = textAt(record, "skill");
    e.level = textAt(record, "level");
    e.passage = textAt(record, "passage");
    e.prompt = textAt(record, "prompt");
    e.explanation = textAt(record, "explanationVi");
    e.audioUrl = QUrl(textAt(record, "audioUrl"));

    const auto options = record.find("options");
    if (options == record.end() || !options->is_array() || options->empty()) {
        e.malformed = true;
        return e;
    }
    for (const Json &option : *options)
        e.options << textOf(option);
    // Ordering records carry no answer: the options themselves are the sentence in its right
    // order, and answer stays -1.
    if (!e.isOrder()) {
        // 2 is an index; 2.0, "2" and true are not.
        const auto answer = record.find("answer");
        if (answer == record.end() || !answer->is_number_integer()) {
            e.malformed = true;
            return e;
        }
        const auto index = answer->get<std::int64_t>();
        // With three options only 0, 1 and 2 pass; 3 or -1 marks the record malformed.
        if (index < 0 || index >= e.options.size()) {
            e.malformed = true;
            return e;
        }
        e.answer = int(index);
    }
    return e;
}

} // namespace orvi
