#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvi::write {

using Json = nlohmann::ordered_json;

// After the issue at `fixed`, covering [start, end), was replaced by wording `delta` code units
// longer (negative: shorter), the issues that still name the same words: those after the range
// move by `delta` (also one that begins exactly at `end`), those before it stay as they are (also
// one that ends exactly at `start`), and the fixed one and any that overlap its range go. Order
// is kept; the list given is not touched. Every record keeps all its keys.
std::vector<Json> remapIssuesAfterFix(const std::vector<Json> &issues, std::size_t fixed, std::int64_t start,
                                      std::int64_t end, std::int64_t delta);

} // namespace orvi::write
