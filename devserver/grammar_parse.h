#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace orvi::devserver {

// The link grammar parser with its English dictionary: whether a sentence has a complete
// linkage, and which of its words a partial one leaves out. The dictionary is read once a
// process (it takes a second or more) and shared; parsing is safe from several threads.
class LinkParser {
public:
    // The folder holding en/4.0.dict: ORVI_LINK_GRAMMAR_DATA when set, else Debian's.
    static std::filesystem::path dataDir();
    // Whether the dictionary's files are there; quick, reads nothing.
    static bool available();
    // The process's parser, read on the first call; nullptr without its dictionary.
    static const LinkParser *shared();

    ~LinkParser();
    LinkParser(const LinkParser &) = delete;
    LinkParser &operator=(const LinkParser &) = delete;

    // The words as one sentence (punctuation as words of its own).
    bool links(const std::vector<std::string> &words) const;
    // The words the best linkage with at most `maxNull` words left out leaves out; empty when
    // the sentence links or even that finds nothing.
    std::vector<std::size_t> unlinked(const std::vector<std::string> &words, int maxNull) const;

private:
    explicit LinkParser(void *dictionary) : m_dictionary(dictionary) {}
    void *m_dictionary;
};

// What the parser said about each sentence a checker has asked about; learners send the same
// text again after each fix, and only the sentences they changed are parsed again.
class ParseMemo {
public:
    // The parser is the process's one, read on first use.
    ParseMemo() = default;
    bool ready() { return parser() != nullptr; }
    bool links(const std::vector<std::string> &words);
    std::vector<std::size_t> unlinked(const std::vector<std::string> &words, int maxNull);

private:
    const LinkParser *parser() {
        std::call_once(m_once, [this] { m_parser = LinkParser::shared(); });
        return m_parser;
    }
    std::once_flag m_once;
    const LinkParser *m_parser = nullptr;
    std::mutex m_mutex;
    std::unordered_map<std::string, bool> m_links;
    std::unordered_map<std::string, std::vector<std::size_t>> m_unlinked;
};

} // namespace orvi::devserver
