/*
 * Checks a learner's English text and returns issues with UTF-16 offsets, the wrong and right text
 * and a Vietnamese reason. GrammarChecker::check builds one Run per text: the Run tokenizes the
 * text, marks non-prose chunks and sentence starts, then applies a fixed sequence of rules, each
 * appending Candidates to m_found. parserEdits runs last because it reads what the other rules
 * found, and resolve then keeps non-overlapping candidates by priority. Speller wraps Hunspell
 * with a cache and a deletion index for suggestions; the checker owns it and the parse memo and
 * lends both to every Run. The spoken flag skips the capitalisation, spacing and final-stop rules.
 */
#include "grammar.h"

#include "glossary.h"
#include "grammar_parse.h"
#include "grammar_words.h"
#include "http_util.h"
#include "wordnet.h"

#include <hunspell.hxx>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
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
    // Reads the .dic file itself as well as handing it to Hunspell: the first line is skipped as
    // the count, each entry is cut at its flags or white space, and only ASCII words of letters
    // and apostrophes, 2 to 24 bytes long, are kept. Every kept word is indexed under the hash of
    // its lower case form and of each one-letter deletion of it, so "cat" gets entries for "cat",
    // "at", "ct" and "ca".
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
            // The id is taken before the push, so it is the position in m_words of the word about
            // to be added; the index stores ids, not strings.
            const auto id = std::uint32_t(m_words.size());
            std::string lower = word;
            for (char &c : lower)
                if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
            // Only the lower case form goes into the set, so isDictionaryWord matches "monday" for
            // a dictionary entry "Monday".
            m_lowerWords.insert(lower);
            m_words.push_back(std::move(word));
            m_index.push_back({hashOf(lower), id});
            for (std::size_t i = 0; i < lower.size(); ++i) {
                std::string d = lower;
                d.erase(i, 1);
                m_index.push_back({hashOf(d), id});
            }
        }
        // Sorting the (hash, id) pairs puts all entries of one hash together, which the binary
        // search in near() relies on.
        std::sort(m_index.begin(), m_index.end());
    }

    // One mutex guards both the cache and the Hunspell object. Past 200000 cached words the whole
    // cache is dropped at once, which bounds its memory; later words are asked of Hunspell again.
    bool spell(const std::string &word) {
        std::lock_guard lock(m_mutex);
        auto it = m_known.find(word);
        if (it != m_known.end()) return it->second;
        if (m_known.size() > 200000) m_known.clear();
        return m_known[word] = m_hunspell.spell(word);
    }
    // The caller must pass lower case, since the set holds only lowered forms.
    bool isDictionaryWord(const std::string &lower) const { return m_lowerWords.count(lower) > 0; }

    // Dictionary words at most two edits from `lower` (lower case), as written in the dictionary.
    std::vector<std::string> near(const std::string &lower) const {
        // Looks up the word itself and each of its one-letter deletions. A shared key covers the
        // same word, one letter added or dropped, and one letter changed: "teh" without its "e"
        // and "the" without its "e" are both "th". A hash match only makes a candidate;
        // bestSuggestion measures the real distance and drops anything over two.
        std::vector<std::uint32_t> ids;
        const auto collect = [&](const std::string &key) {
            const std::uint64_t h = hashOf(key);
            // Searching for (h, 0) finds the first entry with hash h, since ids start at 0.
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
        // A word can match through several keys ("teh" and "the" share both "th" and "te"), so
        // sorting and unique leave each id once, in dictionary order.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        std::vector<std::string> out;
        for (auto id : ids)
            out.push_back(m_words[id]);
        return out;
    }

private:
    // 64-bit FNV-1a over the bytes of the string.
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
    // Filled and sorted once in the constructor and only read afterwards, so near() takes no lock.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> m_index; // hash of a word or a deletion → word
};

namespace {

// ---- the text as tokens -------------------------------------------------------------------

enum class Kind { Word, Number, Space, Newline, Punct };

// A run of bytes of the text; begin and end are byte offsets with end exclusive, and consecutive
// tokens always touch, so the tokens cover the whole text.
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
    // The lead byte fixes how many continuation bytes follow: 110xxxxx one, 1110xxxx two, 11110xxx
    // three; a stray continuation byte or any other lead gives -1.
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    // A sequence cut off by the end of the text decodes as U+FFFD of length 1; for ASCII the added
    // 1 makes this test never hold.
    if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
        len = 1;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four.
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // A byte that is not 10xxxxxx ends the sequence early; only the lead byte is consumed, so
        // the next byte is decoded afresh.
        if ((b & 0xC0) != 0x80) {
            len = 1;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    len = std::size_t(extra) + 1;
    return cp;
}

// In the ASCII range only letters count; digits, apostrophes and hyphens inside words are handled
// by tokenize.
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
    // Code points U+2000 to U+206F and everything from U+1F000 up are not letters either.
    return !(c >= 0x2000 && c <= 0x206F) && !(c >= 0x1F000);
}

bool isApostrophe(char32_t c) {
    return c == '\'' || c == 0x2019;
}

// ASCII upper case is lowered byte by byte and other bytes are copied, so a UTF-8 letter keeps its
// case; the three bytes of U+2019 become one '\'', so "Don’t" and "don't" both give "don't".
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

// Splits the text in one pass into Newline, Space, Number, Word and Punct tokens; a Punct token is
// a single code point, so "..." is three tokens and rules look at neighbours to see runs.
std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t len = 0;
        const char32_t c = decode(s, i, len);
        const std::size_t begin = i;
        Kind kind;
        // CR and LF each make their own token, so CRLF is two Newline tokens; each one starts a
        // sentence.
        if (c == '\n' || c == '\r') {
            kind = Kind::Newline;
            i += len;
        } else if (c == ' ' || c == '\t' || c == 0x00A0) {
            // Later spaces and tabs join the token, but a no-break space only starts one: after an
            // ASCII space it opens a second Space token.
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
                    // The mark stays in the word only when a letter follows: "don't" and
                    // "well-known" are one token, but "dogs'" ends before its apostrophe.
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
        // lower stays empty for spaces, newlines and punctuation, so rules comparing lower never
        // match them.
        Token t{kind, begin, i, std::string(s.substr(begin, i - begin)), {}};
        if (kind == Kind::Word) t.lower = lowerWord(t.text);
        // A number's lower is its text, so rules that compare lower also see digits, as in "since
        // 2020".
        if (kind == Kind::Number) t.lower = t.text;
        out.push_back(std::move(t));
    }
    return out;
}

bool isWordish(const Token &t) {
    return t.kind == Kind::Word || t.kind == Kind::Number;
}

// The one-code-point ellipsis U+2026 ends a sentence like ".", "!" and "?".
bool isTerminal(const Token &t) {
    return t.kind == Kind::Punct &&
           (t.text == "." || t.text == "!" || t.text == "?" || t.text == "\xE2\x80\xA6");
}

// Quotes and brackets that may come after a terminal mark: a full stop followed by a closing quote
// and a space still ends the sentence.
bool isClosing(const Token &t) {
    return t.kind == Kind::Punct && (t.text == "\"" || t.text == "'" || t.text == ")" || t.text == "]" ||
                                     t.text == "\xE2\x80\x9D" || t.text == "\xE2\x80\x99");
}

// Marks addresses, mail addresses, tags and file names, which look like words with wrong
// punctuation but are not prose.
void markNonProse(std::vector<Token> &tokens) {
    // Splits the tokens into chunks between spaces and newlines, and marks a whole chunk when it
    // holds "@" or "#", a "www", "http" or "https" word, a dot between a token and a word that
    // begins with a lower case ASCII letter ("notes.txt", "example.com"), or a slash or backslash
    // in a chunk of three or more tokens ("and/or" has three).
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
            // j > i keeps a dot that opens the chunk from counting; a capital after the dot, as in
            // "home.Then", leaves the chunk to the spacing rule.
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
    // start is true at the text's beginning and after each newline, and the first word or number
    // after it takes sentenceStart; punctuation in between does not clear it.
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
            // A dot after a listed abbreviation or a one-letter word never ends the sentence.
            // Further terminals and closing marks are stepped over, and the sentence ends only
            // when a space, a newline or the text's end follows them, so "end.Next" does not start
            // a sentence at "Next".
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
    // A full (n+1) by (m+1) table; row 0 and column 0 are the cost of building either word from
    // nothing.
    std::vector<std::vector<std::size_t>> d(n + 1, std::vector<std::size_t>(m + 1));
    for (std::size_t i = 0; i <= n; ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= m; ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= n; ++i)
        for (std::size_t j = 1; j <= m; ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // This step makes "teh" and "the" one edit apart instead of two.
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
        // Any other non-ASCII byte makes the word foreign; i += 2 plus the loop's ++i steps over
        // the three bytes of U+2019.
        if (w.compare(i, 3, "\xE2\x80\x99") != 0) return false;
        i += 2;
    }
    return true;
}

std::string capitalised(std::string w) {
    // Only an ASCII lower case first letter is raised; a word starting with a capital, a digit or
    // a UTF-8 letter comes back unchanged.
    if (!w.empty() && isLower(w[0])) w[0] = char(w[0] - 'a' + 'A');
    return w;
}

// The correction in the case of the word it replaces: "An" for "A", "HELLO" for "HELO".
std::string inCaseOf(const std::string &original, std::string fix) {
    // All upper case needs at least two characters and no lower case letter, so "A" counts as
    // merely capitalised: "A" gives "An", "HELO" gives "HELLO", "Helo" gives "Hello".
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
    // Values 0 to 4 are used: 0 for repeated words, tense and "to be" before a verb, 1 for most
    // rules, 2 for spacing, spelling and the parser, 3 for capitals and 4 for the final stop.
    int priority; // lower wins where two overlap
};

} // namespace

// ---- the checker ----------------------------------------------------------------------------

GrammarChecker::GrammarChecker(const std::filesystem::path &aff, const std::filesystem::path &dic,
                               const Glossary *glossary, const WordNet *wordnet)
    : m_glossary(glossary), m_wordnet(wordnet) {
    // Spelling is optional: the speller is built only when both files exist, and the error_code
    // overload turns a file system error into a missing file instead of an exception. The parse
    // memo is always created.
    std::error_code ec;
    if (std::filesystem::exists(aff, ec) && std::filesystem::exists(dic, ec))
        m_speller = std::make_unique<Speller>(aff, dic);
    m_memo = std::make_unique<ParseMemo>();
}

bool GrammarChecker::hasParser() {
    return LinkParser::available();
}

std::string GrammarChecker::missingParserMessage() {
    return "the link grammar dictionary is missing (no " +
           (LinkParser::dataDir() / "en" / "4.0.dict").string() +
           "); the writing checker needs it: install liblink-grammar-dev and link-grammar-dictionaries-en "
           "(scripts/setup does)";
}

GrammarChecker::~GrammarChecker() = default;

bool GrammarChecker::hasSpeller() const {
    return m_speller != nullptr;
}

