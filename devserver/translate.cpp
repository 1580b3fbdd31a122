/*
 * Answers the translate endpoint from the glossary, either for one word reduced to a base form the
 * glossary holds, or for a sentence glossed word by word. Both modes share glossaryKey, which
 * tries the glossary itself, then WordNet base forms, then stripped English endings. The sentence
 * mode splits text into alternating runs of word and non-word bytes, then matches the longest
 * glossary phrase at each word. Only word mode adds IPA, from the optional phonemizer.
 */
#include "app.h"

#include <algorithm>
#include <cctype>

namespace orvi::devserver {

namespace {

constexpr size_t kMaxText = 5000;

// The first meaning of a gloss: "quyển sách, cuốn sách" gives "quyển sách".
std::string firstMeaning(const std::string &vi) {
    // If neither separator occurs, both finds give npos and the whole gloss is kept; otherwise the
    // cut falls at whichever separator comes first.
    const size_t comma = vi.find(", ");
    const size_t semi = vi.find("; ");
    return trim(vi.substr(0, std::min(comma, semi)));
}

// Apostrophes and hyphens keep forms like don't and well-known whole, and every byte from 0x80 up
// counts, so a multi-byte UTF-8 letter never splits a word.
bool isWordByte(unsigned char c) {
    return std::isalnum(c) || c == '\'' || c == '-' || c >= 0x80;
}

struct Token {
    std::string text;
    bool word;
};

// Tokens are maximal runs of all word bytes or all other bytes, so they alternate: "Hi, you" gives
// "Hi", ", ", "you".
std::vector<Token> tokenize(const std::string &s) {
    std::vector<Token> out;
    size_t i = 0;
    while (i < s.size()) {
        const bool word = isWordByte(static_cast<unsigned char>(s[i]));
        size_t j = i;
        while (j < s.size() && isWordByte(static_cast<unsigned char>(s[j])) == word)
            ++j;
        out.push_back({s.substr(i, j - i), word});
        i = j;
    }
    return out;
}

} // namespace

std::string App::glossaryKey(const std::string &normalized) const {
    // If no candidate is in the glossary, the input comes back unchanged.
    if (normalized.empty() || m_glossary.find(normalized)) return normalized;
    if (m_wordnet) {
        for (int p = 0; p < WordNet::PosCount; ++p)
            for (const auto &base : m_wordnet->baseForms(normalized, static_cast<WordNet::Pos>(p)))
                if (m_glossary.find(base)) return base;
    }
    // Without WordNet, the plain English endings still cover most forms.
    for (const char *suffix : {"s", "es", "ed", "d", "ing", "ies"}) {
        const std::string_view sv = suffix;
        // The word must be longer than the ending plus two, so "bed" is never cut. Endings go in
        // list order, so "studies" tries "studie" and "studi" before "ies" gives "study".
        if (normalized.size() > sv.size() + 2 &&
            normalized.compare(normalized.size() - sv.size(), sv.size(), sv) == 0) {
            std::string stem = normalized.substr(0, normalized.size() - sv.size());
            if (sv == "ies") stem += 'y';
            if (m_glossary.find(stem)) return stem;
            // This puts back a dropped final e, so "making" tries "mak", then "make".
            if (sv == "ing" && m_glossary.find(stem + "e")) return stem + "e";
        }
    }
    return normalized;
}

std::optional<std::string> App::ipaFor(const std::string &text) {
    if (!m_phonemizer) return std::nullopt;
    return m_phonemizer->ipa(trim(text));
}

Json App::translateWord(const std::string &text) {
    const std::string key = glossaryKey(Glossary::normalize(text));
    Json senses = Json::array();
    if (const auto *found = m_glossary.find(key))
        for (const auto &s : *found)
            senses.push_back({{"pos", posName(s.pos)}, {"vi", s.vi}});
    Json out = {{"text", text},
                {"mode", "word"},
                {"translation", m_glossary.meaning(key)},
                {"engine", "glossary"},
                {"found", !senses.empty()}};
    // The lemma is reported only for a found word whose key differs from its normalized text.
    if (!senses.empty() && key != Glossary::normalize(text)) out["lemma"] = key;
    if (auto ipa = ipaFor(text)) out["ipa"] = *ipa;
    out["senses"] = std::move(senses);
    return out;
}

Json App::translateSentence(const std::string &text) {
    const auto tokens = tokenize(text);
    const int longest = m_glossary.longestPhraseWords();
    Json glosses = Json::array();
    std::string translation;
    const auto append = [&](const std::string &piece) {
        if (piece.empty()) return;
        // A space goes in only when neither side already has one; empty pieces, such as the gloss
        // of "the", add nothing.
        if (!translation.empty() && translation.back() != ' ' && piece.front() != ' ') translation += ' ';
        translation += piece;
    };
    size_t i = 0;
    while (i < tokens.size()) {
        if (!tokens[i].word) {
            // Keep punctuation, drop the spacing (the words bring their own).
            std::string punct;
            // Punctuation attaches straight to the previous piece, and append then adds the space
            // before the next word.
            for (char c : tokens[i].text)
                if (c != ' ' && c != '\t' && c != '\n' && c != '\r') punct += c;
            if (!punct.empty()) translation += punct;
            ++i;
            continue;
        }
        // Longest phrase first: "look up" before "look".
        bool matched = false;
        for (int n = longest; n >= 1 && !matched; --n) {
            std::string phrase;
            size_t j = i;
            int words = 0;
            // Up to n words are gathered, passing over whitespace but stopping at punctuation, so
            // a phrase never spans a comma; j ends just past the last word taken.
            for (; j < tokens.size() && words < n; ++j) {
                if (tokens[j].word) {
                    if (!phrase.empty()) phrase += ' ';
                    phrase += tokens[j].text;
                    ++words;
                } else if (trim(tokens[j].text).size() > 0) {
                    break;
                }
            }
            if (words != n) continue;
            const std::string key =
                n == 1 ? glossaryKey(Glossary::normalize(phrase)) : Glossary::normalize(phrase);
            if (const auto *found = m_glossary.find(key)) {
                // Vietnamese has no article for "the"; glossing it as "cái" only adds noise.
                const std::string vi = key == "the" ? std::string() : firstMeaning(found->front().vi);
                glosses.push_back({{"en", phrase}, {"vi", vi}});
                append(vi);
                i = j;
                matched = true;
            }
        }
        if (!matched) {
            glosses.push_back({{"en", tokens[i].text}, {"vi", ""}});
            append(tokens[i].text); // unknown words stay in English
            ++i;
        }
    }
    return Json{{"text", text},
                {"mode", "sentence"},
                {"translation", translation},
                {"engine", "glossary"},
                {"method", "word_by_word"},
                {"note", "Dịch từng từ theo từ điển, không phải bản dịch cả câu."},
                {"glosses", std::move(glosses)}};
}

void App::installTranslate(httplib::Server &svr) {
    svr.Post("/v1/translate",
             authed([this](const httplib::Request &req, httplib::Response &res, std::int64_t) {
                 const Json body = parseObjectBody(req);
                 // The limits count bytes: up to 1 MiB is read, then the trimmed text must fit
                 // 5000.
                 const std::string text = trim(requireString(body, "text", 1 << 20));
                 if (text.size() > kMaxText) throw HttpError(413, "text_too_long");
                 if (text.empty()) throw HttpError(400, "bad_request");
                 const std::string mode = optString(body, "mode", 16).value_or("word");
                 if (mode != "word" && mode != "sentence") throw HttpError(400, "bad_request");
                 sendJson(res, 200, mode == "word" ? translateWord(text) : translateSentence(text));
             }));
}

} // namespace orvi::devserver
