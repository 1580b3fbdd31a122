/*
 * Wraps the link grammar library: one process-wide parser over the English dictionary, a test of
 * whether a list of words links with no word left out, and a search for the words the best parse
 * must leave out. The words are joined with single spaces into the text that the library parses,
 * and the byte offset of each word maps a skipped word back to its index in the list. ParseMemo
 * stands in front of the parser and remembers both answers by the joined text under a mutex, so a
 * sentence seen before skips the library. Each of its maps is emptied whole once it grows past its
 * limit.
 */
#include "grammar_parse.h"

#include <link-grammar/link-includes.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace orvi::devserver {

namespace {

// Only the library's errors reach the log; its notes on the locale and the dictionary do not.
void quiet(lg_errinfo *info, void *) {
    if (info->severity <= lg_Error) std::fprintf(stderr, "link-grammar: %s", info->text);
}

std::string joined(const std::vector<std::string> &words, std::vector<std::size_t> *starts = nullptr) {
    std::string s;
    for (const auto &w : words) {
        if (!s.empty()) s += ' ';
        if (starts) starts->push_back(s.size());
        s += w;
    }
    return s;
}

// A sentence of learner length takes milliseconds; the limits stop a pathological one.
Parse_Options options(int maxNull) {
    Parse_Options o = parse_options_create();
    parse_options_set_verbosity(o, 0);
    parse_options_set_spell_guess(o, 0);
    // The parser tries zero skipped words first and allows up to maxNull; with islands off, the
    // linked words must form one connected parse.
    parse_options_set_min_null_count(o, 0);
    parse_options_set_max_null_count(o, maxNull);
    parse_options_set_islands_ok(o, false);
    parse_options_set_linkage_limit(o, 20);
    parse_options_set_max_parse_time(o, 1);
    // Repeatable randomness keeps the linkages of a sentence the same from run to run, so the
    // checker's output stays deterministic.
    parse_options_set_repeatable_rand(o, true);
    return o;
}

} // namespace

std::filesystem::path LinkParser::dataDir() {
    // A set, non-empty environment variable takes the place of the system directory.
    if (const char *env = std::getenv("ORVI_LINK_GRAMMAR_DATA"); env && *env) return env;
    return "/usr/share/link-grammar";
}

bool LinkParser::available() {
    std::error_code ec;
    // The error_code keeps a missing or unreadable directory from throwing; it just reads as
    // unavailable.
    return std::filesystem::is_regular_file(dataDir() / "en" / "4.0.dict", ec) &&
           std::filesystem::is_regular_file(dataDir() / "en" / "4.0.affix", ec);
}

const LinkParser *LinkParser::shared() {
    // The local static is built once, on the first call; a failure is remembered too, so later
    // calls return null without trying again.
    static const std::unique_ptr<LinkParser> parser = []() -> std::unique_ptr<LinkParser> {
        if (!available()) return nullptr;
        lg_error_set_handler(quiet, nullptr);
        const std::string dir = dataDir().string();
        // The data directory has to be set before the dictionary is created, since creation reads
        // the files from there.
        dictionary_set_data_dir(dir.c_str());
        Dictionary d = dictionary_create_lang("en");
        if (!d) return nullptr;
        return std::unique_ptr<LinkParser>(new LinkParser(d));
    }();
    return parser.get();
}

LinkParser::~LinkParser() {
    dictionary_delete(static_cast<Dictionary>(m_dictionary));
}

bool LinkParser::links(const std::vector<std::string> &words) const {
    lg_error_set_handler(quiet, nullptr);
    const std::string text = joined(words);
    // With no skipped word allowed, the words link only if one linkage uses all of them.
    Parse_Options o = options(0);
    Sentence s = sentence_create(text.c_str(), static_cast<Dictionary>(m_dictionary));
    bool ok = false;
    // A failed create, split or parse leaves ok false.
    if (s && sentence_split(s, o) == 0 && sentence_parse(s, o) > 0)
        ok = sentence_null_count(s) == 0 && sentence_num_valid_linkages(s) > 0;
    if (s) sentence_delete(s);
    parse_options_delete(o);
    return ok;
}

std::vector<std::size_t> LinkParser::unlinked(const std::vector<std::string> &words, int maxNull) const {
    lg_error_set_handler(quiet, nullptr);
    std::vector<std::size_t> starts;
    const std::string text = joined(words, &starts);
    Parse_Options o = options(maxNull);
    Sentence s = sentence_create(text.c_str(), static_cast<Dictionary>(m_dictionary));
    std::vector<std::size_t> out;
    // Only a parse that has to skip at least one word is searched; one that links fully, or fails
    // within maxNull, gives an empty list.
    if (s && sentence_split(s, o) == 0 && sentence_parse(s, o) > 0 && sentence_null_count(s) > 0) {
        // The best linkage by the parser's own costs; which words it leaves out is all that
        // matters here, so one the post-processing rules dislike will do.
        const int found = std::max(1, sentence_num_linkages_post_processed(s));
        for (int k = 0; k < found; ++k) {
            // Linkages with post-processing violations are passed over, except the last one, which
            // is taken anyway.
            if (k + 1 < found && sentence_num_violations(s, k) > 0) continue;
            Linkage l = linkage_create(k, s, o);
            if (!l) continue;
            const int n = linkage_get_num_words(l);
            for (int w = 0; w < n; ++w) {
                const char *word = linkage_get_word(l, w);
                // A word the linkage leaves out comes back in brackets, as "[word]".
                if (!word || word[0] != '[') continue;
                const std::size_t at = linkage_get_word_byte_start(l, w);
                std::size_t index = 0;
                // The index is the last word starting at or before the byte offset: with starts 0,
                // 2 and 5, an offset of 2 gives index 1.
                while (index + 1 < starts.size() && starts[index + 1] <= at)
                    ++index;
                // One word can come back as several tokens, so an index repeated in a row is kept
                // once.
                if (out.empty() || out.back() != index) out.push_back(index);
            }
            linkage_delete(l);
            break;
        }
    }
    if (s) sentence_delete(s);
    parse_options_delete(o);
    return out;
}

bool ParseMemo::links(const std::vector<std::string> &words) {
    const std::string key = joined(words);
    {
        std::lock_guard lock(m_mutex);
        // The lookup holds the lock, but the parse runs outside it, so checks can parse at the
        // same time; two threads missing the same key both parse it and store the same answer.
        if (auto it = m_links.find(key); it != m_links.end()) return it->second;
    }
    // Without a parser, the answer is false, and it is remembered like any other.
    const bool ok = parser() && parser()->links(words);
    std::lock_guard lock(m_mutex);
    if (m_links.size() > 50000) m_links.clear();
    return m_links[key] = ok;
}

std::vector<std::size_t> ParseMemo::unlinked(const std::vector<std::string> &words, int maxNull) {
    // The answer depends on maxNull, so it leads the key: "2\tI is here".
    const std::string key = std::to_string(maxNull) + '\t' + joined(words);
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_unlinked.find(key); it != m_unlinked.end()) return it->second;
    }
    auto out = parser() ? parser()->unlinked(words, maxNull) : std::vector<std::size_t>{};
    std::lock_guard lock(m_mutex);
    if (m_unlinked.size() > 20000) m_unlinked.clear();
    return m_unlinked[key] = out;
}

} // namespace orvi::devserver