// A word is known when any source accepts it: the dictionary's lower case word set, Hunspell as
// written or lowered, the glossary, a WordNet base form in any part of speech, or the Vietnamese
// and capitalised name lists. Every source but the name lists may be absent.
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
        const WordNet *wordnet, Speller *speller, ParseMemo *memo, bool spoken)
        : m_text(text), m_checker(checker), m_glossary(glossary), m_wordnet(wordnet), m_speller(speller),
          m_memo(memo), m_spoken(spoken), m_tokens(tokenize(text)) {
        markNonProse(m_tokens);
        markSentenceStarts(m_tokens);
        // UTF-16 position of every byte offset.
        m_utf16.assign(text.size() + 1, 0);
        // Every byte of a code point maps to that code point's UTF-16 index, and code points from
        // U+10000 up take two units: for "né!" the bytes map to 0, 1, 1, 2 and the end to 3.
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
        // The indices of word and number tokens in text order; the rules and sentences() walk this
        // list rather than every token.
        for (std::size_t i = 0; i < m_tokens.size(); ++i)
            if (isWordish(m_tokens[i])) m_words.push_back(i);
    }

    void setBudget(std::chrono::nanoseconds budget) { m_budget = budget; }

    // Each rule only appends candidates; parserEdits must come after the others because it reads
    // m_found. The order also settles ties in resolve: with equal priority and start, the stable
    // sort keeps the earlier rule's candidate first.
    std::vector<GrammarIssue> issues() {
        if (!m_spoken) capitalisation();
        contractions();
        tenseWithTimeWords();
        beWithVerb();
        wordChoice();
        articles();
        repeatedWords();
        thirdPersonS();
        muchMany();
        nounForms();
        missingArticles();
        pluralsAfterNumbers();
        sinceFor();
        confusions();
        if (!m_spoken) spacing();
        spelling();
        if (!m_spoken) finalStop();
        parserEdits();
        return resolve();
    }

