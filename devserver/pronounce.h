#pragma once

#include "http_util.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvi::devserver {

class App;
class Phonemizer;

// Pronunciation scoring of a spoken attempt against its target text.
class PronounceRoute {
public:
    static constexpr size_t kMaxChars = 1000;
    static void install(App &app, httplib::Server &svr);
};

// One sound of an IPA transcription, with the word of the text it belongs to.
struct Phone {
    std::string ipa; // "θ", "iː", "tʃ"
    int word = 0;
};

// Splits espeak-ng's IPA ("/θˈɪŋk/", words apart by spaces) into sounds: stress marks go,
// affricates, diphthongs and long vowels stay whole.
std::vector<Phone> splitPhones(std::string_view ipa, int word = 0);

// The cost of hearing `heard` where `wanted` was meant: 0 for the same sound, small between
// sounds that learners mix up (/s/–/ʃ/, /iː/–/ɪ/, /θ/–/t/), up to 1 between unrelated ones.
double substitutionCost(const std::string &wanted, const std::string &heard);

struct PronounceScore {
    int score = 0;        // 0–100
    std::string feedback; // Vietnamese
};

// Compares the two texts as sounds: the phonemes of both, aligned by weighted edit distance.
// Without a phonemizer, or for text it cannot read, the letters stand in for the sounds.
PronounceScore scorePronunciation(Phonemizer *phonemizer, std::string_view target,
                                  std::string_view transcript);

} // namespace orvi::devserver
