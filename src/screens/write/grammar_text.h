#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvi::write {

using Json = nlohmann::ordered_json;

// One fix applied to the editor text: the new text, the issues that still name their words, and
// where the caret goes (just after the correction).
struct FixResult {
    std::u16string text;
    std::vector<Json> issues;
    std::int64_t caret = 0;
};

// Writes the correction of issue `index` in place of its range. Nothing when the range does not
// fit the text (negative start, end past the text, end not after start).
std::optional<FixResult> applyFix(const std::u16string &text, const std::vector<Json> &issues,
                                  std::size_t index);

// Every correction, the one with the largest start first, so that each leaves the positions of
// the ones still to come where they were. Issues with the same start go in the order received.
// Overlapping issues are applied one after the other, each to the text the previous left.
std::u16string applyAllFixes(std::u16string text, const std::vector<Json> &issues);

// An issue as the editor marks it.
struct Mark {
    std::size_t index = 0; // in the issue list
    std::int64_t start = 0;
    std::int64_t end = 0;
    bool selected = false;
};

// The ranges drawn in the editor: those inside the text with end after start, by start; an issue
// that begins inside one drawn before it is not drawn.
std::vector<Mark> drawnMarks(const std::vector<Json> &issues, std::int64_t textLength, std::int64_t selected);

} // namespace orvi::write
