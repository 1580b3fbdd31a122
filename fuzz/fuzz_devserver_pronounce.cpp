// The development service's pronunciation scorer, with espeak-ng's phonemes and with letters
// standing in for them. Input: "{target}\n{transcript}".
#include "fuzz_support.h"

#include "http_util.h"
#include "pronounce.h"
#include "speech.h"

using namespace orvi::devserver;

namespace {

// Opened once and kept for the whole run, so its setup is paid in LLVMFuzzerInitialize rather than
// on every input.
Phonemizer *phonemizer() {
    static const auto p = Phonemizer::open();
    return p.get();
}

// A score must stay within 0 to 100 and its feedback must be valid UTF-8, and an empty transcript
// must score 0.
void score(Phonemizer *p, std::string_view target, std::string_view transcript) {
    const PronounceScore s = scorePronunciation(p, target, transcript);
    FUZZ_CHECK(s.score >= 0 && s.score <= 100);
    FUZZ_CHECK(isValidUtf8(s.feedback));
    if (transcript.empty()) FUZZ_CHECK(s.score == 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    phonemizer();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // An input without a newline gives an empty transcript, which reaches the zero-score case.
    const auto [target, transcript] = orvi::fuzz::splitAtNewline(data, size);
    // What the route accepts.
    if (!isValidUtf8(target) || !isValidUtf8(transcript)) return 0;
    if (utf8Length(target) > PronounceRoute::kMaxChars || utf8Length(transcript) > PronounceRoute::kMaxChars)
        return 0;
    // A target that is only whitespace is skipped, as the route does.
    if (trim(target).empty()) return 0;
    score(phonemizer(), target, transcript);
    // Without a phonemizer the scorer works on letters, so both paths meet the same promises.
    score(nullptr, target, transcript);
    splitPhones(target);
    return 0;
}
