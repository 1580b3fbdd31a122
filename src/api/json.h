#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace orvi {
// Ordered, so records keep the server's key order, and 5.0 stays a real number.
using Json = nlohmann::ordered_json;

// Records are a few levels deep; an answer nested past this is no answer of the service, and
// readers that walk it (dumping an id, handing a record to a view) would run out of stack.
inline constexpr int kMaxJsonNesting = 100;

// Whether the JSON text's arrays and objects stay within `limit` levels (brackets inside
// strings do not count). Checked before parsing, which itself recurses once per level.
bool nestingWithin(std::string_view text, int limit);
} // namespace orvi
