#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvi::devserver {

class Glossary;
class WordNet;
class Speller;
class ParseMemo;

// One finding of the checker; positions count UTF-16 code units of the text as sent, as the
// client's editor counts them.
struct GrammarIssue {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string type; // spelling, grammar, punctuation, capitalization
    std::string label;
    std::string wrong;
    std::string right;
    std::string why;
};

// The writing assistant's checker: spelling through Hunspell, rules for the errors that
// Vietnamese learners of English make most, and the link grammar parser for a sentence that
// does not link (the one-word edit that makes it link is the finding). Deterministic: the same
// text gives the same list.
class GrammarChecker {
public:
    // Without the dictionary files the rules still run and spelling is not checked.
    GrammarChecker(const std::filesystem::path &aff, const std::filesystem::path &dic,
                   const Glossary *glossary, const WordNet *wordnet);
    ~GrammarChecker();

    static std::filesystem::path defaultDictionary() { return "/usr/share/hunspell/en_US"; }
    bool hasSpeller() const;
    // Whether the parser's dictionary is there (it is read on the first check that needs it).
    static bool hasParser();
    // What a service without the parser's dictionary says at start-up.
    static std::string missingParserMessage();

    // The issues of a text, by start, none overlapping another.
    std::vector<GrammarIssue> check(std::string_view text) const;
    // Words heard through the microphone carry no capitals and no punctuation of the
    // learner's own: `spoken` leaves those findings out.
    std::vector<GrammarIssue> check(std::string_view text, bool spoken) const;
    // The parser's part of one check within `parseBudget` (zero: no limit): the sentences it
    // had no time for are left to the rules, and the next check of the text, which finds the
    // sentences parsed so far remembered, goes on from there. For the editor, which checks
    // again after each pause in typing.
    std::vector<GrammarIssue> check(std::string_view text, bool spoken,
                                    std::chrono::nanoseconds parseBudget) const;
    // What the writing tab's route gives the parser of one check.
    static constexpr std::chrono::milliseconds kParseBudget{60};

    // A word that is no spelling error: Hunspell, the glossary or WordNet knows it.
    bool isKnownWord(const std::string &word) const;

    static constexpr std::size_t kMaxChars = 20000;

private:
    const Glossary *m_glossary;
    const WordNet *m_wordnet;
    std::unique_ptr<Speller> m_speller;
    std::unique_ptr<ParseMemo> m_memo;
};

nlohmann::ordered_json grammarAnswer(const std::vector<GrammarIssue> &issues);

} // namespace orvi::devserver
