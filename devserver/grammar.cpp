#include "grammar.h"

#include "glossary.h"
#include "grammar_words.h"
#include "http_util.h"
#include "wordnet.h"

#include <hunspell.hxx>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace orvi::devserver {

// Hunspell says whether a word is spelled right, one caller at a time; what it said is kept, as
// learners repeat their words. Its own suggestions take about a tenth of a second a word, so
// the words near a typo come from an index of the dictionary's words by their one-letter
// deletions instead: two words are at most two edits apart when deleting at most one letter from
// each makes them equal, which a few hash look-ups find.
class Speller {
public:
    Speller(const std::filesystem::path &aff, const std::filesystem::path &dic)
        : m_hunspell(aff.c_str(), dic.c_str()) {
        std::ifstream in(dic);
        std::string line;
        std::getline(in, line); // the count
        while (std::getline(in, line)) {
            const std::size_t cut = line.find_first_of("/ \t\r");
            std::string word = line.substr(0, cut);
            if (word.size() < 2 || word.size() > 24) continue;
            bool plain = true;
            for (char c : word)
                if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'')) plain = false;
            if (!plain) continue;
            const auto id = std::uint32_t(m_words.size());
            std::string lower = word;
            for (char &c : lower)
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            m_lowerWords.insert(lower);
            m_words.push_back(std::move(word));
            m_index.push_back({hashOf(lower), id});
            for (std::size_t i = 0; i < lower.size(); ++i) {
                std::string d = lower;
                d.erase(i, 1);
                m_index.push_back({hashOf(d), id});
            }
        }
        std::sort(m_index.begin(), m_index.end());
    }

    bool spell(const std::string &word) {
        std::lock_guard lock(m_mutex);
        auto it = m_known.find(word);
        if (it != m_known.end()) return it->second;
        if (m_known.size() > 200000) m_known.clear();
        return m_known[word] = m_hunspell.spell(word);
    }
    bool isDictionaryWord(const std::string &lower) const { return m_lowerWords.count(lower) > 0; }

    // Dictionary words at most two edits from `lower` (lower case), as written in the dictionary.
    std::vector<std::string> near(const std::string &lower) const {
        std::vector<std::uint32_t> ids;
        const auto collect = [&](const std::string &key) {
            const std::uint64_t h = hashOf(key);
            auto it = std::lower_bound(m_index.begin(), m_index.end(),
                                       std::pair<std::uint64_t, std::uint32_t>{h, 0});
            for (; it != m_index.end() && it->first == h; ++it)
                ids.push_back(it->second);
        };
        collect(lower);
        for (std::size_t i = 0; i < lower.size(); ++i) {
            std::string d = lower;
            d.erase(i, 1);
            collect(d);
        }
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        std::vector<std::string> out;
        for (auto id : ids)
            out.push_back(m_words[id]);
        return out;
    }

private:
    static std::uint64_t hashOf(const std::string &s) {
        std::uint64_t h = 1469598103934665603ull; // FNV-1a
        for (char c : s) {
            h ^= static_cast<unsigned char>(c);
            h *= 1099511628211ull;
        }
        return h;
    }

    std::mutex m_mutex;
    Hunspell m_hunspell;
    std::unordered_map<std::string, bool> m_known;
    std::vector<std::string> m_words;
    std::unordered_set<std::string> m_lowerWords;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_index; // hash of a word or a deletion → word
};

namespace {

// ---- the text as tokens -------------------------------------------------------------------

enum class Kind { Word, Number, Space, Newline, Punct };

struct Token {
    Kind kind;
    std::size_t begin; // bytes
    std::size_t end;
    std::string text;
    std::string lower; // words: ASCII lower case, the typographic apostrophe as '
    bool sentenceStart = false;
    bool skip = false; // inside an address, a mail or a tag: no rule looks at it
};

// The code point at byte i and its length; bytes that are not UTF-8 count as one.
char32_t decode(std::string_view s, std::size_t i, std::size_t &len) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
        len = 1;
        return 0xFFFD;
    }
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            len = 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    len = std::size_t(extra) + 1;
    return cp;
}

bool isLetter(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Typographic punctuation and spaces are not letters; other non-ASCII characters are taken
    // as letters of foreign words (which no rule changes).
    switch (c) {
    case 0x2018:
    case 0x2019:
    case 0x201C:
    case 0x201D:
    case 0x2013:
    case 0x2014:
    case 0x2026:
    case 0x00AB:
    case 0x00BB:
    case 0x00A0:
    case 0x3000:
    case 0xFFFD:
        return false;
    }
    return !(c >= 0x2000 && c <= 0x206F) && !(c >= 0x1F000);
}

bool isApostrophe(char32_t c) {
    return c == '\'' || c == 0x2019;
}

