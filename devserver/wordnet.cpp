/*
 * Looks up lemmas and senses in a WordNet dictionary directory without loading its files into
 * memory. For each part of speech, open maps the index and data files and reads the exception list
 * into a map; one unmappable file makes it fail as a whole. indexLine binary-searches the mapped
 * index, synsets follows the offsets on that line into the data file, and parseSynset reads each
 * line's words, definition and examples. baseForms proposes lemmas from exceptions and suffix
 * rules, keeping those the index contains.
 */
#include "wordnet.h"

#include <algorithm>
#include <charconv>
#include <fcntl.h>
#include <fstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvi::devserver {

namespace {

// The names form the file names index.<name>, data.<name> and <name>.exc.
const char *const kNames[WordNet::PosCount] = {"noun", "verb", "adj", "adv"};

struct Rule {
    const char *suffix;
    const char *replacement;
};
// WordNet's detachment rules (morph.c), per part of speech.
const std::vector<Rule> kRules[WordNet::PosCount] = {
    {{"s", ""},
     {"ses", "s"},
     {"xes", "x"},
     {"zes", "z"},
     {"ches", "ch"},
     {"shes", "sh"},
     {"men", "man"},
     {"ies", "y"}},
    {{"s", ""}, {"ies", "y"}, {"es", "e"}, {"es", ""}, {"ed", "e"}, {"ed", ""}, {"ing", "e"}, {"ing", ""}},
    {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}},
    {},
};

// Index lemmas use underscores for spaces, so keys are converted before a lookup.
std::string toKey(std::string_view lemma) {
    std::string k(lemma);
    for (char &c : k)
        if (c == ' ') c = '_';
    return k;
}

std::string fromKey(std::string_view word) {
    std::string w(word);
    // Adjectives may carry a syntactic marker such as "(a)" or "(ip)".
    if (auto paren = w.find('('); paren != std::string::npos) w.erase(paren);
    for (char &c : w)
        if (c == '_') c = ' ';
    return w;
}

// Only the space character separates fields, and runs of spaces leave no empty fields.
std::vector<std::string_view> splitSpaces(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ')
            ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ')
            ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

template <typename T> bool toNumber(std::string_view s, T &out, int base = 10) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    // The whole view must be a number: "12a" and an empty view both fail.
    return ec == std::errc() && end == s.data() + s.size();
}

} // namespace

MappedFile::~MappedFile() {
    if (m_data) ::munmap(const_cast<char *>(m_data), m_size);
}

bool MappedFile::open(const std::filesystem::path &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // A failed stat or an empty file counts as failure.
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        return false;
    }
    // The mapping stays valid without the descriptor, so it is closed at once.
    void *p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) return false;
    m_data = static_cast<const char *>(p);
    m_size = static_cast<size_t>(st.st_size);
    return true;
}

std::unique_ptr<WordNet> WordNet::open(const std::filesystem::path &dir) {
    auto wn = std::unique_ptr<WordNet>(new WordNet);
    for (int p = 0; p < PosCount; ++p) {
        if (!wn->m_index[p].open(dir / (std::string("index.") + kNames[p])) ||
            !wn->m_data[p].open(dir / (std::string("data.") + kNames[p])))
            return nullptr;
        // The licence text at the top of each index file is indented with two spaces.
        const std::string_view v = wn->m_index[p].view();
        size_t pos = 0;
        // m_indexStart ends up at the first lemma line, so the search never lands in the licence.
        while (pos < v.size() && v[pos] == ' ') {
            const size_t nl = v.find('\n', pos);
            pos = nl == std::string_view::npos ? v.size() : nl + 1;
        }
        wn->m_indexStart[p] = pos;
        // A missing exception file just leaves the map empty.
        std::ifstream exc(dir / (std::string(kNames[p]) + ".exc"));
        std::string line;
        while (std::getline(exc, line)) {
            const auto parts = splitSpaces(line);
            // Each line is a variant and its base forms; a variant listed twice collects all its
            // bases.
            if (parts.size() < 2) continue;
            auto &bases = wn->m_exceptions[p][std::string(parts[0])];
            for (size_t i = 1; i < parts.size(); ++i)
                bases.emplace_back(parts[i]);
        }
    }
    return wn;
}

