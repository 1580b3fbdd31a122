#pragma once

#include <string>
#include <string_view>

// Word lists and word forms the grammar rules lean on: small, hand-kept, for the patterns
// learners write most.
namespace orvi::devserver::words {

bool isUncountable(std::string_view lower);
// Common nouns that take an article in the singular: car, book, teacher ...
bool isCountable(std::string_view lower);
bool isIrregularPlural(std::string_view lower);
// Verbs in their base form that learners use with he/she/it most.
bool isCommonVerb(std::string_view lower);
bool isFrequencyAdverb(std::string_view lower);
// Words after which a new clause (and so a subject) can begin.
bool isClauseOpener(std::string_view lower);
// Numbers above one, as words: two, three ... twenty, thirty ...
bool isNumberAboveOne(std::string_view lower);
bool isTimeUnit(std::string_view lower);     // singular or plural: year, months ...
bool isAbbreviation(std::string_view lower); // mr, dr, e.g ...
// Days, months (but "may" and "march"), languages, nationalities and places written with a
// capital letter.
bool isCapitalisedName(std::string_view lower);
// Vietnamese given names, family names and places that learners write about.
bool isVietnameseName(std::string_view lower);

// "goes", "watches", "studies", "has".
std::string thirdPerson(std::string_view verb);
// "books", "boxes", "cities", "children".
std::string plural(std::string_view noun);
// Whether the word begins with a vowel sound: "an hour", "a university".
bool startsWithVowelSound(std::string_view lower);

// The base of an irregular verb's past or participle ("went", "gone" → "go"); empty otherwise.
std::string irregularBase(std::string_view lower);
// "went", "visited", "studied", "stopped".
std::string past(std::string_view base);
// "gone", "visited".
std::string participle(std::string_view base);
// "swimming", "writing", "eating".
std::string ingForm(std::string_view base);
// Adjectives of one syllable and their superlatives: "old" → "oldest", "big" → "biggest";
// empty for another word.
std::string shortSuperlative(std::string_view adjective);

} // namespace orvi::devserver::words