std::string lowerWord(std::string_view w) {
    std::string out;
    out.reserve(w.size());
    for (std::size_t i = 0; i < w.size();) {
        if (w.compare(i, 3, "\xE2\x80\x99") == 0) { // ’
            out += '\'';
            i += 3;
            continue;
        }
        const char c = w[i++];
        out += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return out;
}

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = 0;
        const char32_t c = decode(s, i, len);
        const std::size_t begin = i;
        Kind kind;
        if (c == '\n' || c == '\r') {
            kind = Kind::Newline;
            i += len;
        } else if (c == ' ' || c == '\t' || c == 0x00A0) {
            kind = Kind::Space;
            i += len;
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
                ++i;
        } else if (c >= '0' && c <= '9') {
            kind = Kind::Number;
            i += len;
            // 3.5, 1,000, 10:30, 2nd
            while (i < s.size()) {
                const char d = s[i];
                if ((d >= '0' && d <= '9') || (d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
                    ++i;
                } else if ((d == '.' || d == ',' || d == ':') && i + 1 < s.size() && s[i + 1] >= '0' &&
                           s[i + 1] <= '9') {
                    ++i;
                } else {
                    break;
                }
            }
        } else if (isLetter(c)) {
            kind = Kind::Word;
            i += len;
            while (i < s.size()) {
                std::size_t l = 0;
                const char32_t d = decode(s, i, l);
                if (isLetter(d) || (d >= '0' && d <= '9')) {
                    i += l;
                    continue;
                }
                // An apostrophe or a hyphen inside a word: don't, well-known.
                if ((isApostrophe(d) || d == '-') && i + l < s.size()) {
                    std::size_t l2 = 0;
                    if (isLetter(decode(s, i + l, l2))) {
                        i += l;
                        continue;
                    }
                }
                break;
            }
        } else {
            kind = Kind::Punct;
            i += len;
        }
        Token t{kind, begin, i, std::string(s.substr(begin, i - begin)), {}};
        if (kind == Kind::Word) t.lower = lowerWord(t.text);
        if (kind == Kind::Number) t.lower = t.text;
        out.push_back(std::move(t));
    }
    return out;
}

bool isWordish(const Token &t) {
    return t.kind == Kind::Word || t.kind == Kind::Number;
}

bool isTerminal(const Token &t) {
    return t.kind == Kind::Punct &&
           (t.text == "." || t.text == "!" || t.text == "?" || t.text == "\xE2\x80\xA6");
}

bool isClosing(const Token &t) {
    return t.kind == Kind::Punct && (t.text == "\"" || t.text == "'" || t.text == ")" || t.text == "]" ||
                                     t.text == "\xE2\x80\x9D" || t.text == "\xE2\x80\x99");
}

// Marks addresses, mail addresses, tags and file names, which look like words with wrong
// punctuation but are not prose.
void markNonProse(std::vector<Token> &tokens) {
    std::size_t i = 0;
    while (i < tokens.size()) {
        if (tokens[i].kind == Kind::Space || tokens[i].kind == Kind::Newline) {
            ++i;
            continue;
        }
        std::size_t j = i;
        bool at = false, slash = false, www = false, innerDot = false;
        while (j < tokens.size() && tokens[j].kind != Kind::Space && tokens[j].kind != Kind::Newline) {
            const Token &t = tokens[j];
            if (t.text == "@" || t.text == "#") at = true;
            if (t.text == "/" || t.text == "\\") slash = true;
            if (t.lower == "www" || t.lower == "http" || t.lower == "https") www = true;
            if (t.text == "." && j > i && j + 1 < tokens.size() && tokens[j + 1].kind == Kind::Word &&
                !tokens[j + 1].text.empty() && tokens[j + 1].text[0] >= 'a' && tokens[j + 1].text[0] <= 'z')
                innerDot = true;
            ++j;
        }
        if (at || www || innerDot || (slash && j - i > 2))
            for (std::size_t k = i; k < j; ++k)
                tokens[k].skip = true;
        i = j;
    }
}

void markSentenceStarts(std::vector<Token> &tokens) {
    bool start = true;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        Token &t = tokens[i];
        if (t.kind == Kind::Newline) {
            start = true;
            continue;
        }
        if (isWordish(t)) {
            t.sentenceStart = start;
            start = false;
            continue;
        }
        if (isTerminal(t)) {
            // "Mr. Smith", "e.g. this": not the end of a sentence.
            const bool abbreviation =
                t.text == "." && i > 0 && tokens[i - 1].kind == Kind::Word &&
                (words::isAbbreviation(tokens[i - 1].lower) || tokens[i - 1].lower.size() == 1);
            std::size_t j = i + 1;
            while (j < tokens.size() && (isTerminal(tokens[j]) || isClosing(tokens[j])))
                ++j;
            if (!abbreviation &&
                (j >= tokens.size() || tokens[j].kind == Kind::Space || tokens[j].kind == Kind::Newline))
                start = true;
        }
    }
}

// ---- helpers --------------------------------------------------------------------------------

std::size_t distance(const std::string &a, const std::string &b) {
    // Optimal string alignment: a swap of two neighbours counts one, as a typist makes it.
    const std::size_t n = a.size(), m = b.size();
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isLower(char c) {
    return c >= 'a' && c <= 'z';
}
// Letters of English only, with the typographic apostrophe: other scripts are foreign words.
bool isAsciiWord(const std::string &w) {
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (static_cast<unsigned char>(w[i]) < 0x80) continue;
        if (w.compare(i, 3, "\xE2\x80\x99") != 0) return false;
        i += 2;
    }
    return true;
}

std::string capitalised(std::string w) {
    if (!w.empty() && isLower(w[0])) w[0] = char(w[0] - 'a' + 'A');
    return w;
}

// The correction in the case of the word it replaces: "An" for "A", "HELLO" for "HELO".
std::string inCaseOf(const std::string &original, std::string fix) {
    if (original.empty()) return fix;
    bool allUpper = original.size() > 1;
    for (char c : original)
        if (isLower(c)) allUpper = false;
    if (allUpper) {
        for (char &c : fix)
            if (isLower(c)) c = char(c - 'a' + 'A');
        return fix;
    }
    return isUpper(original[0]) ? capitalised(std::move(fix)) : fix;
}

struct Candidate {
    GrammarIssue issue;
    int priority; // lower wins where two overlap
};

} // namespace

