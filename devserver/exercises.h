#pragma once

#include "http_util.h"

#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvi::devserver {

std::string_view embeddedExercisesJson();

// One drill question as the client reads it.
struct Exercise {
    std::string id;
    std::string type;  // "mcq" or "order"
    std::string skill; // grammar, vocab, reading, listening, or order for ordering items
    std::string level; // A1 to C1
    std::string passage;
    std::string prompt;
    std::vector<std::string> options; // for ordering: the pieces of the sentence in order
    int answer = -1;                  // multiple choice: index into options
    std::string explanationVi;

    // The sentence of an ordering item, its pieces joined; empty for other items.
    std::string sentence() const;
    // A gap sentence and an ordering item made from one sentence ("The bridge ___ in 1990." and
    // "The bridge was built last year.") ask the same: their first two words, folded, stand for
    // it. Empty for other kinds.
    std::string sentenceStem() const;
    // The record, with the clip's address for a listening item.
    Json toJson(const std::string &audioUrl) const;
};

// The questions the drills draw from: our own data file, with vocabulary questions made from
// the glossary. Every item is checked when the bank is built; the first bad one stops it.
class ExerciseBank {
public:
    static inline const std::vector<std::string> kLevels{"A1", "A2", "B1", "B2", "C1"};
    static inline const std::vector<std::string> kSkills{"grammar", "vocab", "order", "reading", "listening"};

    // Throws std::runtime_error naming the item that is wrong.
    static ExerciseBank build(std::string_view json, std::string_view glossaryTsv);
    // The bank from the bundled files, built at the first call.
    static const ExerciseBank &embedded();

    // At most `limit` items of the level and kind ("" is any), in random order: no item, no
    // passage (so no clip) and no question twice, and no gap sentence beside an ordering item
    // of the same stem. Fewer when the bank has no more.
    std::vector<const Exercise *> draw(size_t limit, const std::string &level, const std::string &skill,
                                       std::mt19937_64 &random) const;
    const Exercise *find(const std::string &id) const;
    const std::vector<Exercise> &items() const { return m_items; }

private:
    std::vector<Exercise> m_items;
    std::unordered_map<std::string, size_t> m_byId;
};

// A listening passage in pieces the speech child accepts, each with the pause that follows it
// in milliseconds. Empty when the passage holds something that cannot be spoken.
struct SpokenPiece {
    std::string text;
    int pauseMs;
};
std::vector<SpokenPiece> spokenPieces(std::string_view passage);

// 16-bit mono WAV files, joined into one with the pauses between them. False when a file is
// not such a WAV or the rates differ.
bool joinWavs(const std::vector<std::string> &wavs, const std::vector<int> &pausesMs, std::string &out);

} // namespace orvi::devserver
