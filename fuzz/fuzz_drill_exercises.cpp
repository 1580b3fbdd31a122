// The drills' exercise records, read into question cards and answered. Input: the exercise list
// as JSON.
#include "fuzz_support.h"

#include "exercise.h"
#include "question_card_state.h"

using namespace orvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto items = fuzz::parseJson(data, size);
    // Count is the whole list's size, so with 20 items only the first 16 are read and none of them
    // is the last card.
    if (!items || !items->is_array()) return 0;
    const int count = int(items->size());
    for (int i = 0; i < count && i < 16; ++i) {
        const Exercise exercise = Exercise::read((*items)[std::size_t(i)], i);
        // An exercise that is neither malformed nor an ordering one must point its answer at one
        // of its options.
        FUZZ_CHECK(exercise.malformed || exercise.isOrder() ||
                   (exercise.answer >= 0 && exercise.answer < exercise.options.size()));
        QuestionCardState card(exercise, i, count, i + 1 == count);
        card.header();
        card.optionLabels();
        card.tones();
        card.showsPassage();
        // The word bank holds every option only for a well-formed ordering exercise, and is empty
        // otherwise.
        FUZZ_CHECK(card.bank().size() == (card.isOrder() && !card.malformed() ? exercise.options.size() : 0));
        if (card.isOrder()) {
            // The loop ends only because each place(0) takes a tile out of the bank.
            while (!card.bank().isEmpty())
                card.place(0);
            card.check();
            FUZZ_CHECK(card.malformed() || card.graded());
        } else {
            // A negative answer index is picked as option 0.
            card.pick(exercise.answer < 0 ? 0 : exercise.answer);
        }
        // These texts are read after answering, when the card shows its result.
        card.verdict();
        card.correctSentence();
        card.heardPassage();
        card.explanation();
        card.nextLabel();
    }
    return 0;
}
