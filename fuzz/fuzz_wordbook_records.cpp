// The wordbook's readers: the word list's records, a word handed to its detail page and back,
// its saved examples, and the dictionary's senses and groups laid out as cards. Input: one JSON
// value, read as the word list, as a word and as a dictionary answer.
#include "fuzz_support.h"

#include "api_exception.h"
#include "senses.h"
#include "vocab_list_model.h"
#include "word_record.h"

using namespace orvi;

namespace {

void readWordList(const Json &list) {
    if (!list.is_array()) return;
    QList<WordPtr> words;
    for (const Json &record : list) {
        if (!record.is_object()) return; // the screen rejects the whole list
        words.append(Word::from(record));
    }
    VocabListModel model;
    model.setWords(words);
    const auto roles = model.roleNames();
    for (int row = 0; row < model.rowCount(); ++row)
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            model.data(model.index(row), it.key());
    for (const WordPtr &word : words) {
        word->headline();
        word->matches(word->termLower.left(2));
    }
    // A filtered list keeps the same words.
    QList<WordPtr> shown;
    for (const WordPtr &word : words)
        if (word->matches(QStringLiteral("a"))) shown.append(word);
    model.setWords(shown);
    FUZZ_CHECK(model.rowCount() == shown.size());
}

void readWord(const Json &record) {
    // The detail page gets the record through QML and reads it back.
    Json back = fromVariant(toVariant(record));
    if (!back.is_object()) back = Json::object();
    senses::examples(back.contains("examples") ? back["examples"] : Json());
    textAt(back, "term");
    textAt(back, "ipa");
    has(back, "meaningVi");
}

void readSenses(const Json &answer) {
    senses::Kept kept;
    try {
        kept = senses::keep(answer);
    } catch (const ShapeError &) {
        return;
    }
    FUZZ_CHECK(kept.senses.is_array() && kept.groups.is_array());
    if (!kept.groups.empty()) {
        const senses::GroupLayout layout = senses::layoutGroups(kept.groups);
        int cards = 0;
        for (const senses::GroupLine &line : layout.lines)
            if (line.heading.isEmpty()) {
                senses::groupCard(line.number, line.group);
                ++cards;
            }
        FUZZ_CHECK(cards <= senses::kMaxCards);
        FUZZ_CHECK(layout.hidden >= 0);
        senses::moreLine(layout.hidden);
    } else if (senses::worthShowing(kept.senses)) {
        int number = 0;
        for (const Json &sense : kept.senses)
            senses::senseCard(++number, sense);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto value = fuzz::parseJson(data, size);
    if (!value) return 0;
    readWordList(*value);
    if (value->is_object()) {
        readWordList(value->contains("items") ? (*value)["items"] : Json());
        readWord(*value);
    }
    readSenses(*value);
    return 0;
}
