// The speaking practice's readers: the word list, a word's term and IPA, and the service's score
// of an attempt with its band and feedback. Input: one JSON value, read as the word list and as
// a score.
#include "fuzz_support.h"

#include "speak_json.h"

using namespace orvi;
using namespace orvi::speaking;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto value = fuzz::parseJson(data, size);
    if (!value) return 0;
    const Json words = wordList(*value);
    FUZZ_CHECK(words.is_array());
    for (const Json &word : words) {
        textAt(word, "term");
        textAt(word, "ipa");
    }
    const QString score = scoreText(*value);
    FUZZ_CHECK(score.isEmpty() || score.endsWith(QStringLiteral("/100")));
    const QString tone = scoreTone(*value);
    FUZZ_CHECK(tone == u"high" || tone == u"mid" || tone == u"low");
    textAt(*value, "feedback");
    return 0;
}