// ---- the checker ----------------------------------------------------------------------------

GrammarChecker::GrammarChecker(const std::filesystem::path &aff, const std::filesystem::path &dic,
                               const Glossary *glossary, const WordNet *wordnet)
    : m_glossary(glossary), m_wordnet(wordnet) {
    std::error_code ec;
    if (std::filesystem::exists(aff, ec) && std::filesystem::exists(dic, ec))
        m_speller = std::make_unique<Speller>(aff, dic);
}

GrammarChecker::~GrammarChecker() = default;

bool GrammarChecker::hasSpeller() const {
    return m_speller != nullptr;
}

bool GrammarChecker::isKnownWord(const std::string &word) const {
    const std::string lower = lowerWord(word);
    if (m_speller &&
        (m_speller->isDictionaryWord(lower) || m_speller->spell(word) || m_speller->spell(lower)))
        return true;
    if (m_glossary && m_glossary->find(lower)) return true;
    if (m_wordnet)
        for (int p = 0; p < WordNet::PosCount; ++p)
            if (!m_wordnet->baseForms(lower, static_cast<WordNet::Pos>(p)).empty()) return true;
    return words::isVietnameseName(lower) || words::isCapitalisedName(lower);
}

namespace {

// One run over one text.
class Run {
public:
    Run(std::string_view text, const GrammarChecker &checker, const Glossary *glossary,
        const WordNet *wordnet, Speller *speller)
        : m_text(text), m_checker(checker), m_glossary(glossary), m_wordnet(wordnet), m_speller(speller),
          m_tokens(tokenize(text)) {
        markNonProse(m_tokens);
        markSentenceStarts(m_tokens);
        // UTF-16 position of every byte offset.
        m_utf16.assign(text.size() + 1, 0);
        std::size_t u = 0;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t len = 0;
            const char32_t c = decode(text, i, len);
            for (std::size_t k = 0; k < len; ++k)
                m_utf16[i + k] = u;
            u += c >= 0x10000 ? 2 : 1;
            i += len;
        }
        m_utf16[text.size()] = u;
        for (std::size_t i = 0; i < m_tokens.size(); ++i)
            if (isWordish(m_tokens[i])) m_words.push_back(i);
    }

    std::vector<GrammarIssue> issues() {
        capitalisation();
        articles();
        repeatedWords();
        thirdPersonS();
        muchMany();
        missingArticles();
        pluralsAfterNumbers();
        sinceFor();
        confusions();
        spacing();
        spelling();
        finalStop();
        return resolve();
    }

private:
    // ---- finding words ----
    const Token &tok(std::size_t i) const { return m_tokens[i]; }
    // The next word after token i with only a space between; npos otherwise.
    std::size_t nextWord(std::size_t i) const {
        std::size_t j = i + 1;
        if (j < m_tokens.size() && m_tokens[j].kind == Kind::Space) ++j;
        return j < m_tokens.size() && isWordish(m_tokens[j]) ? j : npos;
    }
    std::size_t prevWord(std::size_t i) const {
        if (i == 0) return npos;
        std::size_t j = i - 1;
        if (m_tokens[j].kind == Kind::Space) {
            if (j == 0) return npos;
            --j;
        }
        return isWordish(m_tokens[j]) ? j : npos;
    }
    // Whether a clause can begin at word i: the start of a sentence, after a comma or a
    // semicolon, or after a joining word.
    bool clauseStart(std::size_t i) const {
        if (tok(i).sentenceStart) return true;
        std::size_t j = i;
        while (j > 0 && m_tokens[j - 1].kind == Kind::Space)
            --j;
        if (j == 0) return true;
        const Token &before = m_tokens[j - 1];
        if (before.kind == Kind::Punct)
            return before.text == "," || before.text == ";" || before.text == ":" || before.text == "\"" ||
                   before.text == "\xE2\x80\x9C";
        if (before.kind == Kind::Newline) return true;
        return before.kind == Kind::Word && words::isClauseOpener(before.lower);
    }
    bool usable(std::size_t i) const { return i != npos && !m_tokens[i].skip; }
    bool isWord(std::size_t i, std::string_view lower) const {
        return usable(i) && m_tokens[i].lower == lower;
    }

    bool wordnetHas(const std::string &w, WordNet::Pos pos) const {
        return m_wordnet && m_wordnet->hasLemma(w, pos);
    }
    // A plural noun that WordNet turns into a different singular: "books" → "book".
    bool isPluralNoun(const std::string &w) const {
        if (words::isIrregularPlural(w)) return true;
        if (!m_wordnet || w.size() < 3 || w.back() != 's') return false;
        for (const auto &base : m_wordnet->baseForms(w, WordNet::Noun))
            if (base != w) return true;
        return false;
    }
    bool isComparative(const std::string &w) const {
        for (std::string_view c :
             {"more", "less", "better", "worse", "rather", "fewer", "further", "farther", "older"})
            if (w == c) return true;
        if (!m_wordnet || w.size() < 4 || w.compare(w.size() - 2, 2, "er") != 0) return false;
        for (const auto &base : m_wordnet->baseForms(w, WordNet::Adj))
            if (base != w) return true;
        return false;
    }

    // ---- issues ----
    void add(std::size_t beginByte, std::size_t endByte, const char *type, const char *label,
             std::string right, const char *why, int priority) {
        GrammarIssue issue;
        issue.start = m_utf16[beginByte];
        issue.end = m_utf16[endByte];
        issue.type = type;
        issue.label = label;
        issue.wrong = std::string(m_text.substr(beginByte, endByte - beginByte));
        issue.right = std::move(right);
        issue.why = why;
        if (issue.wrong == issue.right) return;
        m_found.push_back({std::move(issue), priority});
    }
    void addWord(std::size_t i, const char *type, const char *label, std::string right, const char *why,
                 int priority) {
        add(tok(i).begin, tok(i).end, type, label, std::move(right), why, priority);
    }

