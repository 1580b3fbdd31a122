#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvi::devserver {

std::string_view embeddedGlossaryTsv();

struct GlossSense {
    std::string pos; // glossary code: n, v, adj, adv, prep, pron, conj, det, int, phr
    std::string vi;  // one or more Vietnamese meanings, separated by ", "
};

// The bundled English→Vietnamese word list. Lines are "term<TAB>pos<TAB>meaning"; a term
// may have one line per part of speech; '#' starts a comment line.
class Glossary {
public:
    static Glossary fromTsv(std::string_view tsv);
    static const Glossary &embedded();

    // Lower case, trimmed, inner white space collapsed, surrounding punctuation dropped.
    static std::string normalize(std::string_view text);

    // Senses of an already normalized term, or nullptr.
    const std::vector<GlossSense> *find(const std::string &key) const;
    // The meaning for one part of speech ("" when the glossary has none).
    std::string meaningFor(const std::string &key, std::string_view pos) const;
    // All meanings joined with "; ", in file order.
    std::string meaning(const std::string &key) const;

    size_t size() const { return m_entries.size(); }
    int longestPhraseWords() const { return m_longestPhrase; }

private:
    std::unordered_map<std::string, std::vector<GlossSense>> m_entries;
    int m_longestPhrase = 1;
};

// The answer's name for a glossary part of speech: "noun", "verb", "adj", ...
const char *posName(std::string_view glossPos);

} // namespace orvi::devserver
