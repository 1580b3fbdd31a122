/*
 * Scores a spoken transcript against a target text and writes Vietnamese feedback.
 * scorePronunciation splits both texts into words with wordsOf. soundsOf then turns each word into
 * phones, using the phonemizer's IPA through splitPhones, or the word's letters when there is no
 * phonemizer or it yields nothing. align runs a weighted edit distance over the two phone
 * sequences, with substitutionCost built from similarPairs, isVowel and withoutLength. The total
 * cost becomes a 0–100 score, and describe and tipFor phrase the costliest differences. If any
 * word on either side fell back to letters, both sides are compared as letters.
 */
#include "pronounce.h"

#include "speech.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <utility>

namespace orvi::devserver {

namespace {

// The UTF-8 sequences of a text, one code point each.
std::vector<std::string> codePoints(std::string_view s) {
    // The lead byte of each sequence sets its length. A byte that cannot start a sequence, such as
    // a stray continuation byte, counts as one code point, so the loop always advances.
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // For example, "θ" is 0xCE 0xB8: 0xCE >> 5 is 0x6, so it takes 2 bytes. Bytes from 0xF8
        // upward fall through to 1.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        // The min clips a sequence cut off at the end of the text. i may then pass s.size(), which
        // ends the loop, and no empty string is ever produced.
        out.emplace_back(s.substr(i, std::min(n, s.size() - i)));
        i += n;
    }
    return out;
}

// Only two-byte code points are decoded, which covers the whole U+0300–U+036F block.
bool isCombining(const std::string &cp) {
    // U+0300–U+036F: syllabic and other diacritics that espeak-ng adds to a sound.
    if (cp.size() != 2) return false;
    // Rebuilds the code point from its 5 + 6 payload bits. For 0xCC 0xA9: (0x0C << 6) | 0x29 =
    // 0x329, which lies in the range and is skipped.
    const unsigned v = ((unsigned(static_cast<unsigned char>(cp[0])) & 0x1F) << 6) |
                       (unsigned(static_cast<unsigned char>(cp[1])) & 0x3F);
    return v >= 0x300 && v <= 0x36F;
}

const std::set<std::string> &twoPartSounds() {
    // splitPhones looks up the concatenation of a code point and the one after it, so each entry
    // must be exactly two code points.
    static const std::set<std::string> s = {"tʃ", "dʒ", "aɪ", "aʊ", "eɪ", "oʊ", "ɔɪ", "əʊ", "eə", "ɪə", "ʊə"};
    return s;
}

// Only the first code point is checked, so "iː", "aɪ" and "eə" count as vowels while "tʃ" does
// not. An empty phone is not a vowel.
bool isVowel(const std::string &phone) {
    static const std::vector<std::string> vowels = {"a", "e", "i", "o", "u", "æ", "ɑ", "ɒ", "ɔ", "ə", "ɚ",
                                                    "ɛ", "ɜ", "ɪ", "ʊ", "ʌ", "ᵻ", "ɐ", "ɝ", "y", "ɨ"};
    const std::vector<std::string> cps = codePoints(phone);
    return !cps.empty() && std::find(vowels.begin(), vowels.end(), cps.front()) != vowels.end();
}

std::string withoutLength(std::string phone) {
    const std::string mark = "ː";
    // The size check keeps a phone that is nothing but "ː". Only one trailing mark is removed, so
    // "iː" becomes "i".
    if (phone.size() > mark.size() && phone.compare(phone.size() - mark.size(), mark.size(), mark) == 0)
        phone.erase(phone.size() - mark.size());
    return phone;
}

// Pairs that learners (and recognisers) confuse, with their costs; the rest cost 0.7 between
// two vowels, 0.8 between two consonants and 1 across.
const std::map<std::pair<std::string, std::string>, double> &similarPairs() {
    // Built once on first use and then only read.
    static const std::map<std::pair<std::string, std::string>, double> pairs = [] {
        const std::vector<std::tuple<const char *, const char *, double>> list = {
            // consonants: place, voicing, the sounds Vietnamese lacks
            {"θ", "t", 0.4},
            {"θ", "s", 0.4},
            {"θ", "f", 0.4},
            {"ð", "d", 0.4},
            {"ð", "z", 0.4},
            {"ð", "v", 0.4},
            {"θ", "ð", 0.3},
            {"s", "ʃ", 0.4},
            {"z", "ʒ", 0.4},
            {"ʃ", "tʃ", 0.4},
            {"ʒ", "dʒ", 0.4},
            {"tʃ", "dʒ", 0.3},
            {"s", "z", 0.3},
            {"f", "v", 0.3},
            {"t", "d", 0.3},
            {"p", "b", 0.3},
            {"k", "ɡ", 0.3},
            {"ʃ", "ʒ", 0.3},
            {"tʃ", "t", 0.5},
            {"v", "w", 0.4},
            {"l", "ɹ", 0.4},
            {"n", "ŋ", 0.4},
            {"m", "n", 0.4},
            {"t", "ɾ", 0.2},
            {"d", "ɾ", 0.2},
            {"ɹ", "r", 0.1},
            {"ɡ", "g", 0.0},
            {"s", "ts", 0.4},
            // vowels: length, openness, the reduced ones
            {"i", "ɪ", 0.3},
            {"u", "ʊ", 0.3},
            {"ɑ", "ʌ", 0.4},
            {"ɑ", "ɔ", 0.4},
            {"æ", "e", 0.35},
            {"æ", "ɛ", 0.35},
            {"e", "ɛ", 0.1},
            {"ə", "ʌ", 0.3},
            {"ə", "ɪ", 0.4},
            {"ɜ", "ə", 0.4},
            {"ɚ", "ə", 0.3},
            {"ɝ", "ɜ", 0.1},
            {"ɚ", "ɜ", 0.2},
            {"eɪ", "e", 0.4},
            {"eɪ", "ɛ", 0.4},
            {"oʊ", "ɔ", 0.4},
            {"oʊ", "əʊ", 0.1},
            {"aɪ", "a", 0.4},
            {"ɒ", "ɔ", 0.4},
            {"ɒ", "ɑ", 0.3},
            {"ᵻ", "ɪ", 0.1},
            {"ᵻ", "ə", 0.2},
            {"ɐ", "ə", 0.2},
            {"ɐ", "ʌ", 0.2},
            {"aʊ", "a", 0.4},
            {"ɔɪ", "ɔ", 0.4},
            {"æ", "a", 0.3},
            {"i", "e", 0.5},
            {"ɪ", "e", 0.4},
            {"ɪ", "ɛ", 0.4},
        };
        std::map<std::pair<std::string, std::string>, double> m;
        for (const auto &[a, b, cost] : list) {
            // Each pair is stored in both orders, so a lookup does not depend on which of the two
            // sounds was wanted.
            m[{a, b}] = cost;
            m[{b, a}] = cost;
        }
        return m;
    }();
    return pairs;
}

// How to make a sound, for the feedback; only the sounds that trouble Vietnamese learners most.
std::optional<std::string> tipFor(const std::string &phone) {
    // Keys are whole phones as splitPhones yields them, so both "iː" and "i" need an entry. A
    // sound without a tip gets no extra text in describe.
    static const std::map<std::string, std::string> tips = {
        {"θ", "đặt lưỡi giữa hai hàm răng"},
        {"ð", "đặt lưỡi giữa hai hàm răng và rung dây thanh"},
        {"ʃ", "tròn môi, đẩy hơi như khi suỵt"},
        {"s", "để lưỡi sau răng trên, môi không tròn"},
        {"ʒ", "tròn môi như /ʃ/ và rung dây thanh"},
        {"tʃ", "chạm lưỡi vào lợi trên rồi bật hơi như /ʃ/"},
        {"dʒ", "chạm lưỡi vào lợi trên rồi bật ra, rung dây thanh"},
        {"z", "như /s/ nhưng rung dây thanh"},
        {"v", "răng trên chạm nhẹ môi dưới và rung dây thanh"},
        {"f", "răng trên chạm nhẹ môi dưới rồi thổi hơi"},
        {"iː", "kéo dài âm i, miệng hơi cười"},
        {"i", "kéo dài âm i, miệng hơi cười"},
        {"ɪ", "đọc i ngắn và thả lỏng"},
        {"æ", "mở rộng miệng, giữa a và e"},
        {"ɹ", "cong lưỡi về sau, không chạm vòm miệng"},
        {"l", "đầu lưỡi chạm lợi trên"},
        {"uː", "tròn môi và kéo dài âm u"},
        {"ʊ", "đọc u ngắn và thả lỏng"},
        {"ŋ", "đọc ng bằng cuống lưỡi, không thêm k"},
    };
    if (auto it = tips.find(phone); it != tips.end()) return it->second;
    return std::nullopt;
}

// Lower case letters, digits, apostrophes and hyphens; everything else separates words.
std::vector<std::string> wordsOf(std::string_view text) {
    // Apostrophes and hyphens stay inside a word ("don't", "well-known"), but flush trims them
    // from both ends, so "'hello-" gives "hello". ASCII is lower-cased; other alphabets are kept
    // as written.
    std::vector<std::string> words;
    std::string word;
    auto flush = [&] {
        while (!word.empty() && (word.back() == '\'' || word.back() == '-'))
            word.pop_back();
        while (!word.empty() && (word.front() == '\'' || word.front() == '-'))
            word.erase(word.begin());
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (const std::string &cp : codePoints(text)) {
        // cp is never empty, because codePoints always produces at least one byte per entry.
        const unsigned char c = static_cast<unsigned char>(cp[0]);
        if (cp.size() == 1) {
            if (std::isalnum(c) || c == '\'' || c == '-')
                word += char(std::tolower(c));
            else
                flush();
        } else if (cp == "’") {
            word += '\'';
        } else if (cp == "“" || cp == "”" || cp == "…" || cp == "—" || cp == "–") {
            flush();
        } else {
            word += cp; // letters of other alphabets stay in the word
        }
    }
    flush();
    return words;
}

// Single spaces between words; an empty list gives an empty string.
std::string joined(const std::vector<std::string> &words) {
    std::string out;
    for (const std::string &w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

// Each code point except an apostrophe or hyphen becomes one "phone" tagged with the word index.
// This is the letter fallback compared with 0/1 costs.
std::vector<Phone> lettersOf(const std::string &word, int index) {
    std::vector<Phone> out;
    for (std::string &cp : codePoints(word))
        if (cp != "'" && cp != "-") out.push_back({std::move(cp), index});
    return out;
}

// The sounds of each word, and whether every word could be read as sounds.
struct Sounds {
    // Phones of all words in order, each carrying the index of its word.
    std::vector<Phone> phones;
    // Holds one entry per word, so index i always matches words[i] in the joined reading.
    std::vector<std::string> ipa; // per word, "" when read as letters
    bool asSounds = true;
};

Sounds soundsOf(Phonemizer *phonemizer, const std::vector<std::string> &words) {
    Sounds s;
    for (size_t i = 0; i < words.size(); ++i) {
        // A null phonemizer, or one that returns nothing, sends the word to the letter fallback
        // below.
        std::optional<std::string> ipa = phonemizer ? phonemizer->ipa(words[i]) : std::nullopt;
        std::vector<Phone> phones = ipa ? splitPhones(*ipa, int(i)) : std::vector<Phone>{};
        // IPA made only of stress marks, slashes or diacritics also splits to nothing and is
        // treated as unreadable.
        if (phones.empty()) {
            s.asSounds = false;
            phones = lettersOf(words[i], int(i));
            s.ipa.emplace_back();
        } else {
            std::string bare = *ipa;
            // Strips one pair of enclosing slashes, so "/θˈɪŋk/" is stored as "θˈɪŋk".
            // scorePronunciation wraps the joined reading in a single pair again.
            if (bare.size() >= 2 && bare.front() == '/' && bare.back() == '/')
                bare = bare.substr(1, bare.size() - 2);
            s.ipa.push_back(bare);
        }
        s.phones.insert(s.phones.end(), phones.begin(), phones.end());
    }
    return s;
}

// One edit of the alignment. word is the index of the target word it is reported against, and cost
// is used to rank differences for the feedback.
struct Difference {
    enum Kind { Substituted, Missing, Extra } kind;
    std::string wanted, heard;
    int word = 0;
    double cost = 0;
};

struct Alignment {
    double cost = 0;
    std::vector<Difference> differences; // in the order of the target
};

// Weighted Levenshtein distance: d[i][j] is the least cost of matching the first i wanted phones
// with the first j heard ones. A deletion or insertion costs 1, and a substitution costs sub().
// For example, wanted θ ɪ ŋ k against heard t ɪ ŋ k gives d[4][4] = 0.4, the θ–t pair.
Alignment align(const std::vector<Phone> &want, const std::vector<Phone> &heard, bool sounds) {
    const size_t n = want.size(), m = heard.size();
    std::vector<std::vector<double>> d(n + 1, std::vector<double>(m + 1, 0.0));
    for (size_t i = 1; i <= n; ++i)
        d[i][0] = double(i);
    for (size_t j = 1; j <= m; ++j)
        d[0][j] = double(j);
    // Letters either match or cost 1. Sounds use the graded costs of substitutionCost.
    auto sub = [&](size_t i, size_t j) {
        if (sounds) return substitutionCost(want[i].ipa, heard[j].ipa);
        return want[i].ipa == heard[j].ipa ? 0.0 : 1.0;
    };
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j)
            d[i][j] = std::min({d[i - 1][j - 1] + sub(i - 1, j - 1), d[i - 1][j] + 1.0, d[i][j - 1] + 1.0});

    Alignment a;
    a.cost = d[n][m];
    size_t i = n, j = m;
    // Costs are sums of doubles such as 0.3 and 0.4, so steps are recognised with a tolerance
    // rather than by exact equality.
    const double eps = 1e-9;
    while (i > 0 || j > 0) {
        // The backtrace walks from (n, m) to (0, 0). When several steps reach the same cost, it
        // prefers a substitution, then a missing phone, then an extra one, which decides what the
        // feedback names.
        if (i > 0 && j > 0 && std::abs(d[i][j] - (d[i - 1][j - 1] + sub(i - 1, j - 1))) < eps) {
            const double c = sub(i - 1, j - 1);
            // Matching phones cost 0 and leave no difference. Any step with a positive cost is
            // recorded, so an empty list means the total cost is 0.
            if (c > 0)
                a.differences.push_back(
                    {Difference::Substituted, want[i - 1].ipa, heard[j - 1].ipa, want[i - 1].word, c});
            --i;
            --j;
        } else if (i > 0 && std::abs(d[i][j] - (d[i - 1][j] + 1.0)) < eps) {
            a.differences.push_back({Difference::Missing, want[i - 1].ipa, {}, want[i - 1].word, 1.0});
            --i;
        } else {
            // An extra heard phone is charged to the wanted word just before it. At the very start
            // it goes to the first target word, and to word 0 when the target is empty.
            const int word = i > 0 ? want[i - 1].word : (n > 0 ? want[0].word : 0);
            a.differences.push_back({Difference::Extra, {}, heard[j - 1].ipa, word, 1.0});
            --j;
        }
    }
    // The backtrace collects differences from the end, so they are reversed into target order.
    std::reverse(a.differences.begin(), a.differences.end());
    return a;
}

std::string quoted(const std::string &s) {
    return "“" + s + "”";
}

std::string describe(const Difference &diff, const std::vector<std::string> &words, bool sounds) {
    // An index outside the word list gives an empty word, still shown in quotes.
    const std::string word =
        diff.word >= 0 && size_t(diff.word) < words.size() ? words[size_t(diff.word)] : "";
    const std::string open = sounds ? "/" : "“", close = sounds ? "/" : "”";
    const std::string unit = sounds ? "Âm " : "Chữ ";
    std::string out;
    switch (diff.kind) {
    case Difference::Substituted:
        out = unit + open + diff.wanted + close + " trong " + quoted(word) + " nghe như " + open +
              diff.heard + close;
        break;
    case Difference::Missing:
        out = "Thiếu " + std::string(sounds ? "âm " : "chữ ") + open + diff.wanted + close + " trong " +
              quoted(word);
        break;
    case Difference::Extra:
        out =
            "Thừa " + std::string(sounds ? "âm " : "chữ ") + open + diff.heard + close + " ở " + quoted(word);
        break;
    }
    // Tips describe how to make the wanted sound, so extra sounds get none, and neither do
    // letters. For example, a Substituted θ heard as t in "think" reads "Âm /θ/ trong “think” nghe
    // như /t/ — đặt lưỡi giữa hai hàm răng."
    if (sounds && diff.kind != Difference::Extra)
        if (auto tip = tipFor(diff.wanted)) out += " — " + *tip;
    return out + ".";
}

} // namespace

// For example, "/θˈɪŋk/" gives θ, ɪ, ŋ, k, and "tʃiːz" gives tʃ, iː, z.
std::vector<Phone> splitPhones(std::string_view ipa, int word) {
    const std::vector<std::string> cps = codePoints(ipa);
    std::vector<Phone> out;
    for (size_t i = 0; i < cps.size(); ++i) {
        const std::string &cp = cps[i];
        if (cp == " ") {
            // A space starts the next word's phones, so IPA for several words keeps each phone
            // tied to its word.
            ++word;
            continue;
        }
        if (cp == "/" || cp == "ˈ" || cp == "ˌ" || cp == "-" || cp == "." || cp == "'" || isCombining(cp))
            continue;
        if (cp == "ː") {
            // The length mark joins the phone before it, so "i" followed by "ː" becomes "iː". A
            // mark with nothing before it is dropped.
            if (!out.empty()) out.back().ipa += cp;
            continue;
        }
        std::string phone = cp;
        // Two code points that form a listed affricate or diphthong are taken as one phone, and
        // the second one is consumed.
        if (i + 1 < cps.size() && twoPartSounds().count(cp + cps[i + 1])) {
            phone += cps[i + 1];
            ++i;
        }
        out.push_back({std::move(phone), word});
    }
    return out;
}

// The checks run in order. Identical phones cost 0. Phones differing only in length cost 0.1 ("iː"
// against "i"). Listed pairs are looked up without length and cost at least 0.1 ("iː" against "ɪ"
// is i–ɪ, 0.3). Anything else costs 0.7 between vowels, 0.8 between consonants and 1 across.
double substitutionCost(const std::string &wanted, const std::string &heard) {
    if (wanted == heard) return 0.0;
    const std::string a = withoutLength(wanted), b = withoutLength(heard);
    if (a == b) return 0.1; // only the length differs
    const auto &pairs = similarPairs();
    // The 0.1 floor keeps any listed pair of different phones from being free, the zero-cost ɡ–g
    // entry included.
    if (auto it = pairs.find({a, b}); it != pairs.end()) return std::max(it->second, 0.1);
    const bool va = isVowel(a), vb = isVowel(b);
    if (va && vb) return 0.7;
    if (!va && !vb) return 0.8;
    return 1.0;
}

PronounceScore scorePronunciation(Phonemizer *phonemizer, std::string_view target,
                                  std::string_view transcript) {
    const std::vector<std::string> wantWords = wordsOf(target);
    const std::vector<std::string> heardWords = wordsOf(transcript);
    // The transcript is checked first, so when both texts are empty the learner gets the
    // retry-at-the-microphone message.
    if (heardWords.empty()) return {0, "Không nghe thấy gì — thử lại gần micro hơn."};
    if (wantWords.empty()) return {0, "Không có từ để so."};

    Sounds want = soundsOf(phonemizer, wantWords);
    Sounds heard = soundsOf(phonemizer, heardWords);
    // Sounds against letters would compare unlike things: then both sides are letters.
    const bool sounds = want.asSounds && heard.asSounds;
    // The letters are rebuilt for every word, including the ones that were read as sounds, so both
    // sequences use the same units.
    if (!sounds) {
        want.phones.clear();
        heard.phones.clear();
        for (size_t i = 0; i < wantWords.size(); ++i) {
            auto l = lettersOf(wantWords[i], int(i));
            want.phones.insert(want.phones.end(), l.begin(), l.end());
        }
        for (size_t i = 0; i < heardWords.size(); ++i) {
            auto l = lettersOf(heardWords[i], int(i));
            heard.phones.insert(heard.phones.end(), l.begin(), l.end());
        }
    }

    const Alignment a = align(want.phones, heard.phones, sounds);
    // Dividing by the longer sequence keeps the share within 0 to 1 even when many phones are
    // inserted. For example, 4 phones with cost 0.4 give 1 − 0.1 = 0.9, a score of 90.
    const double length = double(std::max(want.phones.size(), heard.phones.size()));
    const double share = length > 0 ? std::max(0.0, 1.0 - a.cost / length) : 0.0;
    const int score = int(std::lround(share * 100.0));
    const std::string target_ = joined(wantWords);
    // The reading of the whole target is shown only when both sides were compared as sounds.
    const std::string ipa = sounds ? "/" + joined(want.ipa) + "/" : std::string();
    const std::string spelled = sounds ? " Cách đọc: " + ipa + "." : std::string();

    PronounceScore result{score, {}};
    // No differences means the cost was 0 and the score is 100.
    if (a.differences.empty()) {
        result.feedback = sounds ? "Chuẩn rồi! " + quoted(target_) + " đọc là " + ipa + "."
                                 : "Chuẩn rồi! " + quoted(target_) + ".";
    } else if (score < 40) {
        result.feedback = "Nghe như " + quoted(joined(heardWords)) + ", chưa giống " + quoted(target_) +
                          " — nghe mẫu rồi đọc lại chậm hơn." + spelled;
    } else {
        // The two costliest differences, told in the order they come.
        std::vector<size_t> order(a.differences.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // stable_sort keeps target order among equal costs. With costs [0.3, 1, 0.4, 1], order
        // becomes [1, 3, 2, 0] and is cut to [1, 3].
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t x, size_t y) { return a.differences[x].cost > a.differences[y].cost; });
        order.resize(std::min<size_t>(order.size(), 2));
        // Sorting the two kept indices puts them back in the order they occur in the target.
        std::sort(order.begin(), order.end());
        for (size_t k : order) {
            if (!result.feedback.empty()) result.feedback += ' ';
            result.feedback += describe(a.differences[k], wantWords, sounds);
        }
        result.feedback += spelled;
    }
    return result;
}

} // namespace orvi::devserver