    std::vector<GrammarIssue> resolve() {
        std::stable_sort(m_found.begin(), m_found.end(), [](const Candidate &a, const Candidate &b) {
            return a.priority != b.priority ? a.priority < b.priority : a.issue.start < b.issue.start;
        });
        std::map<std::size_t, std::size_t> taken; // start → end of the kept ones
        std::vector<GrammarIssue> out;
        for (auto &c : m_found) {
            auto next = taken.lower_bound(c.issue.start);
            if (next != taken.end() && next->first < c.issue.end) continue;
            if (next != taken.begin() && std::prev(next)->second > c.issue.start) continue;
            taken.emplace(c.issue.start, c.issue.end);
            out.push_back(std::move(c.issue));
        }
        std::sort(out.begin(), out.end(),
                  [](const GrammarIssue &a, const GrammarIssue &b) { return a.start < b.start; });
        return out;
    }

    // ---- the rules ----
    void capitalisation() {
        for (std::size_t i : m_words) {
            const Token &t = tok(i);
            if (t.skip || t.kind != Kind::Word) continue;
            const std::string &w = t.lower;
            if (w == "i" || w == "i'm" || w == "i've" || w == "i'll" || w == "i'd") {
                if (t.text[0] == 'i')
                    addWord(i, "capitalization", "Viết hoa", "I" + t.text.substr(1),
                            "Đại từ \"I\" (tôi) luôn viết hoa.", 3);
                continue;
            }
            if (t.sentenceStart && isLower(t.text[0])) {
                bool mixed = false;
                for (char c : t.text)
                    if (isUpper(c)) mixed = true; // iPhone, eBay
                if (!mixed)
                    addWord(i, "capitalization", "Viết hoa", capitalised(t.text),
                            "Chữ cái đầu câu phải viết hoa.", 3);
                continue;
            }
            if (words::isCapitalisedName(w) && isLower(t.text[0]))
                addWord(i, "capitalization", "Viết hoa", capitalised(t.text),
                        "Tên thứ, tháng, ngôn ngữ, quốc gia và địa danh luôn viết hoa.", 3);
        }
    }

    void articles() {
        for (std::size_t i : m_words) {
            const Token &t = tok(i);
            if (t.skip || (t.lower != "a" && t.lower != "an")) continue;
            const std::size_t n = nextWord(i);
            if (!usable(n) || tok(n).kind != Kind::Word) continue;
            const Token &next = tok(n);
            bool acronym = next.text.size() > 1;
            for (char c : next.text)
                if (!isUpper(c)) acronym = false;
            if (acronym) continue; // "an MBA", "a UFO": by letter names
            const bool vowel = words::startsWithVowelSound(next.lower);
            if (t.lower == "a" && vowel)
                addWord(i, "grammar", "Mạo từ", inCaseOf(t.text, "an"),
                        "Trước từ bắt đầu bằng nguyên âm (a, e, i, o, u) dùng \"an\".", 1);
            else if (t.lower == "an" && !vowel)
                addWord(i, "grammar", "Mạo từ", inCaseOf(t.text, "a"),
                        "Trước từ bắt đầu bằng phụ âm dùng \"a\".", 1);
        }
    }

    void repeatedWords() {
        for (std::size_t i : m_words) {
            const std::size_t n = nextWord(i);
            if (!usable(i) || !usable(n) || tok(i).kind != Kind::Word) continue;
            if (tok(i).lower != tok(n).lower) continue;
            if (tok(i).lower == "had" || tok(i).lower == "that")
                continue; // "had had", "that that" can be right
            add(tok(i).begin, tok(n).end, "grammar", "Lặp từ", tok(i).text,
                "Từ này bị lặp lại hai lần liền nhau.", 0);
        }
    }

    void thirdPersonS() {
        for (std::size_t i : m_words) {
            if (!usable(i) || tok(i).kind != Kind::Word) continue;
            const std::string &w = tok(i).lower;
            bool subject = false;
            if (w == "he" || w == "she") {
                // Never an object; after a helper ("does he go", "can she swim") the base form is right.
                static const std::array<std::string_view, 22> helpers{
                    "do",    "does", "did",   "can",   "could",   "will",   "would", "should",
                    "must",  "may",  "might", "shall", "doesn't", "didn't", "don't", "won't",
                    "can't", "let",  "make",  "made",  "help",    "helped"};
                const std::size_t p = prevWord(i);
                subject =
                    !(usable(p) && std::find(helpers.begin(), helpers.end(), tok(p).lower) != helpers.end());
            } else if (w == "it") {
                subject = clauseStart(i);
            } else if (words::isCountable(w) ||
                       (wordnetHas(w, WordNet::Noun) && !wordnetHas(w, WordNet::Verb) &&
                        !wordnetHas(w, WordNet::Adj) && w.back() != 's')) {
                // "my friend go", "the teacher say": a singular noun after a determiner that opens a clause.
                const std::size_t d = prevWord(i);
                static const std::array<std::string_view, 11> dets{
                    "my", "your", "his", "her", "our", "their", "the", "this", "that", "every", "each"};
                if (usable(d) && std::find(dets.begin(), dets.end(), tok(d).lower) != dets.end() &&
                    clauseStart(d))
                    subject = !isPluralNoun(w) && !words::isUncountable(w);
            }
            if (!subject) continue;
            std::size_t v = nextWord(i);
            while (usable(v) && words::isFrequencyAdverb(tok(v).lower))
                v = nextWord(v);
            if (!usable(v) || tok(v).kind != Kind::Word) continue;
            const std::string &verb = tok(v).lower;
            if (verb == "don't") {
                addWord(v, "grammar", "Ngữ pháp", inCaseOf(tok(v).text, "doesn't"),
                        "Với he/she/it và danh từ số ít, phủ định dùng \"doesn't\".", 1);
            } else if (verb == "are" || verb == "am") {
                addWord(v, "grammar", "Ngữ pháp", inCaseOf(tok(v).text, "is"),
                        "Với he/she/it và danh từ số ít, động từ to be là \"is\".", 1);
            } else if (words::isCommonVerb(verb)) {
                // "she will go", "he can swim": a helper verb before keeps the base form; so does
                // "to" after the verb in "help her study".
                addWord(v, "grammar", "Ngữ pháp", inCaseOf(tok(v).text, words::thirdPerson(verb)),
                        "Chủ ngữ số ít ngôi thứ ba (he, she, it, danh từ số ít) thì động từ ở hiện tại thêm "
                        "-s/-es.",
                        1);
            }
        }
    }

