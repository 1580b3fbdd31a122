/*
 * Parses the bundled tab-separated word list into a map from a normalized term to its senses, and
 * answers look-ups on that map. fromTsv skips blank lines, '#' lines and lines with fewer than two
 * tabs, keys every entry by normalize, and keeps a term's senses in file order. Callers must
 * normalize a term themselves before find, meaningFor or meaning. It also records how many words
 * the longest term has, and embedded parses the linked-in text once, on first use.
 */
#include "glossary.h"

#include "http_util.h"

#include <algorithm>
#include <cctype>

namespace orvi::devserver {

namespace {

// Every byte of 0x80 or above counts, so the bytes of UTF-8 letters are never stripped by
// normalize; non-ASCII punctuation at the edges stays for the same reason.
bool isWordChar(unsigned char c) {
    return std::isalnum(c) || c >= 0x80;
}

} // namespace

Glossary Glossary::fromTsv(std::string_view tsv) {
    Glossary g;
    size_t pos = 0;
    while (pos < tsv.size()) {
        size_t end = tsv.find('\n', pos);
        if (end == std::string_view::npos) end = tsv.size();
        std::string_view line = tsv.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        const size_t t1 = line.find('\t');
        const size_t t2 = t1 == std::string_view::npos ? t1 : line.find('\t', t1 + 1);
        // The part of speech lies between the two tabs and the meaning is everything after the
        // second.
        if (t2 == std::string_view::npos) continue;
        const std::string key = normalize(line.substr(0, t1));
        std::string vi = trim(line.substr(t2 + 1));
        if (key.empty() || vi.empty()) continue;
        // A term seen again appends a sense instead of replacing one, so a noun line and a verb
        // line for "run" give two senses in that order.
        g.m_entries[key].push_back({trim(line.substr(t1 + 1, t2 - t1 - 1)), std::move(vi)});
        // normalize leaves single spaces between words, so spaces plus one is the word count:
        // "look up to" gives 3.
        int words = 1;
        for (char c : key)
            words += c == ' ';
        g.m_longestPhrase = std::max(g.m_longestPhrase, words);
    }
    return g;
}

const Glossary &Glossary::embedded() {
    static const Glossary g = fromTsv(embeddedGlossaryTsv());
    return g;
}

std::string Glossary::normalize(std::string_view text) {
    std::string lower = asciiLower(trim(text));
    size_t b = 0, e = lower.size();
    while (b < e && !isWordChar(static_cast<unsigned char>(lower[b])))
        ++b;
    while (e > b && !isWordChar(static_cast<unsigned char>(lower[e - 1])))
        --e;
    std::string out;
    bool space = false;
    for (size_t i = b; i < e; ++i) {
        const char c = lower[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = true;
            continue;
        }
        if (space && !out.empty()) out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

const std::vector<GlossSense> *Glossary::find(const std::string &key) const {
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

std::string Glossary::meaningFor(const std::string &key, std::string_view pos) const {
    if (const auto *senses = find(key))
        for (const auto &s : *senses)
            if (s.pos == pos) return s.vi;
    return {};
}

std::string Glossary::meaning(const std::string &key) const {
    std::string out;
    if (const auto *senses = find(key))
        for (const auto &s : *senses) {
            if (!out.empty()) out += "; ";
            out += s.vi;
        }
    return out;
}

const char *posName(std::string_view p) {
    if (p == "n") return "noun";
    if (p == "v") return "verb";
    if (p == "adj") return "adj";
    if (p == "adv") return "adv";
    if (p == "prep") return "prep";
    if (p == "pron") return "pron";
    if (p == "conj") return "conj";
    if (p == "det") return "det";
    if (p == "int") return "interj";
    if (p == "phr") return "phr";
    return "";
}

} // namespace orvi::devserver
