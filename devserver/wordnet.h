#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvi::devserver {

// A read-only file mapped into memory; WordNet's index and data files are read in place.
class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;
    bool open(const std::filesystem::path &path);
    std::string_view view() const { return {m_data, m_size}; }

private:
    const char *m_data = nullptr;
    size_t m_size = 0;
};

// Princeton WordNet 3.0 read straight from its database files (index.*, data.*, *.exc).
class WordNet {
public:
    enum Pos { Noun, Verb, Adj, Adv, PosCount };

    struct Synset {
        Pos pos;
        std::vector<std::string> words; // lemmas with spaces, in synset order
        std::string definition;
        std::vector<std::string> examples;
    };

    // nullptr when the folder lacks the database files.
    static std::unique_ptr<WordNet> open(const std::filesystem::path &dir);

    // Synsets of a base form (already lower case, spaces allowed), most frequent sense first.
    std::vector<Synset> synsets(std::string_view lemma, Pos pos) const;
    bool hasLemma(std::string_view lemma, Pos pos) const;
    // Base forms of an inflected word for one part of speech ("went" → "go", "boxes" → "box"),
    // including the word itself when it is one; WordNet's own morphology rules.
    std::vector<std::string> baseForms(std::string_view word, Pos pos) const;

private:
    std::string_view indexLine(std::string_view key, Pos pos) const;
    bool parseSynset(size_t offset, Pos pos, Synset &out) const;

    MappedFile m_index[PosCount];
    MappedFile m_data[PosCount];
    size_t m_indexStart[PosCount] = {};
    std::unordered_map<std::string, std::vector<std::string>> m_exceptions[PosCount];
};

} // namespace orvi::devserver