std::string_view WordNet::indexLine(std::string_view key, Pos pos) const {
    const std::string_view v = m_index[pos].view();
    size_t lo = m_indexStart[pos], hi = v.size();
    // Binary search over lines: the index files are sorted by lemma in byte order.
    while (lo < hi) {
        // The midpoint is moved back to the start of its line; lo is always a line start, so the
        // scan stops there at the latest.
        size_t start = lo + (hi - lo) / 2;
        while (start > lo && v[start - 1] != '\n')
            --start;
        size_t end = v.find('\n', start);
        if (end == std::string_view::npos) end = v.size();
        const std::string_view line = v.substr(start, end - start);
        const std::string_view lemma = line.substr(0, line.find(' '));
        const int cmp = lemma.compare(key);
        if (cmp == 0) return line;
        // Below the key the search goes on after this line, above it before the line.
        if (cmp < 0)
            lo = end + 1;
        else
            hi = start;
    }
    return {};
}

bool WordNet::hasLemma(std::string_view lemma, Pos pos) const {
    return !indexLine(toKey(lemma), pos).empty();
}

bool WordNet::parseSynset(size_t offset, Pos pos, Synset &out) const {
    const std::string_view v = m_data[pos].view();
    if (offset >= v.size()) return false;
    size_t end = v.find('\n', offset);
    if (end == std::string_view::npos) end = v.size();
    const std::string_view line = v.substr(offset, end - offset);
    const size_t bar = line.find(" | ");
    const auto fields = splitSpaces(line.substr(0, bar));
    // synset_offset lex_filenum ss_type w_cnt(hex) [word lex_id]...
    if (fields.size() < 4) return false;
    unsigned count = 0;
    // The word count is hexadecimal and each word is followed by a lex_id, so count words need 2 ×
    // count fields after the first four.
    if (!toNumber(fields[3], count, 16) || fields.size() < 4 + 2 * count) return false;
    out.pos = pos;
    out.words.clear();
    for (unsigned i = 0; i < count; ++i)
        out.words.push_back(fromKey(fields[4 + 2 * i]));
    out.definition.clear();
    out.examples.clear();
    // A line without a gloss gives words only, with an empty definition and no examples.
    if (bar == std::string_view::npos) return true;
    std::string_view gloss = line.substr(bar + 3);
    while (!gloss.empty() && (gloss.back() == ' ' || gloss.back() == '\r'))
        gloss.remove_suffix(1);
    // The gloss is "definition; \"example\"; \"example\"".
    const size_t quote = gloss.find('"');
    // Text before the first quote, trimmed of spaces and semicolons, is the definition; each later
    // quote pair gives an example, skipping empty ones.
    std::string_view def = gloss.substr(0, quote);
    while (!def.empty() && (def.back() == ' ' || def.back() == ';'))
        def.remove_suffix(1);
    out.definition = std::string(def);
    size_t q = quote;
    while (q != std::string_view::npos) {
        const size_t close = gloss.find('"', q + 1);
        if (close == std::string_view::npos) break;
        if (close > q + 1) out.examples.emplace_back(gloss.substr(q + 1, close - q - 1));
        q = gloss.find('"', close + 1);
    }
    return true;
}

std::vector<WordNet::Synset> WordNet::synsets(std::string_view lemma, Pos pos) const {
    std::vector<Synset> out;
    const std::string_view line = indexLine(toKey(lemma), pos);
    if (line.empty()) return out;
    // lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt synset_offset...
    const auto f = splitSpaces(line);
    unsigned synsetCount = 0, pointerCount = 0;
    if (f.size() < 4 || !toNumber(f[2], synsetCount) || !toNumber(f[3], pointerCount)) return out;
    // After the four fixed fields come p_cnt pointer symbols, then two sense counts: with 3
    // pointers, offsets start at field 9.
    const size_t first = 4 + pointerCount + 2;
    for (size_t i = first; i < f.size() && i < first + synsetCount; ++i) {
        size_t offset = 0;
        Synset s;
        if (toNumber(f[i], offset) && parseSynset(offset, pos, s)) out.push_back(std::move(s));
    }
    return out;
}

std::vector<std::string> WordNet::baseForms(std::string_view word, Pos pos) const {
    std::vector<std::string> out;
    const auto add = [&](std::string form) {
        // A candidate is kept once and only if the index has it, in the order tried.
        if (std::find(out.begin(), out.end(), form) == out.end() && hasLemma(form, pos))
            out.push_back(std::move(form));
    };
    add(std::string(word));
    const std::string key = toKey(word);
    if (auto it = m_exceptions[pos].find(key); it != m_exceptions[pos].end())
        for (const auto &base : it->second)
            add(fromKey(base));
    for (const Rule &r : kRules[pos]) {
        const std::string_view suffix = r.suffix;
        // The word must be longer than the suffix. Rules sharing a suffix all apply: the verb
        // "hoping" tries "hope", then "hop".
        if (word.size() > suffix.size() && word.substr(word.size() - suffix.size()) == suffix)
            add(std::string(word.substr(0, word.size() - suffix.size())) + r.replacement);
    }
    return out;
}

} // namespace orvi::devserver