    void muchMany() {
        for (std::size_t i : m_words) {
            if (!usable(i)) continue;
            const std::string &w = tok(i).lower;
            if (w != "much" && w != "many") continue;
            const std::size_t n = nextWord(i);
            if (!usable(n) || tok(n).kind != Kind::Word) continue;
            const std::string &noun = tok(n).lower;
            if (w == "many" && words::isUncountable(noun))
                addWord(i, "grammar", "Ngữ pháp", inCaseOf(tok(i).text, "much"),
                        "Danh từ không đếm được dùng \"much\", không dùng \"many\".", 1);
            else if (w == "much" && isPluralNoun(noun) && !words::isUncountable(noun))
                addWord(i, "grammar", "Ngữ pháp", inCaseOf(tok(i).text, "many"),
                        "Danh từ đếm được số nhiều dùng \"many\", không dùng \"much\".", 1);
        }
    }

    void missingArticles() {
        static const std::array<std::string_view, 22> verbs{
            "have", "has", "had", "buy",  "bought", "want", "wants", "need", "needs",  "is",     "am",
            "was",  "get", "got", "gets", "own",    "owns", "see",   "saw",  "become", "became", "found"};
        for (std::size_t i : m_words) {
            if (!usable(i) || std::find(verbs.begin(), verbs.end(), tok(i).lower) == verbs.end()) continue;
            const std::size_t n = nextWord(i);
            if (!usable(n) || tok(n).kind != Kind::Word || !words::isCountable(tok(n).lower)) continue;
            // Nouns that go without an article in set phrases ("have class", "have cake", "see week").
            static const std::array<std::string_view, 16> bare{
                "class", "school", "course",  "holiday", "week", "year", "month", "day",
                "hour",  "minute", "present", "fish",    "cake", "egg",  "watch", "shop"};
            if (std::find(bare.begin(), bare.end(), tok(n).lower) != bare.end()) continue;
            // The noun ends the phrase: "I have car.", "She is teacher in Hanoi".
            const std::size_t after = nextWord(n);
            if (after != npos) {
                static const std::array<std::string_view, 14> ends{
                    "in",   "at",  "on",  "and",   "for",       "with",    "to",
                    "from", "but", "now", "today", "yesterday", "because", "so"};
                if (std::find(ends.begin(), ends.end(), tok(after).lower) == ends.end()) continue;
            }
            const std::string &noun = tok(n).lower;
            const std::string article = words::startsWithVowelSound(noun) ? "an " : "a ";
            addWord(n, "grammar", "Mạo từ", article + tok(n).text,
                    "Danh từ đếm được số ít cần mạo từ \"a/an\" (hoặc \"the\") đứng trước.", 1);
        }
    }

    void pluralsAfterNumbers() {
        for (std::size_t i : m_words) {
            if (!usable(i)) continue;
            const Token &t = tok(i);
            bool many = false;
            if (t.kind == Kind::Number) {
                // Years ("in 2019 year") are another mistake.
                many = t.text.find_first_not_of("0123456789") == std::string::npos && t.text.size() <= 3 &&
                       std::stoi(t.text) >= 2;
            } else {
                many = words::isNumberAboveOne(t.lower);
            }
            if (!many) continue;
            const std::size_t n = nextWord(i);
            if (!usable(n) || tok(n).kind != Kind::Word) continue;
            const std::string &noun = tok(n).lower;
            if (!words::isCountable(noun) || words::isUncountable(noun)) continue;
            const std::size_t after = nextWord(n);
            if (after != npos && tok(after).lower == "old") continue; // "a five year old boy"
            addWord(n, "grammar", "Số nhiều", inCaseOf(tok(n).text, words::plural(noun)),
                    "Sau số lớn hơn một, danh từ đếm được phải ở dạng số nhiều.", 1);
        }
    }