private:
    // ---- finding words ----
    const Token &tok(std::size_t i) const { return m_tokens[i]; }
    // The next word after token i with only a space between; npos otherwise.
    // Both take npos for no word, so that they chain: prevWord(prevWord(i)).
    std::size_t nextWord(std::size_t i) const {
        // Exactly one Space token may lie between; punctuation or a newline breaks the chain, so
        // in "cat, dog" nextWord of "cat" is npos. The word found may still be skipped, which
        // callers test with usable().
        if (i == npos) return npos;
        std::size_t j = i + 1;
        if (j < m_tokens.size() && m_tokens[j].kind == Kind::Space) ++j;
        return j < m_tokens.size() && isWordish(m_tokens[j]) ? j : npos;
    }
    std::size_t prevWord(std::size_t i) const {
        // Mirrors nextWord backwards; token 0, npos and a space at index 0 all give npos.
        if (i == 0 || i == npos) return npos;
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
        // Walks back over spaces to the token before. The text's start and a newline count; of
        // punctuation only ',', ';', ':', '"' and U+201C do, so a word after "(" is not a clause
        // start.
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
    // npos and tokens inside addresses and tags are both unusable, so a rule needs only this one
    // test.
    bool usable(std::size_t i) const { return i != npos && !m_tokens[i].skip; }
    bool isWord(std::size_t i, std::string_view lower) const {
        return usable(i) && m_tokens[i].lower == lower;
    }

    bool wordnetHas(const std::string &w, WordNet::Pos pos) const {
        return m_wordnet && m_wordnet->hasLemma(w, pos);
    }
    // A plural noun that WordNet turns into a different singular: "books" → "book".
    bool isPluralNoun(const std::string &w) const {
        // A word of three or more letters ending in 's' whose WordNet noun base differs: "books"
        // gives "book", while "bus" has base "bus" and is not plural. Without WordNet only the
        // irregular list counts.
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
        // Past the fixed list, a word of four or more letters ending in "er" counts when WordNet
        // gives it a different adjective base: "taller" gives "tall", "water" has none.
        if (!m_wordnet || w.size() < 4 || w.compare(w.size() - 2, 2, "er") != 0) return false;
        for (const auto &base : m_wordnet->baseForms(w, WordNet::Adj))
            if (base != w) return true;
        return false;
    }

    // ---- issues ----
    void add(std::size_t beginByte, std::size_t endByte, const char *type, const char *label,
             std::string right, const char *why, int priority) {
        // Offsets are stored in UTF-16 units and the wrong text is taken from the original bytes.
        // A candidate whose replacement equals the text exactly, case included, is dropped, so
        // rules may suggest without first checking that the word is already right.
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

    // Best first: lower priority, then earlier start. A candidate is kept unless it overlaps a
    // kept one, and spans are half-open, so touching spans both stay. For "the the" the
    // repeated-word candidate (priority 0) over both words wins over a spelling candidate
    // (priority 2) on the second.
    std::vector<GrammarIssue> resolve() {
        std::stable_sort(m_found.begin(), m_found.end(), [](const Candidate &a, const Candidate &b) {
            return a.priority != b.priority ? a.priority < b.priority : a.issue.start < b.issue.start;
        });
        std::map<std::size_t, std::size_t> taken; // start → end of the kept ones
        std::vector<GrammarIssue> out;
        for (auto &c : m_found) {
            // The first kept span starting at or after this start must begin at or after this end,
            // and the last one before it must end by this start.
            auto next = taken.lower_bound(c.issue.start);
            if (next != taken.end() && next->first < c.issue.end) continue;
            if (next != taken.begin() && std::prev(next)->second > c.issue.start) continue;
            taken.emplace(c.issue.start, c.issue.end);
            out.push_back(std::move(c.issue));
        }
        // The answer comes in text order, whatever the priorities were.
        std::sort(out.begin(), out.end(),
                  [](const GrammarIssue &a, const GrammarIssue &b) { return a.start < b.start; });
        return out;
    }

    // ---- the rules ----
    void capitalisation() {
        // Numbers have no case, so only word tokens are looked at.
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
                // A lower case word with a capital inside is left alone at a sentence start.
                bool mixed = false;
                for (char c : t.text)
                    if (isUpper(c)) mixed = true; // iPhone, eBay
                if (!mixed)
                    addWord(i, "capitalization", "Viết hoa", capitalised(t.text),
                            "Chữ cái đầu câu phải viết hoa.", 3);
                continue;
            }
            // A listed name written in lower case elsewhere in a sentence, such as "monday".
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
            // Only a word may follow the article here; "a 8" is left alone.
            if (!usable(n) || tok(n).kind != Kind::Word) continue;
            const Token &next = tok(n);
            // Two or more capitals and nothing else: the article then goes by the letters' names,
            // which this rule does not judge.
            bool acronym = next.text.size() > 1;
            for (char c : next.text)
                if (!isUpper(c)) acronym = false;
            if (acronym) continue;                                // "an MBA", "a UFO": by letter names
            // A capital "A" or "An" inside a sentence is taken as part of a name.
            if (isUpper(t.text[0]) && !t.sentenceStart) continue; // "Hoi An", a name
            // words::startsWithVowelSound decides, and inCaseOf keeps the article's case: "A
            // apple" gives "An".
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
            // Compares lower case forms, so "The the" is found; words split by punctuation ("the,
            // the") are not, since nextWord allows only a space between.
            if (!usable(i) || !usable(n) || tok(i).kind != Kind::Word) continue;
            if (tok(i).lower != tok(n).lower) continue;
            if (tok(i).lower == "had" || tok(i).lower == "that")
                continue; // "had had", "that that" can be right
            // The span runs from the first word through the second, and the replacement is the
            // first word as written, so the space and the repeat go.
            add(tok(i).begin, tok(n).end, "grammar", "Lặp từ", tok(i).text,
                "Từ này bị lặp lại hai lần liền nhau.", 0);
        }
    }

    void thirdPersonS() {
        for (std::size_t i : m_words) {
            if (!usable(i) || tok(i).kind != Kind::Word) continue;
            const std::string &w = tok(i).lower;
            // Set when word i is a singular third-person subject; the verb after it is checked
            // only then.
            bool subject = false;
            if (w == "he" || w == "she") {
                // Never an object; after a helper ("does he go", "can she swim") the base form is right.
                static const std::array<std::string_view, 22> helpers{
                    "do",    "does", "did",   "can",   "could",   "will",   "would", "should",
                    "must",  "may",  "might", "shall", "doesn't", "didn't", "don't", "won't",
                    "can't", "let",  "make",  "made",  "help",    "helped"};
                // Only the one word right before is checked: "did he go" keeps "go".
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
                // A noun counts when words::isCountable lists it, or when WordNet has it only as a
                // noun and it does not end in 's'; it must follow a listed determiner that itself
                // opens a clause.
                static const std::array<std::string_view, 11> dets{
                    "my", "your", "his", "her", "our", "their", "the", "this", "that", "every", "each"};
                // Not the second of two subjects: "My sister and her husband run".
                const std::size_t joined = prevWord(d);
                // A determiner after "and" or "or" starts a second subject, and the verb agrees
                // with both.
                if (usable(d) && std::find(dets.begin(), dets.end(), tok(d).lower) != dets.end() &&
                    clauseStart(d) &&
                    !(usable(joined) && (tok(joined).lower == "and" || tok(joined).lower == "or")))
                    subject = !isPluralNoun(w) && !words::isUncountable(w);
            }
            if (!subject) continue;
            // Words that words::isFrequencyAdverb accepts are stepped over, so "she always go"
            // checks "go".
            std::size_t v = nextWord(i);
            while (usable(v) && words::isFrequencyAdverb(tok(v).lower))
                v = nextWord(v);
            // Only a word token can be the verb; a number or punctuation ends the check.
            if (!usable(v) || tok(v).kind != Kind::Word) continue;
            const std::string &verb = tok(v).lower;
            // "don't" becomes "doesn't", "are" and "am" become "is", and a verb
            // words::isCommonVerb accepts takes words::thirdPerson; inCaseOf keeps the verb's case
            // in each.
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
            // Only "much" and "many" followed, with only a space between, by a word.
            if (w != "much" && w != "many") continue;
            const std::size_t n = nextWord(i);
            if (!usable(n) || tok(n).kind != Kind::Word) continue;
            const std::string &noun = tok(n).lower;
            // "many informations": both words change.
            if (w == "many" && noun.size() > 3 && noun.back() == 's' &&
                words::isUncountable(noun.substr(0, noun.size() - 1))) {
                // Both words change at once: "many informations" gives "much information". The
                // noun needs more than three letters and words::isUncountable must accept it
                // without its 's'.
                add(tok(i).begin, tok(n).end, "grammar", "Ngữ pháp",
                    inCaseOf(tok(i).text, "much") + " " + noun.substr(0, noun.size() - 1),
                    "Danh từ không đếm được không có số nhiều và dùng \"much\", không dùng \"many\".", 1);
                continue;
            }
            // With one word changed: "many" before an uncountable noun becomes "much"; "much"
            // before a plural countable noun becomes "many".
            if (w == "many" && words::isUncountable(noun))
                addWord(i, "grammar", "Ngữ pháp", inCaseOf(tok(i).text, "much"),
                        "Danh từ không đếm được dùng \"much\", không dùng \"many\".", 1);
            else if (w == "much" && isPluralNoun(noun) && !words::isUncountable(noun))
                addWord(i, "grammar", "Ngữ pháp", inCaseOf(tok(i).text, "many"),
                        "Danh từ đếm được số nhiều dùng \"many\", không dùng \"much\".", 1);
        }
    }

    void missingArticles() {
        // A verb from this list followed, with only a space between, by a noun that
        // words::isCountable lists.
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
            // These nouns are left alone even at a phrase's end.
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
            // The article is put before the noun as written: "car" gives "a car", "apple" gives
            // "an apple".
            addWord(n, "grammar", "Mạo từ", article + tok(n).text,
                    "Danh từ đếm được số ít cần mạo từ \"a/an\" (hoặc \"the\") đứng trước.", 1);
        }
    }

    void pluralsAfterNumbers() {
        for (std::size_t i : m_words) {
            if (!usable(i)) continue;
            const Token &t = tok(i);
            bool many = false;
            // Digit-only numbers of at most three digits from 2 up count, so "5", "20" and "365"
            // do while "2nd", "3.5" and four-digit years do not; the digit test also keeps
            // std::stoi from throwing. Number words go to words::isNumberAboveOne.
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
            // In "a five year old boy" the noun keeps its singular form.
            if (after != npos && tok(after).lower == "old") continue; // "a five year old boy"
            // The noun takes words::plural in its own case: "two book" gives "two books".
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
            // "since" becomes "for" when an amount (a number, a number word, "a", "an", "one",
            // "many", "few", "several") and then a time unit follow: "since two years" gives "for
            // two years".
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
                // Walks back token by token from "for" to the start of its sentence or token 0,
                // looking for a perfect helper; the break comes after the sentence-start token
                // itself has been checked. A "for" that opens its sentence finds nothing.
                for (std::size_t k = i; k > 0 && !tok(k).sentenceStart;) {
                    --k;
                    const std::string &l = tok(k).lower;
                    if (l == "have" || l == "has" || l == "had" || l == "i've" || l == "we've" ||
                        l == "they've" || l == "you've")
                        perfect = true;
                    if (tok(k).sentenceStart) break;
                }
                // Only then does "for 2019" become "since 2019"; a year after "for" with no
                // perfect helper before it is left.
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
        // A linear search; every list is a short fixed array.
        const auto has = [](const auto &list, const std::string &w) {
            return std::find(list.begin(), list.end(), w) != list.end();
        };
        for (std::size_t i : m_words) {
            if (!usable(i) || tok(i).kind != Kind::Word) continue;
            const std::string &w = tok(i).lower;
            const std::size_t n = nextWord(i);
            // next is empty when no usable word follows, and no list holds the empty string, so
            // only the "then" branch can still fire.
            const std::string next = usable(n) ? tok(n).lower : std::string();
            const char *label = "Dùng từ";
            // Each word takes at most one branch; every branch depends on the word and the one
            // after it, except "then", which looks at the word before.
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
                // "your right" or "your wrong" followed by another word stays; at the end of the
                // phrase it becomes "you're right".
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
        // Four checks per token, each adding at most one candidate; the first that fires ends the
        // token's turn.
        for (std::size_t i = 0; i < m_tokens.size(); ++i) {
            const Token &t = m_tokens[i];
            if (t.skip) continue;
            // Two spaces or more between words.
            if (t.kind == Kind::Space && t.text.size() > 1 && t.text.find('\t') == std::string::npos &&
                i > 0 && i + 1 < m_tokens.size() && m_tokens[i - 1].kind != Kind::Newline &&
                m_tokens[i + 1].kind != Kind::Newline &&
                (isWordish(m_tokens[i - 1]) || isMark(m_tokens[i - 1])) && isWordish(m_tokens[i + 1])) {
                // The run of spaces becomes one space; a run with a tab, one touching a line edge,
                // or one after punctuation other than the listed marks is left.
                add(t.begin, t.end, "punctuation", "Dấu cách", " ", "Giữa hai từ chỉ cần một dấu cách.", 2);
                continue;
            }
            // A space before a mark: "hello , world".
            if (t.kind == Kind::Space && i > 0 && i + 1 < m_tokens.size() && isWordish(m_tokens[i - 1]) &&
                isMark(m_tokens[i + 1]) && !m_tokens[i + 1].skip) {
                const Token &mark = m_tokens[i + 1];
                // A space before "..." is kept, as in "wait ...".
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
                // Exactly two in a row: in "..." the first dot sees a third after it and the
                // others see one before, so nothing is added; ",," gives ",".
                add(t.begin, m_tokens[i + 1].end, "punctuation", "Dấu câu", t.text, "Dấu câu bị gõ hai lần.",
                    2);
                continue;
            }
            // No space after a mark: "hello,world", "home.Then".
            if (t.text == ":" || i == 0 || i + 1 >= m_tokens.size()) continue;
            const Token &before = m_tokens[i - 1];
            const Token &after = m_tokens[i + 1];
            if (before.kind != Kind::Word || after.kind != Kind::Word || after.skip) continue;
            // After a dot the next word must start with a capital, and a one-letter word or an
            // abbreviation before the dot keeps it as it is; "home.Then" gives "home. Then".
            if (t.text == "." &&
                (!isUpper(after.text[0]) || before.lower.size() == 1 || words::isAbbreviation(before.lower)))
                continue;
            // The span covers both words, so with the same priority and an earlier or equal start
            // it is kept over a spelling candidate on either word.
            add(before.begin, after.end, "punctuation", "Dấu câu", before.text + t.text + " " + after.text,
                "Sau dấu câu cần một dấu cách trước từ tiếp theo.", 2);
        }
    }

    void spelling() {
        // Without the dictionary files no spelling issues are given.
        if (!m_speller) return;
        for (std::size_t i : m_words) {
            const Token &t = tok(i);
            // Foreign-script words and words inside addresses or tags are not checked.
            if (t.skip || t.kind != Kind::Word || !isAsciiWord(t.text)) continue;
            const std::string &lower = t.lower;
            if (lower == "i" || lower == "i'm" || lower == "i've" || lower == "i'll" || lower == "i'd")
                continue;
            bool allUpper = t.text.size() > 1, digits = false;
            for (char c : t.text) {
                if (isLower(c)) allUpper = false;
                if (c >= '0' && c <= '9') digits = true;
            }
            // All-capital words and words with digits, such as "NASA" or "mp3", are left.
            if (allUpper || digits) continue; // acronyms and codes
            // A capital inside a sentence is a name.
            if (isUpper(t.text[0]) && !t.sentenceStart) continue;
            // Possessives and hyphenated words are checked through known(), part by part.
            if (known(t.text)) continue;
            // A capitalised sentence-initial word that elsewhere in the text stands capitalised
            // inside a sentence is taken as that name.
            if (isUpper(t.text[0]) && usedAsName(lower)) continue;
            const auto fix = bestSuggestion(t.text);
            // With no candidate within cost 2 the word is not flagged.
            if (!fix) continue;
            // At the start of a sentence the correction takes the capital as well.
            const std::string right =
                t.sentenceStart ? capitalised(inCaseOf(t.text, *fix)) : inCaseOf(t.text, *fix);
            // At a sentence start the replacement is capitalised even when the typo was not, and
            // the capitalisation candidate on the same word (priority 3) then loses in resolve.
            addWord(i, "spelling", "Chính tả", right, "Từ này viết sai chính tả.", 2);
        }
    }

    void finalStop() {
        // The last token that is not a space or newline must be an unskipped word or number; a
        // text that ends in punctuation is left.
        std::size_t last = m_tokens.size();
        while (last > 0 &&
               (m_tokens[last - 1].kind == Kind::Space || m_tokens[last - 1].kind == Kind::Newline))
            --last;
        if (last == 0) return;
        const std::size_t i = last - 1;
        if (!isWordish(m_tokens[i]) || m_tokens[i].skip) return;
        // A title or a single word is not a sentence.
        int count = 0;
        // Counts words and numbers from the last one back to its sentence start or the previous
        // newline; fewer than three is taken as a title or a single word.
        for (std::size_t k = i + 1; k-- > 0;) {
            if (isWordish(m_tokens[k])) ++count;
            if (m_tokens[k].sentenceStart || m_tokens[k].kind == Kind::Newline) break;
        }
        if (count < 3) return;
        // Priority 4 is the lowest, so any other candidate on the last word, such as a spelling
        // one, wins.
        addWord(i, "punctuation", "Dấu câu", m_tokens[i].text + ".", "Câu cuối cần dấu chấm (.) để kết thúc.",
                4);
    }

    // ---- learners' word forms and word choice ----
    // The word k words after word i, each with only a space between; npos otherwise.
    std::size_t wordAfter(std::size_t i, int k) const {
        // npos stays npos, so wordAfter(i, 2) is npos whenever either step finds no word.
        for (; k > 0 && i != npos; --k)
            i = nextWord(i);
        return i;
    }
    // Empty for npos and skipped tokens, so every oneOf test on it fails.
    std::string lowerAt(std::size_t i) const { return usable(i) ? tok(i).lower : std::string(); }
    static bool oneOf(const std::string &w, std::initializer_list<std::string_view> list) {
        return std::find(list.begin(), list.end(), w) != list.end();
    }
    // A name as a person or a place: a capital inside a sentence, or a Vietnamese name.
    bool isName(std::size_t i) const {
        // "I" is never a name.
        if (!usable(i) || tok(i).kind != Kind::Word || tok(i).lower == "i") return false;
        if (!isUpper(tok(i).text[0])) return false;
        // A capital at a sentence start says nothing, so there only names in the Vietnamese list
        // count.
        return !tok(i).sentenceStart || words::isVietnameseName(tok(i).lower);
    }
    // The word that is the subject right before word i: "I", "she", "Lan", "my brother".
    // 1 for a singular third person, 2 for the others, 0 for no subject there.
    int subjectBefore(std::size_t i) const {
        // Looks only at the word directly before i. Pronouns decide at once; a name after "and"
        // ("Lan and Minh") counts as plural; a WordNet noun after a possessive or "the" is plural
        // when isPluralNoun says so: "my brother" gives 1, "my brothers" gives 2.
        const std::size_t s = prevWord(i);
        if (!usable(s)) return 0;
        const std::string &w = tok(s).lower;
        if (oneOf(w, {"he", "she", "it"})) return 1;
        if (oneOf(w, {"i", "you", "we", "they"})) return 2;
        if (isName(s)) {
            const std::size_t p = prevWord(s);
            return usable(p) && tok(p).lower == "and" ? 2 : 1;
        }
        const std::size_t d = prevWord(s);
        if (usable(d) && oneOf(lowerAt(d), {"my", "his", "her", "our", "their", "the", "your"}) &&
            wordnetHas(w, WordNet::Noun))
            return isPluralNoun(w) ? 2 : 1;
        return 0;
    }
    // The base form of a verb that learners write in the present: "goes" → "go".
    std::string presentBase(const std::string &w) const {
        // A word that words::isCommonVerb accepts is already a base and comes back as it is.
        if (words::isCommonVerb(w)) return w;
        // Endings are tried longest first, each needing at least one more letter before it, and a
        // base is kept only when words::thirdPerson gives the word back: "studies" strips "ies"
        // and adds "y", giving "study" when words::thirdPerson("study") is "studies".
        for (std::string_view ending : {"ies", "es", "s"}) {
            if (w.size() <= ending.size() + 1 ||
                w.compare(w.size() - ending.size(), ending.size(), ending) != 0)
                continue;
            std::string base = w.substr(0, w.size() - ending.size());
            if (ending == "ies") base += 'y';
            if (words::isCommonVerb(base) && words::thirdPerson(base) == w) return base;
        }
        // "has" is not a regular -s form of "have", so it is handled apart.
        if (w == "has") return "have";
        return {};
    }

    void contractions() {
        // The keys are unique, so each word matches at most one entry.
        static const std::array<std::pair<std::string_view, std::string_view>, 26> list{{
            {"dont", "don't"},       {"doesnt", "doesn't"},
            {"didnt", "didn't"},     {"cant", "can't"},
            {"wont", "won't"},       {"isnt", "isn't"},
            {"arent", "aren't"},     {"wasnt", "wasn't"},
            {"werent", "weren't"},   {"havent", "haven't"},
            {"hasnt", "hasn't"},     {"hadnt", "hadn't"},
            {"couldnt", "couldn't"}, {"shouldnt", "shouldn't"},
            {"wouldnt", "wouldn't"}, {"mustnt", "mustn't"},
            {"im", "I'm"},           {"ive", "I've"},
            {"youre", "you're"},     {"theyre", "they're"},
            {"thats", "that's"},     {"whats", "what's"},
            {"shes", "she's"},       {"youve", "you've"},
            {"theyve", "they've"},   {"wouldve", "would've"},
        }};
        for (std::size_t i : m_words) {
            if (!usable(i) || tok(i).kind != Kind::Word) continue;
            const std::string &w = tok(i).lower;
            for (const auto &[bare, full] : list) {
                if (w != bare) continue;
                std::string right(full);
                // "she dont" is "she doesn't": the contraction and the agreement at once.
                if (w == "dont" && subjectBefore(i) == 1) right = "doesn't";
                // Forms starting with "I" keep their capital everywhere; the others are
                // capitalised at a sentence start, and elsewhere take the written word's case.
                if (right[0] != 'I')
                    right = tok(i).sentenceStart ? capitalised(right) : inCaseOf(tok(i).text, right);
                // Typed as spelling, so parserEdits leaves any sentence holding one of these to
                // the rules.
                addWord(i, "spelling", "Chính tả", right,
                        "Thiếu dấu nháy (') của dạng viết tắt: \"don't\", \"can't\", \"I'm\".", 1);
            }
        }
    }

    // A finished time in the sentence: "yesterday", "last week", "two years ago", "in 2010",
    // "when I was ...". Nothing when the sentence also speaks of now or is a question.
    bool pastTimeIn(std::size_t first, std::size_t last) const {
        // first and last index m_words. Any of the listed present or future words ends the search
        // at once with false, whatever markers came before it.
        bool past = false;
        for (std::size_t k = first; k <= last; ++k) {
            const std::size_t i = m_words[k];
            if (!usable(i)) continue;
            const std::string &w = tok(i).lower;
            const std::string next = lowerAt(nextWord(i));
            if (oneOf(w, {"now", "nowadays", "currently", "today", "still", "since", "will", "if", "usually",
                          "tomorrow", "next"}))
                return false;
            if (w == "yesterday") past = true;
            if (w == "last" && (oneOf(next, {"night", "week", "month", "year", "summer", "winter", "spring",
                                             "autumn", "weekend", "sunday", "monday", "tuesday", "wednesday",
                                             "thursday", "friday", "saturday"})))
                past = true;
            // "ago" counts when the word before it in m_words is a time unit, as in "two years
            // ago"; punctuation between the two is not looked at.
            if (w == "ago" && k > first && words::isTimeUnit(tok(m_words[k - 1]).lower)) past = true;
            if (w == "in" && usable(nextWord(i)) && tok(nextWord(i)).kind == Kind::Number) {
                const std::string &y = tok(nextWord(i)).text;
                // Four digits compared as strings, which orders them like numbers since both sides
                // have four digits: "2010" counts, "1900" does not.
                if (y.size() == 4 && y.find_first_not_of("0123456789") == std::string::npos && y >= "1950" &&
                    y <= "2024")
                    past = true;
            }
            if (w == "when" && oneOf(lowerAt(wordAfter(i, 2)), {"was", "were"})) past = true;
        }
        // A word followed directly by "?" anywhere in the sentence makes it a question, and
        // nothing is flagged.
        for (std::size_t k = first; k <= last; ++k)
            if (m_tokens.size() > m_words[k] + 1 && m_tokens[m_words[k] + 1].text == "?") return false;
        return past;
    }

    // Sentences as ranges of m_words.
    std::vector<std::pair<std::size_t, std::size_t>> sentences() const {
        // A new range starts at every word marked as a sentence start, and the first word always
        // opens one even when it is not marked; a text with no words gives no ranges.
        std::vector<std::pair<std::size_t, std::size_t>> out;
        for (std::size_t k = 0; k < m_words.size(); ++k) {
            if (k == 0 || tok(m_words[k]).sentenceStart)
                out.push_back({k, k});
            else
                out.back().second = k;
        }
        return out;
    }

    void tenseWithTimeWords() {
        static const char *why =
            "Có từ chỉ thời gian đã qua (yesterday, last week, ago, in 2010...): động từ "
            "chia ở quá khứ đơn.";
        for (const auto &[first, last] : sentences()) {
            // The end of the sentence, so that a question mark after it is seen.
            if (!pastTimeIn(first, last)) continue;
            bool flagged = false;
            for (std::size_t k = first; k <= last; ++k) {
                const std::size_t v = m_words[k];
                if (!usable(v) || tok(v).kind != Kind::Word) continue;
                const std::string &w = tok(v).lower;
                const std::size_t p = prevWord(v);
                const int subject = subjectBefore(v);
                const bool afterAnd = flagged && usable(p) && tok(p).lower == "and";
                // With no subject directly before, and not after "and" following a change, the
                // word is not one this rule judges.
                if (!subject && !afterAnd) continue;
                // "am", "is" and "are" become "was", or "were" for a plural subject except with
                // "am".
                if (oneOf(w, {"am", "is", "are"}) && subject) {
                    addWord(v, "grammar", "Thì",
                            inCaseOf(tok(v).text, subject == 2 && w != "am" ? "were" : "was"), why, 0);
                    flagged = true;
                } else if (oneOf(w, {"don't", "doesn't"}) && subject) {
                    addWord(v, "grammar", "Thì", inCaseOf(tok(v).text, "didn't"), why, 0);
                    flagged = true;
                } else if (oneOf(w, {"have", "has"}) && subject) {
                    const std::size_t pp = nextWord(v);
                    const std::string part = lowerAt(pp);
                    std::string base = words::irregularBase(part);
                    if (base.empty() && part.size() > 3 && part.compare(part.size() - 2, 2, "ed") == 0 &&
                        m_wordnet)
                        for (const auto &b : m_wordnet->baseForms(part, WordNet::Verb))
                            if (b != part && words::participle(b) == part) base = b;
                    if (!base.empty() && words::participle(base) == part) {
                        std::string right = words::past(base);
                        // For "been", "have been to" becomes "went" and otherwise "was" or "were".
                        if (base == "be")
                            right = lowerAt(nextWord(pp)) == "to" ? "went" : (subject == 2 ? "were" : "was");
                        add(tok(v).begin, tok(pp).end, "grammar", "Thì", inCaseOf(tok(v).text, right),
                            "Thì hiện tại hoàn thành không đi với thời gian đã kết thúc (yesterday, last "
                            "year, in 2019...): dùng quá khứ đơn.",
                            0);
                        flagged = true;
                    } else if (oneOf(part, {"a", "an", "the", "breakfast", "lunch", "dinner", "fun"})) {
                        addWord(v, "grammar", "Thì", inCaseOf(tok(v).text, "had"), why, 0);
                        flagged = true;
                    }
                } else {
                    static const std::unordered_set<std::string_view> stative{
                        "like",  "love",       "want",     "need",   "hate", "prefer", "know",
                        "think", "understand", "remember", "forget", "hope", "wish",   "believe",
                        "seem",  "miss",       "agree",    "cost",   "have", "do"};
                    // Any other word: presentBase gives its base or empty, and an empty base ends
                    // the check.
                    const std::string base = presentBase(w);
                    // The verbs in this set, including "have" and "do", are left in the present.
                    if (base.empty() || stative.count(base)) continue;
                    // "I go" but not "to go", "can go", "let's go".
                    if (usable(p) && oneOf(tok(p).lower, {"to", "can", "could", "will", "would", "should",
                                                          "must", "may", "might", "did", "didn't", "let's"}))
                        continue;
                    addWord(v, "grammar", "Thì", inCaseOf(tok(v).text, words::past(base)), why, 0);
                    flagged = true;
                }
            }
        }
    }

    // "I am agree", "She is live in Hue": "to be" before a verb that needs none.
    void beWithVerb() {
        static const std::unordered_set<std::string_view> verbs{
            "agree", "work",  "live",  "go",    "come",       "study", "play",     "want",  "need",
            "know",  "think", "have",  "get",   "teach",      "cook",  "learn",    "stay",  "believe",
            "enjoy", "hate",  "speak", "watch", "understand", "drive", "remember", "travel"};
        for (std::size_t b : m_words) {
            if (!usable(b)) continue;
            const std::string &be = tok(b).lower;
            if (!oneOf(be, {"am", "is", "are"})) continue;
            const int subject = subjectBefore(b);
            // A subject must stand directly before the be form, and "am" counts only after "I";
            // since the subject test passed, prevWord(b) is a usable token here.
            if (!subject || (be == "am" && tok(prevWord(b)).lower != "i")) continue;
            std::size_t v = nextWord(b);
            const bool negative = lowerAt(v) == "not";
            if (negative) v = nextWord(v);
            if (!usable(v) || !verbs.count(tok(v).lower)) continue;
            // "is work" as in "the problem is work" has a noun after "is": only people and names here.
            const std::string &w = tok(v).lower;
            std::string right;
            if (negative)
                right = std::string(subject == 1 ? "doesn't " : "don't ") + tok(v).text;
            else
                right = subject == 1 ? words::thirdPerson(w) : tok(v).text;
            add(tok(b).begin, tok(v).end, "grammar", "Ngữ pháp", right,
                "Không dùng \"to be\" (am/is/are) trước một động từ thường: \"I agree\", \"She lives\".", 0);
        }
    }

    void wordChoice() {
        static const char *prep = "Giới từ";
        for (std::size_t i : m_words) {
            if (!usable(i) || tok(i).kind != Kind::Word) continue;
            const std::string &w = tok(i).lower;
            const std::size_t n = nextWord(i);
            const std::string next = lowerAt(n);
            const std::size_t p = prevWord(i);
            const std::string before = lowerAt(p);
            // replaceNext swaps the following word for the right preposition; dropNext replaces
            // the word and the following one with the word alone. Both use n, which is usable
            // whenever they are called.
            const auto replaceNext = [&](const char *right, const char *why) {
                addWord(n, "grammar", prep, inCaseOf(tok(n).text, right), why, 1);
            };
            const auto dropNext = [&](const char *why) {
                add(tok(i).begin, tok(n).end, "grammar", prep, tok(i).text, why, 1);
            };
            if (!usable(n)) continue;
            // "good in" needs a word after it; a phrase ending in "good in" is left.
            if (w == "good" && next == "in" && usable(nextWord(n))) {
                replaceNext("at", "Giỏi về việc gì: \"good at\", không phải \"good in\".");
            } else if (oneOf(w, {"interested", "interesting"}) && next == "about") {
                replaceNext("in", "Quan tâm, thích thú điều gì: \"interested in\".");
            } else if (w == "afraid" && next == "about") {
                replaceNext("of", "Sợ điều gì: \"afraid of\".");
            } else if (w == "different" && next == "with") {
                replaceNext("from", "Khác với: \"different from\".");
            } else if (oneOf(w, {"depend", "depends", "depended", "depending"}) && next == "of") {
                replaceNext("on", "Phụ thuộc vào: \"depend on\".");
            } else if (oneOf(w, {"arrive", "arrives", "arrived", "arriving"}) && next == "to") {
                // After "arrive to", a name becomes "in" ("arrive in Hue") and anything else "at".
                const std::size_t place = nextWord(n);
                replaceNext(
                    isName(place) ? "in" : "at",
                    "\"arrive\" không đi với \"to\": \"arrive in\" + thành phố, quốc gia; \"arrive at\" + "
                    "một nơi cụ thể.");
            } else if (oneOf(w, {"married", "marry", "marries", "marrying"}) && next == "with") {
                // After a be or get form it is "married to"; otherwise the preposition goes: "She
                // married with a doctor" gives "married".
                if (oneOf(before, {"am", "is", "are", "was", "were", "be", "been", "get", "got"}))
                    replaceNext("to", "Kết hôn với ai: \"be married to\" hoặc \"marry somebody\".");
                else
                    dropNext("\"marry\" không cần giới từ: \"She married a doctor\".");
            } else if (oneOf(w, {"discuss", "discussed", "discusses", "discussing"}) && next == "about") {
                dropNext(
                    "\"discuss\" không cần giới từ: \"discuss the plan\" (không dùng \"discuss about\").");
            } else if (oneOf(w, {"entered", "enter", "enters"}) && next == "into" &&
                       lowerAt(nextWord(n)) == "the") {
                // Only before "the": "entered into an agreement" is left.
                dropNext("\"enter\" một nơi không cần \"into\": \"entered the room\".");
            } else if (oneOf(w, {"contact", "contacted"}) && next == "with" &&
                       !oneOf(before, {"in", "into", "no", "close", "direct", "regular", "of", "any", "a",
                                       "the", "our", "your", "my", "eye"})) {
                // "with" is dropped unless the word before makes "contact" a noun, as in "in
                // contact with" or "eye contact with".
                dropNext("\"contact\" (động từ) không cần giới từ: \"contact me\".");
            } else if (oneOf(w, {"explain", "explained", "explains"}) &&
                       oneOf(next, {"me", "him", "her", "us", "them"})) {
                // The object is kept and "to" put before it: "explain me" gives "explain to me".
                add(tok(i).begin, tok(n).end, "grammar", prep, tok(i).text + " to " + tok(n).text,
                    "Giải thích cho ai: \"explain to me\" (hoặc \"explain something to me\").", 1);
            } else if (oneOf(w, {"call", "phone"}) && next == "to" &&
                       oneOf(lowerAt(nextWord(n)), {"me", "you", "him", "her", "us", "them"})) {
                dropNext("Gọi điện cho ai: \"call me\", không cần \"to\".");
            } else if (oneOf(w, {"told", "tell", "tells"}) && next == "to" &&
                       oneOf(lowerAt(nextWord(n)), {"me", "you", "him", "her", "us", "them"})) {
                dropNext("\"tell\" có tân ngữ ngay sau: \"told me a story\".");
            } else if (w == "for" &&
                       oneOf(next, {"learn", "buy", "improve", "earn", "become", "find", "get", "make",
                                    "meet", "save", "prepare", "understand", "pass", "see", "speak"})) {
                // "for" becomes "to" in its own case: "For learn" gives "To learn".
                add(tok(i).begin, tok(n).end, "grammar", "Ngữ pháp",
                    inCaseOf(tok(i).text, "to ") + tok(n).text,
                    "Chỉ mục đích bằng \"to\" + động từ: \"to learn English\", không dùng \"for learn\".", 1);
            } else if (oneOf(w, {"enjoy", "enjoys", "enjoyed", "finish", "finished", "finishes", "avoid",
                                 "avoided", "avoids", "mind", "practise", "practice", "practised", "suggest",
                                 "suggested", "consider", "keep", "kept"}) &&
                       next == "to") {
                // The replacement covers "to" and the verb, so "enjoy to swim" keeps "enjoy" and
                // puts words::ingForm("swim") in place of "to swim".
                const std::size_t v = nextWord(n);
                if (usable(v) && words::isCommonVerb(tok(v).lower))
                    add(tok(n).begin, tok(v).end, "grammar", "Ngữ pháp", words::ingForm(tok(v).lower),
                        "Sau enjoy, finish, avoid, mind, keep... động từ thêm -ing: \"enjoy swimming\".", 1);
            } else if (oneOf(w, {"let", "lets", "make", "makes", "made"}) &&
                       oneOf(next, {"me", "you", "him", "her", "us", "them"}) &&
                       lowerAt(nextWord(n)) == "to") {
                // "let me to go" replaces "to go" with "go" as written.
                const std::size_t to = nextWord(n), v = nextWord(to);
                if (usable(v) && words::isCommonVerb(tok(v).lower))
                    add(tok(to).begin, tok(v).end, "grammar", "Ngữ pháp", tok(v).text,
                        "Sau let/make + tân ngữ, động từ nguyên mẫu không \"to\": \"let me go\".", 1);
            } else if (w == "forward" && next == "to" &&
                       oneOf(before, {"look", "looks", "looking", "looked"})) {
                const std::size_t v = nextWord(n);
                // A word that words::isCountable lists is taken as a noun and keeps its form.
                if (usable(v) && words::isCommonVerb(tok(v).lower) && !words::isCountable(tok(v).lower))
                    addWord(v, "grammar", "Ngữ pháp", words::ingForm(tok(v).lower),
                            "\"look forward to\" + động từ thêm -ing: \"look forward to meeting you\".", 1);
            } else if (w == "very" &&
                       oneOf(next, {"like", "likes", "love", "loves", "want", "wants", "enjoy", "enjoys",
                                    "hate", "hates", "liked", "loved", "enjoyed"}) &&
                       subjectBefore(i)) {
                add(tok(i).begin, tok(n).end, "grammar", "Dùng từ",
                    inCaseOf(tok(i).text, "really ") + tok(n).text,
                    "\"very\" không đứng trước động từ: dùng \"really like\" hoặc \"like ... very much\".",
                    1);
            } else if (w == "most" && oneOf(before, {"the", "my", "his", "her", "our", "their"})) {
                // words::shortSuperlative gives empty when it has no short form, and then nothing
                // is added; otherwise "the most old" takes the superlative over "most old".
                const std::string best = words::shortSuperlative(next);
                if (!best.empty())
                    add(tok(i).begin, tok(n).end, "grammar", "So sánh", best,
                        "Tính từ một âm tiết so sánh nhất thêm -est: \"the oldest\", không dùng \"most "
                        "old\".",
                        1);
            }
        }
        // These four rule groups run as part of wordChoice, after its own loop.
        adverbs();
        feelings();
        sentenceJoins();
        meAndMyFriend();
    }

    // "drives careful": the adjective where the verb needs its adverb.
    void adverbs() {
        static const std::unordered_map<std::string_view, std::string_view> ly{{"careful", "carefully"},
                                                                               {"quick", "quickly"},
                                                                               {"slow", "slowly"},
                                                                               {"quiet", "quietly"},
                                                                               {"fluent", "fluently"},
                                                                               {"loud", "loudly"},
                                                                               {"careless", "carelessly"},
                                                                               {"beautiful", "beautifully"},
                                                                               {"perfect", "perfectly"},
                                                                               {"clear", "clearly"},
                                                                               {"bad", "badly"}};
        static const std::unordered_set<std::string_view> verbs{
            "drive",  "drives", "drove", "speak",  "speaks",   "spoke", "talk",   "talks",
            "talked", "walk",   "walks", "walked", "run",      "runs",  "ran",    "work",
            "works",  "worked", "sing",  "sings",  "sang",     "dance", "dances", "danced",
            "write",  "writes", "wrote", "answer", "answered", "drove"};
        for (std::size_t i : m_words) {
            if (!usable(i) || !ly.count(tok(i).lower)) continue;
            // What comes after: the end of the clause, or a joining word.
            const std::size_t n = nextWord(i);
            // The adjective must end the phrase (no word after it with only a space between) or
            // come before a joining word or a preposition, as in "drives careful." or "drives
            // careful every day".
            if (n != npos &&
                !oneOf(tok(n).lower, {"and", "but", "because", "so", "in", "at", "on", "every", "when"}))
                continue;
            std::size_t v = prevWord(i);
            // One intensifier between the verb and the adjective is stepped over: "drives very
            // careful".
            if (usable(v) && oneOf(tok(v).lower, {"very", "so", "too", "really"})) v = prevWord(v);
            bool after = usable(v) && verbs.count(tok(v).lower);
            // "speaks English fluent"
            if (!after && usable(v) && words::isCapitalisedName(tok(v).lower)) {
                const std::size_t vv = prevWord(v);
                after = usable(vv) && verbs.count(tok(vv).lower);
            }
            // "worked very hard and quick"
            if (!after && usable(v) && tok(v).lower == "and") {
                // A first adverb ("hard", "well", "fast", or a word over four letters ending in
                // "ly") joined by "and", then a listed verb before it with an optional
                // intensifier.
                std::size_t a = prevWord(v);
                if (usable(a) && (oneOf(tok(a).lower, {"hard", "well", "fast"}) ||
                                  (tok(a).lower.size() > 4 &&
                                   tok(a).lower.compare(tok(a).lower.size() - 2, 2, "ly") == 0))) {
                    std::size_t vv = prevWord(a);
                    if (usable(vv) && oneOf(tok(vv).lower, {"very", "so", "too", "really"}))
                        vv = prevWord(vv);
                    after = usable(vv) && verbs.count(tok(vv).lower);
                }
            }
            if (!after) continue;
            // The table gives the adverb in the adjective's case: "careful" gives "carefully".
            addWord(i, "grammar", "Trạng từ", inCaseOf(tok(i).text, std::string(ly.at(tok(i).lower))),
                    "Bổ nghĩa cho động từ dùng trạng từ (-ly): \"drives carefully\", \"speaks fluently\".",
                    1);
        }
    }

    // "-ed" for how a person feels, "-ing" for what makes them feel it.
    void feelings() {
        static const std::unordered_map<std::string_view, std::string_view> ed{
            {"interesting", "interested"},
            {"boring", "bored"},
            {"exciting", "excited"},
            {"tiring", "tired"},
            {"confusing", "confused"},
            {"disappointing", "disappointed"},
            {"embarrassing", "embarrassed"},
            {"surprising", "surprised"},
            {"frightening", "frightened"},
            {"worrying", "worried"},
            {"amazing", "amazed"}};
        static const std::unordered_map<std::string_view, std::string_view> ing{
            {"bored", "boring"},
            {"interested", "interesting"},
            {"excited", "exciting"},
            {"confused", "confusing"},
            {"disappointed", "disappointing"}};
        for (std::size_t i : m_words) {
            if (!usable(i)) continue;
            const std::string &w = tok(i).lower;
            std::size_t b = prevWord(i);
            if (usable(b) && oneOf(tok(b).lower, {"very", "so", "really", "quite", "too"})) b = prevWord(b);
            const std::string be = lowerAt(b);
            if (auto it = ed.find(w); it != ed.end()) {
                const std::string next = lowerAt(nextWord(i));
                // subjectBefore counts "it", "this" and "that" as subjects too, so a person means
                // a subject before b that is none of them.
                const bool person = subjectBefore(b) && !oneOf(lowerAt(prevWord(b)), {"it", "this", "that"});
                const bool feel = oneOf(be, {"feel", "feels", "felt", "feeling"});
                const bool aboutIt = oneOf(be, {"am", "is", "are", "was", "were", "feel", "felt"}) &&
                                     oneOf(next, {"in", "about", "with"}) && person;
                if (feel || aboutIt)
                    addWord(
                        i, "grammar", "Dùng từ", inCaseOf(tok(i).text, std::string(it->second)),
                        "Cảm xúc của người dùng tính từ -ed (interested, bored); -ing (interesting, boring) "
                        "là điều gây ra cảm xúc.",
                        1);
            } else if (auto jt = ing.find(w); jt != ing.end() && oneOf(be, {"is", "was"})) {
                // The other way, one of the listed things before "is" or "was" and nothing after
                // the adjective: "The film was bored." gives "boring".
                const std::size_t thing = prevWord(b);
                if (usable(thing) &&
                    oneOf(tok(thing).lower,
                          {"film", "movie", "book", "lesson", "story", "game", "trip", "class", "lecture",
                           "party", "show", "match", "song", "talk", "job"}) &&
                    nextWord(i) == npos)
                    addWord(i, "grammar", "Dùng từ", inCaseOf(tok(i).text, std::string(jt->second)),
                            "Điều gây ra cảm xúc dùng tính từ -ing (boring, interesting); -ed là cảm xúc của "
                            "người.",
                            1);
            }
        }
    }

    // "Although ..., but ..." and "Because ..., so ...": one joining word is enough.
    void sentenceJoins() {
        for (const auto &[first, last] : sentences()) {
            // Only a sentence whose first word is "although", "though" or "because" is searched,
            // for "but" or "so" respectively.
            const std::string &opener = tok(m_words[first]).lower;
            const char *drop = opener == "although" || opener == "though" ? "but"
                               : opener == "because"                      ? "so"
                                                                          : nullptr;
            if (!drop) continue;
            // k < last, so the sentence's last word is never dropped; the break takes only the
            // first match, so a sentence gives at most one candidate.
            for (std::size_t k = first + 1; k < last; ++k) {
                const std::size_t i = m_words[k];
                if (!usable(i) || tok(i).lower != drop || !clauseStart(i) || tok(i - 1).kind != Kind::Space)
                    continue;
                // Only after the comma that ends the first clause.
                std::size_t c = i - 1;
                // i - 1 is the space, so the token before it must be the comma: "Because it
                // rained, so we stayed" replaces "so we" with "we".
                if (c == 0 || m_tokens[c - 1].text != ",") continue;
                const std::size_t n = nextWord(i);
                if (!usable(n)) continue;
                add(tok(i).begin, tok(n).end, "grammar", "Liên từ", tok(n).text,
                    opener == "because"
                        ? "Đã có \"because\" thì không dùng thêm \"so\" trong cùng một câu."
                        : "Đã có \"although\" thì không dùng thêm \"but\" trong cùng một câu.",
                    1);
                break;
            }
        }
    }

    // "Me and my friend went": the subject is "My friend and I".
    void meAndMyFriend() {
        for (std::size_t i : m_words) {
            // "me" must open a clause.
            if (!usable(i) || tok(i).lower != "me" || !clauseStart(i)) continue;
            const std::size_t a = nextWord(i);
            if (lowerAt(a) != "and") continue;
            std::size_t last = nextWord(a);
            if (!usable(last)) continue;
            // An optional possessive, then one word: "me and my friend" and "me and Lan" both
            // qualify.
            if (oneOf(tok(last).lower, {"my", "his", "her", "our", "their"})) last = nextWord(last);
            if (!usable(last) || tok(last).kind != Kind::Word) continue;
            // A verb follows: a subject, not an answer ("Who? Me and my friend.").
            const std::size_t v = nextWord(last);
            // A further word must follow, taken as the verb; "Me and my friend." is left.
            if (!usable(v) || tok(v).kind != Kind::Word) continue;
            // The other person is copied from the text as written, spacing included, from the word
            // after "and" through the noun: "Me and my friend went" gives "My friend and I".
            std::string other(m_text.substr(tok(nextWord(a)).begin, tok(last).end - tok(nextWord(a)).begin));
            if (tok(i).sentenceStart) other = capitalised(other);
            add(tok(i).begin, tok(last).end, "grammar", "Ngữ pháp", other + " and I",
                "Làm chủ ngữ dùng \"I\", không dùng \"me\", và người khác đứng trước: \"My friend and I\".",
                1);
        }
    }

    // Nouns learners pluralise that have no plural, or a plural of their own; "every days".
    void nounForms() {
        static const std::unordered_map<std::string_view, std::string_view> irregular{
            {"childs", "children"}, {"mans", "men"},     {"womans", "women"}, {"foots", "feet"},
            {"tooths", "teeth"},    {"sheeps", "sheep"}, {"fishs", "fish"},   {"gooses", "geese"}};
        static const std::unordered_map<std::string_view, std::string_view> uncountable{
            {"informations", "information"}, {"advices", "advice"},       {"furnitures", "furniture"},
            {"homeworks", "homework"},       {"equipments", "equipment"}, {"luggages", "luggage"},
            {"baggages", "baggage"},         {"knowledges", "knowledge"}, {"vocabularies", "vocabulary"},
            {"sceneries", "scenery"},        {"traffics", "traffic"}};
        for (std::size_t i : m_words) {
            if (!usable(i) || tok(i).kind != Kind::Word) continue;
            const std::string &w = tok(i).lower;
            // Both tables hold only wrong plurals, each mapped to its right form: "childs" gives
            // "children", "advices" gives "advice".
            if (auto it = irregular.find(w); it != irregular.end()) {
                addWord(i, "grammar", "Số nhiều", inCaseOf(tok(i).text, std::string(it->second)),
                        "Danh từ này có số nhiều bất quy tắc: child → children, man → men.", 1);
            } else if (auto jt = uncountable.find(w); jt != uncountable.end()) {
                addWord(i, "grammar", "Số nhiều", inCaseOf(tok(i).text, std::string(jt->second)),
                        "Danh từ không đếm được không có dạng số nhiều (information, advice, homework...).",
                        1);
            } else if (w == "the") {
                // "play the football", "go to the bed", "love the nature": no article there.
                const std::size_t n = nextWord(i);
                // "the" is dropped in four cases: a sport after a play form, "go to the bed", "the
                // nature" not followed by "of" and not at a sentence start, and "The life in" at a
                // sentence start. When "the" opened the sentence the noun takes the capital.
                const std::string next = lowerAt(n), before = lowerAt(prevWord(i));
                const bool sport = oneOf(next, {"football", "soccer", "basketball", "volleyball", "badminton",
                                                "tennis", "chess"}) &&
                                   oneOf(before, {"play", "plays", "played", "playing"});
                const bool bed = next == "bed" && before == "to" &&
                                 oneOf(lowerAt(prevWord(prevWord(i))), {"go", "goes", "went", "going"});
                const bool nature = next == "nature" && lowerAt(nextWord(n)) != "of" && !tok(i).sentenceStart;
                const bool life = next == "life" && tok(i).sentenceStart && lowerAt(nextWord(n)) == "in";
                if (sport || bed || nature || life)
                    add(tok(i).begin, tok(n).end, "grammar", "Mạo từ",
                        tok(i).sentenceStart ? capitalised(tok(n).text) : tok(n).text,
                        "Ở đây không dùng \"the\": môn thể thao, \"go to bed\", và danh từ chung chung "
                        "(nature, life).",
                        1);
            } else if (w == "every" || w == "each") {
                const std::size_t n = nextWord(i);
                // For a word outside the irregular list isPluralNoun can only be true through
                // WordNet, so m_wordnet is set when the loop below runs; the first differing noun
                // base is used: "every days" gives "every day".
                if (!usable(n) || !isPluralNoun(tok(n).lower) || words::isIrregularPlural(tok(n).lower))
                    continue;
                for (const auto &base : m_wordnet->baseForms(tok(n).lower, WordNet::Noun))
                    if (base != tok(n).lower) {
                        addWord(n, "grammar", "Số ít", inCaseOf(tok(n).text, base),
                                "Sau \"every\" và \"each\" danh từ ở số ít: \"every day\".", 1);
                        break;
                    }
            } else if (w == "one" && lowerAt(nextWord(i)) == "of") {
                // "one of", then a listed determiner, then a countable singular noun not ending in
                // 's': "one of my friend" gives words::plural("friend").
                const std::size_t d = wordAfter(i, 2), n = nextWord(d);
                if (!oneOf(lowerAt(d), {"my", "the", "his", "her", "our", "their", "your"}) || !usable(n))
                    continue;
                const std::string &noun = tok(n).lower;
                if (words::isCountable(noun) && !isPluralNoun(noun) && noun.back() != 's')
                    addWord(n, "grammar", "Số nhiều", inCaseOf(tok(n).text, words::plural(noun)),
                            "Sau \"one of\" danh từ ở số nhiều: \"one of my friends\".", 1);
            }
        }
    }

    // ---- the parser ----
    // A sentence without a complete linkage: the parser finds the words it leaves out, and the
    // first one-word edit there (another form of a verb or a noun, an article added or
    // dropped) that makes the sentence link is the finding. Sentences of learner length only,
    // each with a fixed number of tries, so that a long text stays quick.
    struct Edit {
        // An index into the sentence's parser words, not a token index.
        std::size_t at;    // position in the sentence's words
        int kind;          // 0 replace, 1 insert an article before, 2 drop the word
        std::string word;  // the new word
        // Set for edits that come from formsOf; when the rules have changed the sentence, only
        // these are tried.
        bool verb = false; // another form of a verb (or of this/that)
    };

    // Candidate forms for a word in a sentence that does not link. Fixed pairs for be, have, do,
    // this and that come first, with "am" put ahead for "is" after "I", and when any pair matched
    // only they are returned. Otherwise the third-person form, the present base, the irregular
    // base other than "be", and WordNet verb bases of -ed words. The local add drops empties, the
    // word itself and duplicates.
    std::vector<std::string> formsOf(const std::string &w, const std::string &before) const {
        std::vector<std::string> out;
        const auto add = [&](std::string f) {
            if (!f.empty() && f != w && std::find(out.begin(), out.end(), f) == out.end())
                out.push_back(std::move(f));
        };
        static const std::array<std::pair<std::string_view, std::string_view>, 13> pairs{
            {{"am", "are"},
             {"is", "are"},
             {"are", "is"},
             {"was", "were"},
             {"were", "was"},
             {"have", "has"},
             {"has", "have"},
             {"do", "does"},
             {"does", "do"},
             {"don't", "doesn't"},
             {"doesn't", "don't"},
             {"this", "these"},
             {"that", "those"}}};
        for (const auto &[a, b] : pairs)
            if (w == a) add(std::string(b));
        // insert bypasses add, but for "is" the pairs give only "are", so "am" cannot be a
        // duplicate.
        if (w == "is" && before == "i") out.insert(out.begin(), "am");
        if (w == "these") add("this");
        if (w == "those") add("that");
        if (!out.empty()) return out;
        if (words::isCommonVerb(w)) add(words::thirdPerson(w));
        if (const std::string base = presentBase(w); !base.empty()) add(base);
        if (const std::string base = words::irregularBase(w); !base.empty() && base != "be") add(base);
        if (m_wordnet && w.size() > 3 && w.compare(w.size() - 2, 2, "ed") == 0)
            for (const auto &b : m_wordnet->baseForms(w, WordNet::Verb))
                if (words::isCommonVerb(b)) add(b);
        return out;
    }
    // The other number of a noun: "vegetable" → "vegetables", "days" → "day".
    std::string otherNumber(const std::string &w, bool afterQuantity) const {
        // Too short, a function word, or no WordNet: no other number.
        if (w.size() < 3 || isFunctionWord(w) || !m_wordnet) return {};
        // A plural gives its first differing WordNet noun base: "days" gives "day".
        if (isPluralNoun(w)) {
            for (const auto &b : m_wordnet->baseForms(w, WordNet::Noun))
                if (b != w) return b;
            return {};
        }
        // A singular gives words::plural when words::isCountable lists it, or when WordNet has it
        // as a noun that is not also an adjective (unless a word of quantity comes before);
        // uncountable nouns and words ending in 's' are excluded.
        if (words::isCountable(w) ||
            (wordnetHas(w, WordNet::Noun) && (afterQuantity || !wordnetHas(w, WordNet::Adj)) &&
             !words::isUncountable(w) && w.back() != 's'))
            return words::plural(w);
        return {};
    }
    static bool isFunctionWord(const std::string &w) {
        static const std::unordered_set<std::string_view> set{
            "a",     "an",    "the",   "me",    "him",   "her",   "us",    "them",   "you",     "there",
            "here",  "it",    "its",   "this",  "that",  "these", "those", "and",    "but",     "or",
            "so",    "if",    "as",    "of",    "in",    "on",    "at",    "to",     "for",     "with",
            "from",  "by",    "about", "into",  "over",  "under", "after", "before", "because", "when",
            "while", "what",  "who",   "which", "where", "why",   "how",   "my",     "your",    "his",
            "our",   "their", "one",   "some",  "any",   "all",   "no",    "not",    "very",    "too"};
        return set.count(w) > 0;
    }

    // Runs the link parser on each sentence the rules left without typos; when a sentence does not
    // link, it tries one-word edits near the words the parser left out, and the first edit that
    // makes the sentence link is reported. A sentence that fails a test is skipped alone; an
    // unready memo or a passed deadline ends the rule for the rest of the text.
    void parserEdits() {
        if (!m_memo) return;
        static const std::unordered_set<std::string_view> determiners{
            "a",     "an",   "the",  "my",    "your",  "his",   "her", "its",  "our",
            "their", "this", "that", "these", "those", "some",  "any", "many", "much",
            "every", "each", "no",   "one",   "two",   "three", "very"};
        bool ready = false, asked = false;
        for (const auto &[first, last] : sentences()) {
            // The sentence as the parser reads it: names as one name it knows, the learner's
            // punctuation as it is.
            std::vector<std::string> unit;
            // Parallel to unit: the token of each parser word, or npos for a name sent as "John"
            // or a word taken from a rule's correction, which report then cannot point at.
            std::vector<std::size_t> tokenOf; // npos for a name
            bool usableSentence = true;
            std::size_t from = m_words[first], to = m_words[last];
            // The terminal mark after the last word is included, so the parser sees the sentence's
            // end.
            if (to + 1 < m_tokens.size() && isTerminal(m_tokens[to + 1])) ++to;
            int wordCount = 0;
            for (std::size_t t = from; t <= to && usableSentence; ++t) {
                const Token &x = m_tokens[t];
                // A skipped token or a newline ends the loop and drops the sentence; so does any
                // punctuation other than ',', '.', '!' and '?'.
                if (x.skip || x.kind == Kind::Newline) usableSentence = false;
                if (x.kind == Kind::Space) continue;
                if (x.kind == Kind::Punct) {
                    if (!oneOf(x.text, {",", ".", "!", "?"})) usableSentence = false;
                    unit.push_back(x.text);
                    tokenOf.push_back(t);
                    continue;
                }
                ++wordCount;
                // Foreign-script words and names, except those in the capitalised-name list,
                // become "John", and a run of them becomes one, so a three-word Vietnamese name is
                // a single "John".
                if (x.kind == Kind::Word && (!isAsciiWord(x.text) || isName(t)) &&
                    !words::isCapitalisedName(x.lower)) {
                    if (!unit.empty() && unit.back() == "John" && tokenOf.back() == npos) continue;
                    unit.push_back("John");
                    tokenOf.push_back(npos);
                    continue;
                }
                // The word opening a sentence is lowered unless it is a name, "I" or an "I'"
                // contraction, so the parser sees "she" for "She".
                unit.push_back(x.sentenceStart && !isName(t) && x.lower != "i" && x.lower.rfind("i'", 0) != 0
                                   ? x.lower
                                   : x.text);
                tokenOf.push_back(t);
            }
            // Only sentences of 3 to 14 words and numbers go to the parser.
            if (!usableSentence || wordCount < 3 || wordCount > 14) continue;
            const std::size_t spanBegin = tok(from).begin, spanEnd = tok(to).end;
            // What the rules found there is mended first; a typo leaves the sentence to them.
            bool typo = false;
            std::vector<std::pair<std::size_t, std::string>> mended;
            // Any spelling or punctuation candidate overlapping the sentence's UTF-16 span makes
            // the parser leave it; every candidate found so far counts, before resolve has chosen
            // among them.
            for (const auto &c : m_found) {
                const std::size_t b = c.issue.start, e = c.issue.end;
                if (e <= m_utf16[spanBegin] || b >= m_utf16[spanEnd]) continue;
                if (c.issue.type == "spelling" || c.issue.type == "punctuation") typo = true;
            }
            if (typo) continue;
            // The rules' own fixes go in first (right to left, so that positions hold).
            std::vector<std::tuple<std::size_t, std::size_t, std::string>> fixes;
            // A grammar candidate is used only when its start and end fall on the start of one
            // parser word and the end of another.
            for (const auto &c : m_found) {
                if (c.issue.type != "grammar") continue;
                std::size_t k1 = npos, k2 = npos;
                for (std::size_t k = 0; k < unit.size(); ++k) {
                    if (tokenOf[k] == npos) continue;
                    if (m_utf16[tok(tokenOf[k]).begin] == c.issue.start) k1 = k;
                    if (m_utf16[tok(tokenOf[k]).end] == c.issue.end) k2 = k;
                }
                if (k1 != npos && k2 != npos && k1 <= k2)
                    fixes.emplace_back(k1, k2, lowerWord(c.issue.right));
            }
            // Applied right to left, and one reaching into the span of one already applied is
            // skipped, so the indices of those still to come stay valid.
            std::sort(fixes.begin(), fixes.end(),
                      [](const auto &a, const auto &b) { return std::get<0>(a) > std::get<0>(b); });
            std::size_t lastBegin = unit.size();
            for (const auto &[k1, k2, right] : fixes) {
                if (k2 >= lastBegin) continue;
                lastBegin = k1;
                std::vector<std::string> parts;
                // The correction is split at spaces: "don't agree" becomes two parser words, each
                // with npos in tokenOf.
                for (std::size_t a = 0; a < right.size();) {
                    const std::size_t b = std::min(right.find(' ', a), right.size());
                    if (b > a) parts.push_back(right.substr(a, b - a));
                    a = b + 1;
                }
                unit.erase(unit.begin() + std::ptrdiff_t(k1), unit.begin() + std::ptrdiff_t(k2 + 1));
                tokenOf.erase(tokenOf.begin() + std::ptrdiff_t(k1), tokenOf.begin() + std::ptrdiff_t(k2 + 1));
                unit.insert(unit.begin() + std::ptrdiff_t(k1), parts.begin(), parts.end());
                tokenOf.insert(tokenOf.begin() + std::ptrdiff_t(k1), parts.size(), npos);
            }
            // Asked once per run, at the first sentence that gets this far; the deadline starts
            // then.
            if (!asked) {
                ready = m_memo->ready();
                asked = true;
                // The budget counts from here: reading the dictionary, once a process, is not
                // the text's cost.
                if (m_budget) m_deadline = std::chrono::steady_clock::now() + *m_budget;
            }
            // Not ready ends the rule for the whole text; past the deadline the remaining
            // sentences are left too, but the deadline is only checked between sentences.
            if (!ready) return;
            if (m_deadline && std::chrono::steady_clock::now() > *m_deadline) return;
            if (m_memo->links(unit)) continue;
            // unlinked gives the positions the parser left out; when there are none, nothing is
            // tried.
            const auto left = m_memo->unlinked(unit, 3);
            if (left.empty()) continue;
            // Where to try: the words left out and their neighbours, nearest first.
            std::vector<std::pair<std::size_t, std::size_t>> places; // distance, position
            // Each real word gets its distance to the nearest left-out position, capped at the
            // sentence length; names, punctuation and corrections' words are not places.
            for (std::size_t k = 0; k < unit.size(); ++k) {
                std::size_t d = unit.size();
                for (std::size_t u : left)
                    d = std::min(d, u > k ? u - k : k - u);
                if (tokenOf[k] != npos && tok(tokenOf[k]).kind == Kind::Word) places.push_back({d, k});
            }
            std::sort(places.begin(), places.end());
            // A verb's form anywhere in the sentence first (learners miss agreement more than a
            // noun's number); nouns and articles only at the words left out and beside them.
            std::vector<Edit> edits;
            // Verb forms are tried at every place, nearest first, before any noun or article edit.
            for (const auto &[d, k] : places) {
                const std::string w = lowerWord(unit[k]);
                const std::string before = k > 0 ? lowerWord(unit[k - 1]) : std::string();
                for (auto &f : formsOf(w, before))
                    edits.push_back({k, 0, f, true});
            }
            // Noun and article edits only at a left-out word or one next to it.
            places.erase(
                std::remove_if(places.begin(), places.end(), [](const auto &p) { return p.first > 1; }),
                places.end());
            // A noun: its other number after a word of quantity, else an article first.
            for (const auto &[d, k] : places) {
                const std::string w = lowerWord(unit[k]);
                const std::string before = k > 0 ? lowerWord(unit[k - 1]) : std::string();
                const bool quantity =
                    oneOf(before, {"many", "of", "some", "several", "few", "these", "those", "all", "two",
                                   "three", "four", "five", "both", "every", "each"});
                const std::string number = otherNumber(w, quantity);
                // After a word of quantity the other number comes first: "many vegetable" tries
                // "vegetables".
                if (quantity && !number.empty()) edits.push_back({k, 0, number});
                // A singular noun: the article goes before its adjectives ("a very kind teacher").
                if (!isFunctionWord(w) && words::isCountable(w) && !isPluralNoun(w)) {
                    // Steps back over adjectives and "very" that are not verbs, determiners or
                    // names, so the article goes before them: for "is very kind teacher", "a" goes
                    // before "very".
                    std::size_t j = k;
                    while (j > 0 && tokenOf[j - 1] != npos && !determiners.count(lowerWord(unit[j - 1])) &&
                           (wordnetHas(lowerWord(unit[j - 1]), WordNet::Adj) || unit[j - 1] == "very") &&
                           !wordnetHas(lowerWord(unit[j - 1]), WordNet::Verb))
                        --j;
                    if (j > 0 && unit[j - 1] == "very") --j;
                    const std::string first = lowerWord(unit[j]);
                    const std::string head = j > 0 ? lowerWord(unit[j - 1]) : std::string();
                    // No article at the sentence's first position, after a determiner, before a
                    // plural, or twice at one place.
                    if (j > 0 && !determiners.count(head) && !isPluralNoun(first) &&
                        std::none_of(edits.begin(), edits.end(),
                                     [&](const Edit &e) { return e.kind == 1 && e.at == j; }))
                        edits.push_back({j, 1, words::startsWithVowelSound(first) ? "an" : "a"});
                }
            }
            // Last, the other number at the remaining places, except after a word of quantity,
            // where it was tried above.
            for (const auto &[d, k] : places) {
                const std::string w = lowerWord(unit[k]);
                const std::string before = k > 0 ? lowerWord(unit[k - 1]) : std::string();
                const std::string number = otherNumber(w, false);
                if (!number.empty() &&
                    !oneOf(before, {"many", "of", "some", "several", "few", "these", "those", "all", "two",
                                    "three", "four", "five", "both", "every", "each"}))
                    edits.push_back({k, 0, number});
            }
            int tries = 0;
            for (const Edit &e : edits) {
                // Where the rules have mended the sentence and it still does not link, something
                // else is amiss (often a name or a word the dictionary lacks): only a verb's form
                // is worth saying then.
                if (!fixes.empty() && !e.verb) continue;
                // The verb test comes before the count, so edits skipped there use up no tries;
                // besides the first check, at most 16 parses are made per sentence.
                if (++tries > 16) break;
                std::vector<std::string> changed = unit;
                if (e.kind == 0) changed[e.at] = e.word;
                if (e.kind == 1) changed.insert(changed.begin() + std::ptrdiff_t(e.at), e.word);
                if (e.kind == 2) changed.erase(changed.begin() + std::ptrdiff_t(e.at));
                if (!m_memo->links(changed)) continue;
                // The first edit that links is the only one reported for the sentence.
                report(e, tokenOf, unit);
                break;
            }
        }
    }

    void report(const Edit &e, const std::vector<std::size_t> &tokenOf,
                const std::vector<std::string> &unit) {
        // An edit at a word from a correction or a name has no token and is not reported.
        const std::size_t i = tokenOf[e.at];
        if (i == npos) return;
        const Token &t = tok(i);
        if (e.kind == 1) {
            // The article goes before the word, both capitalised at a sentence start with the word
            // lowered: "Teacher is kind" gives "A teacher". Priority 2, so a rule's candidate on
            // the same word wins.
            addWord(i, "grammar", "Mạo từ",
                    (t.sentenceStart ? capitalised(e.word) : e.word) + " " +
                        (t.sentenceStart ? lowerWord(t.text) : t.text),
                    "Danh từ đếm được số ít cần mạo từ \"a/an\" (hoặc \"the\") đứng trước.", 2);
            return;
        }
        if (e.kind == 2) {
            // A drop reports the next word alone over both tokens; with no real next word nothing
            // is added.
            if (e.at + 1 >= tokenOf.size() || tokenOf[e.at + 1] == npos) return;
            const Token &n = tok(tokenOf[e.at + 1]);
            add(t.begin, n.end, "grammar", "Mạo từ", t.sentenceStart ? capitalised(n.text) : n.text,
                "Ở đây không dùng mạo từ: danh từ chung chung, không xác định.", 2);
            return;
        }
        const std::string before = e.at > 0 ? lowerWord(unit[e.at - 1]) : std::string();
        const std::string w = t.lower;
        const char *label = "Ngữ pháp";
        const char *why =
            "Động từ phải hợp với chủ ngữ: he/she/it và danh từ số ít dùng \"is\", \"has\", động "
            "từ thêm -s; I/you/we/they và danh từ số nhiều thì không.";
        // The reason follows the change: after a modal, "to", a do form or "let" the base form; a
        // demonstrative; a verb form; otherwise a noun's number, plural when the new word is
        // longer ("vegetable" to "vegetables") and singular when shorter.
        if (oneOf(before, {"can", "could", "will", "would", "should", "must", "may", "might", "to", "did",
                           "does", "do", "didn't", "doesn't", "don't", "let"}))
            why = "Sau động từ khuyết thiếu (can, will, should...), \"to\" và do/does/did, động từ ở nguyên "
                  "mẫu.";
        else if (oneOf(w, {"this", "that", "these", "those"}))
            why = "Từ chỉ định hợp với danh từ: this/that + số ít, these/those + số nhiều.";
        else if (!presentBase(w).empty() || !presentBase(e.word).empty() ||
                 !words::irregularBase(w).empty() ||
                 oneOf(w,
                       {"am", "is", "are", "was", "were", "have", "has", "do", "does", "don't", "doesn't"}))
            ; // a verb: the reason above
        else if (e.word.size() > w.size()) {
            label = "Số nhiều";
            why = "Danh từ đếm được ở số nhiều sau many, a lot of, some, these, số lớn hơn một.";
        } else {
            label = "Số ít";
            why = "Danh từ ở số ít sau a/an, each, every, this, that.";
        }
        // The word's own case is kept, so a capitalised "Is" gives a capitalised "Are".
        addWord(i, "grammar", label, inCaseOf(t.text, e.word), why, 2);
    }

    // ---- spelling helpers ----
    bool known(const std::string &word) const {
        // A trailing "'s", straight or typographic, is dropped when more than one letter stays:
        // "Lan's" is checked as "Lan".
        std::string w = word;
        // Possessives: "Lan's", "teacher's".
        for (std::string_view s : {"'s", "\xE2\x80\x99s"})
            if (w.size() > s.size() + 1 && w.compare(w.size() - s.size(), s.size(), s) == 0)
                w.resize(w.size() - s.size());
        // A hyphenated word is known when every non-empty part is: "well-known" checks "well" and
        // "known".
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
        // Any occurrence in the whole text with a capital inside a sentence counts.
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
        // Candidates come from near() on the whole word and, for each ending the word has, from
        // near() on the word without it with the ending put back; of the second kind only forms
        // Hunspell accepts are kept.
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
            // For "recieved", the ending "ed" leaves "reciev"; when near() gives "receive", the
            // ending shares its "e" to make "received", which then costs 0.8 against the typo as a
            // swap.
            for (const auto &c : m_speller->near(base)) {
                std::string form = c;
                // For "ies" and "ied" the candidate must end in "y", which becomes "i" before the
                // ending: "cry" with "ied" gives "cried".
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
        // Value-initialised, but compared only once best has been set.
        std::tuple<double, int, int, int, std::string> bestKey{};
        for (const std::string &c : candidates) {
            const std::string s = lowerWord(c);
            // The typo itself is never suggested, whatever case the dictionary writes it in.
            if (s == lower) continue;
            const double cost = editCost(lower, s);
            if (cost > 2) continue;
            // Ranked by cost, then whether the first letter differs, then whether the dictionary
            // writes it other than in lower case, then whether the glossary lacks it, then
            // alphabetically.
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
        // Without a glossary no word counts as common, and the ranking falls through to the
        // alphabet.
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
        // Only distance 1 is refined; 0 and 2 pass through unchanged, and bestSuggestion drops
        // anything above 2.
        const std::size_t d = distance(typo, word);
        if (d != 1) return double(d);
        const auto isV = [](char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; };
        // Different lengths mean one letter added or dropped; the common prefix finds where.
        if (typo.size() != word.size()) {
            // One letter more or fewer: cheap when it doubles its neighbour ("aple" → "apple").
            const std::string &longer = typo.size() > word.size() ? typo : word;
            const std::string &shorter = typo.size() > word.size() ? word : typo;
            std::size_t i = 0;
            while (i < shorter.size() && shorter[i] == longer[i])
                ++i;
            // "aple" against "apple": the prefix "ap" ends at 2 and longer[2] equals longer[1], so
            // the cost is 0.5.
            const bool doubled = (i > 0 && longer[i] == longer[i - 1]) ||
                                 (i + 1 < longer.size() && longer[i] == longer[i + 1]);
            if (doubled) return 0.5;
            // A letter left out is the commoner slip ("scool", "lisening"), then one too many.
            return typo.size() < word.size() ? 0.9 : 0.95;
        }
        std::size_t i = 0;
        while (i < typo.size() && typo[i] == word[i])
            ++i;
        // Same length at distance 1 means two neighbours swapped or one letter changed; the first
        // mismatch decides which.
        if (i + 1 < typo.size() && typo[i] == word[i + 1] && typo[i + 1] == word[i]) return 0.8; // swapped
        // "definately" against "definitely": "a" for "i" costs 0.8.
        if (isV(typo[i]) && isV(word[i])) return 0.8; // one vowel for another
        return 1.0;
    }

    static constexpr std::size_t npos = std::size_t(-1);
    std::string_view m_text;
    const GrammarChecker &m_checker;
    const Glossary *m_glossary;
    const WordNet *m_wordnet;
    Speller *m_speller;
    ParseMemo *m_memo;
    bool m_spoken;
    // Unset unless check() gets a positive budget; parserEdits then turns it into m_deadline.
    std::optional<std::chrono::nanoseconds> m_budget;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    std::vector<Token> m_tokens;
    std::vector<std::size_t> m_words;
    // text.size() + 1 entries, so an issue ending at the text's end maps too.
    std::vector<std::size_t> m_utf16;
    // Every rule appends here; parserEdits reads it and resolve chooses from it.
    std::vector<Candidate> m_found;
};

} // namespace

std::vector<GrammarIssue> GrammarChecker::check(std::string_view text) const {
    // The shorter overloads mean written text and no parse budget.
    return check(text, false);
}

std::vector<GrammarIssue> GrammarChecker::check(std::string_view text, bool spoken) const {
    return check(text, spoken, std::chrono::nanoseconds::zero());
}

std::vector<GrammarIssue> GrammarChecker::check(std::string_view text, bool spoken,
                                                std::chrono::nanoseconds parseBudget) const {
    // A fresh Run per call holds all per-text state; the checker lends it only pointers to what it
    // owns.
    Run run(text, *this, m_glossary, m_wordnet, m_speller.get(), m_memo.get(), spoken);
    // A zero or negative budget sets no deadline, leaving the 16 tries per sentence as the
    // parser's only limit.
    if (parseBudget > std::chrono::nanoseconds::zero()) run.setBudget(parseBudget);
    return run.issues();
}

// ordered_json keeps keys in insertion order, so every issue is written as start, end, type,
// label, wrong, right, why; no issues give an empty "issues" array.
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
