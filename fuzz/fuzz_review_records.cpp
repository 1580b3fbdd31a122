// The review's readers: today's due cards as the cards it shows, and the statistics' whole numbers.
// Input: one JSON value, read as the due cards and as the statistics.
#include "fuzz_support.h"

#include "review_json.h"

using namespace orvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto value = fuzz::parseJson(data, size);
    if (!value) return 0;
    const QList<ReviewCard> cards = review::readCards(*value);
    FUZZ_CHECK(cards.size() <= qsizetype(value->size()));
    for (const ReviewCard &card : cards) {
        // A card the learner grades has something to show and an id to send.
        FUZZ_CHECK(!card.id.isEmpty());
        FUZZ_CHECK(!card.term.isEmpty() && card.term == card.term.trimmed());
        FUZZ_CHECK(card.ipa == card.ipa.trimmed());
    }
    for (const char *key : {"dueToday", "streak"}) {
        const auto whole = review::wholeAt(*value, key);
        FUZZ_CHECK(!whole || (*whole >= -1000000000 && *whole <= 1000000000));
    }
    return 0;
}