    void sinceFor() {
        for (std::size_t i : m_words) {
            if (!usable(i)) continue;
            const std::string &w = tok(i).lower;
            const std::size_t n = nextWord(i);
            if (!usable(n)) continue;
            if (w == "since") {
                const std::string &q = tok(n).lower;
                const bool amount = tok(n).kind == Kind::Number || words::isNumberAboveOne(q) || q == "a" ||
                                    q == "an" || q == "one" || q == "many" || q == "few" || q == "several";
                const std::size_t unit = nextWord(n);
                if (amount && usable(unit) && words::isTimeUnit(tok(unit).lower))
                    addWord(i, "grammar", "Ngữ pháp", inCaseOf(tok(i).text, "for"),
                            "Dùng \"for\" với một khoảng thời gian (for two years), \"since\" với một mốc "
                            "thời gian "
                            "(since 2020).",
                            1);
            } else if (w == "for" && tok(n).kind == Kind::Number && tok(n).text.size() == 4 &&
                       (tok(n).text.compare(0, 2, "19") == 0 || tok(n).text.compare(0, 2, "20") == 0)) {
                // "I have lived here for 2019": a point in time after a perfect tense.
                bool perfect = false;
                for (std::size_t k = i; k > 0 && !tok(k).sentenceStart;) {
                    --k;
                    const std::string &l = tok(k).lower;
                    if (l == "have" || l == "has" || l == "had" || l == "i've" || l == "we've" ||
                        l == "they've" || l == "you've")
                        perfect = true;
                    if (tok(k).sentenceStart) break;
                }
                if (perfect)
                    addWord(i, "grammar", "Ngữ pháp", inCaseOf(tok(i).text, "since"),
                            "Dùng \"since\" với một mốc thời gian (since 2019), \"for\" với một khoảng thời "
                            "gian.",
                            1);
            }
        }
    }

    void confusions() {
        static const std::array<std::string_view, 26> possessed{
            "house", "car",      "children", "parents", "friends", "family",  "homework", "teacher", "home",
            "son",   "daughter", "dog",      "cat",     "school",  "room",    "names",    "name",    "books",
            "jobs",  "job",      "money",    "life",    "lives",   "country", "city",     "mother"};
        static const std::array<std::string_view, 17> afterYoure{
            "welcome", "right", "wrong",  "going", "not", "so",      "very",      "late",  "kidding",
            "correct", "sure",  "always", "never", "too", "already", "beautiful", "coming"};
        static const std::array<std::string_view, 22> afterIts{
            "a",       "an",   "the",    "very",      "so",      "not",    "too",       "going",
            "raining", "been", "really", "important", "easy",    "hard",   "difficult", "good",
            "bad",     "nice", "true",   "time",      "snowing", "getting"};
        static const std::array<std::string_view, 20> ownedNouns{
            "own",   "name",  "color",      "colour",  "size",    "shape",  "tail",
            "price", "owner", "population", "capital", "history", "leaves", "roof",
            "wings", "body",  "head",       "legs",    "members", "eyes"};
        static const std::array<std::string_view, 21> yourNouns{
            "car",     "house", "name",     "book",    "friend",  "friends", "mother",
            "father",  "mom",   "dad",      "family",  "phone",   "job",     "help",
            "teacher", "room",  "homework", "parents", "brother", "sister",  "idea"};
        const auto has = [](const auto &list, const std::string &w) {
            return std::find(list.begin(), list.end(), w) != list.end();
        };
        for (std::size_t i : m_words) {
            if (!usable(i) || tok(i).kind != Kind::Word) continue;
            const std::string &w = tok(i).lower;
            const std::size_t n = nextWord(i);
            const std::string next = usable(n) ? tok(n).lower : std::string();
            const char *label = "Dùng từ";
            if (w == "there" && has(possessed, next)) {
                addWord(i, "grammar", label, inCaseOf(tok(i).text, "their"),
                        "\"their\" (của họ) chỉ sở hữu; \"there\" nghĩa là ở đó / có.", 1);
            } else if (w == "their" && (next == "is" || next == "are" || next == "was" || next == "were")) {
                addWord(i, "grammar", label, inCaseOf(tok(i).text, "there"),
                        "\"There is/are\" nghĩa là có; \"their\" (của họ) chỉ sở hữu.", 1);
            } else if (w == "its" && has(afterIts, next)) {
                addWord(i, "grammar", label, inCaseOf(tok(i).text, "it's"),
                        "\"it's\" là viết tắt của \"it is\"; \"its\" (của nó) chỉ sở hữu.", 1);
            } else if (w == "it's" && has(ownedNouns, next)) {
                addWord(i, "grammar", label, inCaseOf(tok(i).text, "its"),
                        "\"its\" (của nó) chỉ sở hữu, không có dấu nháy; \"it's\" là \"it is\".", 1);
            } else if (w == "then") {
                const std::size_t p = prevWord(i);
                if (usable(p) && isComparative(tok(p).lower))
                    addWord(i, "grammar", label, inCaseOf(tok(i).text, "than"),
                            "Sau so sánh hơn dùng \"than\" (hơn); \"then\" nghĩa là sau đó.", 1);
            } else if (w == "your" && has(afterYoure, next) &&
                       !((next == "right" || next == "wrong") && nextWord(n) != npos)) { // "your right hand"
                addWord(i, "grammar", label, inCaseOf(tok(i).text, "you're"),
                        "\"you're\" là viết tắt của \"you are\"; \"your\" (của bạn) chỉ sở hữu.", 1);
            } else if (w == "you're" && has(yourNouns, next)) {
                addWord(i, "grammar", label, inCaseOf(tok(i).text, "your"),
                        "\"your\" (của bạn) chỉ sở hữu; \"you're\" là \"you are\".", 1);
            }
        }
    }

    void spacing() {
        static const std::array<std::string_view, 6> marks{",", ".", "!", "?", ";", ":"};
        const auto isMark = [](const Token &t) {
            return t.kind == Kind::Punct && std::find(marks.begin(), marks.end(), t.text) != marks.end();
        };
        for (std::size_t i = 0; i < m_tokens.size(); ++i) {
            const Token &t = m_tokens[i];
            if (t.skip) continue;
            // Two spaces or more between words.
            if (t.kind == Kind::Space && t.text.size() > 1 && t.text.find('\t') == std::string::npos &&
                i > 0 && i + 1 < m_tokens.size() && m_tokens[i - 1].kind != Kind::Newline &&
                m_tokens[i + 1].kind != Kind::Newline &&
                (isWordish(m_tokens[i - 1]) || isMark(m_tokens[i - 1])) && isWordish(m_tokens[i + 1])) {
                add(t.begin, t.end, "punctuation", "Dấu cách", " ", "Giữa hai từ chỉ cần một dấu cách.", 2);
                continue;
            }
            // A space before a mark: "hello , world".
            if (t.kind == Kind::Space && i > 0 && i + 1 < m_tokens.size() && isWordish(m_tokens[i - 1]) &&
                isMark(m_tokens[i + 1]) && !m_tokens[i + 1].skip) {
                const Token &mark = m_tokens[i + 1];
                if (mark.text == "." && i + 2 < m_tokens.size() && m_tokens[i + 2].text == ".")
                    continue; // " ..."
                // Only the space and the mark, so that a spelling issue of the word stays its own.
                add(t.begin, mark.end, "punctuation", "Dấu câu", mark.text,
                    "Không đặt dấu cách trước dấu câu (, . ! ? ; :).", 2);
                continue;
            }
            if (!isMark(t)) continue;
            // The same mark twice: ",," or ".." (but "...").
            if (i + 1 < m_tokens.size() && m_tokens[i + 1].text == t.text &&
                (t.text == "," || t.text == ".") &&
                !(i + 2 < m_tokens.size() && m_tokens[i + 2].text == t.text) &&
                !(i > 0 && m_tokens[i - 1].text == t.text)) {
                add(t.begin, m_tokens[i + 1].end, "punctuation", "Dấu câu", t.text, "Dấu câu bị gõ hai lần.",
                    2);
                continue;
            }
            // No space after a mark: "hello,world", "home.Then".
            if (t.text == ":" || i == 0 || i + 1 >= m_tokens.size()) continue;
            const Token &before = m_tokens[i - 1];
            const Token &after = m_tokens[i + 1];
            if (before.kind != Kind::Word || after.kind != Kind::Word || after.skip) continue;
            if (t.text == "." &&
                (!isUpper(after.text[0]) || before.lower.size() == 1 || words::isAbbreviation(before.lower)))
                continue;
            add(before.begin, after.end, "punctuation", "Dấu câu", before.text + t.text + " " + after.text,
                "Sau dấu câu cần một dấu cách trước từ tiếp theo.", 2);
        }
    }

    void spelling() {
        if (!m_speller) return;
        for (std::size_t i : m_words) {
            const Token &t = tok(i);
            if (t.skip || t.kind != Kind::Word || !isAsciiWord(t.text)) continue;
            const std::string &lower = t.lower;
            if (lower == "i" || lower == "i'm" || lower == "i've" || lower == "i'll" || lower == "i'd")
                continue;
            bool allUpper = t.text.size() > 1, digits = false;
            for (char c : t.text) {
                if (isLower(c)) allUpper = false;
                if (c >= '0' && c <= '9') digits = true;
            }
            if (allUpper || digits) continue; // acronyms and codes
            // A capital inside a sentence is a name.
            if (isUpper(t.text[0]) && !t.sentenceStart) continue;
            if (known(t.text)) continue;
            if (isUpper(t.text[0]) && usedAsName(lower)) continue;
            const auto fix = bestSuggestion(t.text);
            if (!fix) continue;
            // At the start of a sentence the correction takes the capital as well.
            const std::string right =
                t.sentenceStart ? capitalised(inCaseOf(t.text, *fix)) : inCaseOf(t.text, *fix);
            addWord(i, "spelling", "Chính tả", right, "Từ này viết sai chính tả.", 2);
        }
    }

    void finalStop() {
        std::size_t last = m_tokens.size();
        while (last > 0 &&
               (m_tokens[last - 1].kind == Kind::Space || m_tokens[last - 1].kind == Kind::Newline))
            --last;
        if (last == 0) return;
        const std::size_t i = last - 1;
        if (!isWordish(m_tokens[i]) || m_tokens[i].skip) return;
        // A title or a single word is not a sentence.
        int count = 0;
        for (std::size_t k = i + 1; k-- > 0;) {
            if (isWordish(m_tokens[k])) ++count;
            if (m_tokens[k].sentenceStart || m_tokens[k].kind == Kind::Newline) break;
        }
        if (count < 3) return;
        addWord(i, "punctuation", "Dấu câu", m_tokens[i].text + ".", "Câu cuối cần dấu chấm (.) để kết thúc.",
                4);
    }

    // ---- spelling helpers ----
    bool known(const std::string &word) const {
        std::string w = word;
        // Possessives: "Lan's", "teacher's".
        for (std::string_view s : {"'s", "\xE2\x80\x99s"})
            if (w.size() > s.size() + 1 && w.compare(w.size() - s.size(), s.size(), s) == 0)
                w.resize(w.size() - s.size());
        if (w.find('-') != std::string::npos) {
            std::size_t from = 0;
            while (from <= w.size()) {
                const std::size_t dash = std::min(w.find('-', from), w.size());
                const std::string part = w.substr(from, dash - from);
                if (!part.empty() && !m_checker.isKnownWord(part)) return false;
                from = dash + 1;
            }
            return true;
        }
        return m_checker.isKnownWord(w);
    }
    // Written with a capital somewhere inside a sentence: a name, wherever it stands.
    bool usedAsName(const std::string &lower) const {
        for (std::size_t i : m_words)
            if (tok(i).lower == lower && !tok(i).sentenceStart && isUpper(tok(i).text[0])) return true;
        return false;
    }
    // The word meant by a typo: the dictionary's words at most two edits away, the cheapest
    // edit first as learners make them (a doubled or undoubled letter, then two letters swapped
    // or one vowel for another, then any other letter), then the same first letter, a word
    // written in lower case, a word a learner meets (in the glossary), and the alphabet. An
    // ending is tried apart as well: "recieved" is "recieve" + "d".
    std::optional<std::string> bestSuggestion(const std::string &word) const {
        const std::string lower = lowerWord(word);
        std::vector<std::string> candidates;
        for (auto &c : m_speller->near(lower))
            candidates.push_back(c);
        static const std::pair<std::string_view, std::string_view> endings[] = {
            {"s", "s"},   {"es", "es"},   {"ed", "ed"},   {"d", "d"},   {"ing", "ing"}, {"ly", "ly"},
            {"er", "er"}, {"ers", "ers"}, {"est", "est"}, {"ies", "y"}, {"ied", "y"},   {"ment", "ment"}};
        for (const auto &[ending, back] : endings) {
            if (lower.size() < ending.size() + 3 ||
                lower.compare(lower.size() - ending.size(), ending.size(), ending) != 0)
                continue;
            const std::string base = lower.substr(0, lower.size() - ending.size());
            for (const auto &c : m_speller->near(base)) {
                std::string form = c;
                if (back == "y") {
                    if (form.back() != 'y') continue;
                    form.back() = 'i';
                    form += ending;
                } else if ((ending[0] == 'e' || ending[0] == 'i') && form.back() == 'e') {
                    form += ending.substr(1);
                } else {
                    form += ending;
                }
                if (m_speller->spell(form)) candidates.push_back(form);
            }
        }
        std::optional<std::string> best;
        std::tuple<double, int, int, int, std::string> bestKey{};
        for (const std::string &c : candidates) {
            const std::string s = lowerWord(c);
            if (s == lower) continue;
            const double cost = editCost(lower, s);
            if (cost > 2) continue;
            const auto key =
                std::make_tuple(cost, int(s[0] != lower[0]), int(c != s), int(!isCommonWord(s)), s);
            if (!best || key < bestKey) {
                best = c;
                bestKey = key;
            }
        }
        // Names keep their capital ("Monday"); other words come in the typo's own case later.
        if (best && !isUpper((*best)[0])) *best = lowerWord(*best);
        return best;
    }

    // In the glossary, itself or its base form ("listening" → "listen").
    bool isCommonWord(const std::string &w) const {
        if (!m_glossary) return false;
        if (m_glossary->find(w)) return true;
        if (m_wordnet)
            for (int p = 0; p < WordNet::PosCount; ++p)
                for (const auto &base : m_wordnet->baseForms(w, static_cast<WordNet::Pos>(p)))
                    if (m_glossary->find(base)) return true;
        return false;
    }

    // The edit distance, with the slips that learners make most made cheaper.
    static double editCost(const std::string &typo, const std::string &word) {
        const std::size_t d = distance(typo, word);
        if (d != 1) return double(d);
        const auto isV = [](char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; };
        if (typo.size() != word.size()) {
            // One letter more or fewer: cheap when it doubles its neighbour ("aple" → "apple").
            const std::string &longer = typo.size() > word.size() ? typo : word;
            const std::string &shorter = typo.size() > word.size() ? word : typo;
            std::size_t i = 0;
            while (i < shorter.size() && shorter[i] == longer[i])
                ++i;
            const bool doubled = (i > 0 && longer[i] == longer[i - 1]) ||
                                 (i + 1 < longer.size() && longer[i] == longer[i + 1]);
            if (doubled) return 0.5;
            // A letter left out is the commoner slip ("scool", "lisening"), then one too many.
            return typo.size() < word.size() ? 0.9 : 0.95;
        }
        std::size_t i = 0;
        while (i < typo.size() && typo[i] == word[i])
            ++i;
        if (i + 1 < typo.size() && typo[i] == word[i + 1] && typo[i + 1] == word[i]) return 0.8; // swapped
        if (isV(typo[i]) && isV(word[i])) return 0.8; // one vowel for another
        return 1.0;
    }

    static constexpr std::size_t npos = std::size_t(-1);
    std::string_view m_text;
    const GrammarChecker &m_checker;
    const Glossary *m_glossary;
    const WordNet *m_wordnet;
    Speller *m_speller;
    std::vector<Token> m_tokens;
    std::vector<std::size_t> m_words;
    std::vector<std::size_t> m_utf16;
    std::vector<Candidate> m_found;
};

} // namespace

std::vector<GrammarIssue> GrammarChecker::check(std::string_view text) const {
    return Run(text, *this, m_glossary, m_wordnet, m_speller.get()).issues();
}

nlohmann::ordered_json grammarAnswer(const std::vector<GrammarIssue> &issues) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto &i : issues)
        list.push_back({{"start", i.start},
                        {"end", i.end},
                        {"type", i.type},
                        {"label", i.label},
                        {"wrong", i.wrong},
                        {"right", i.right},
                        {"why", i.why}});
    return {{"issues", std::move(list)}};
}

} // namespace orvi::devserver
