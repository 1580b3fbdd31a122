#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvi::write {

using Json = nlohmann::ordered_json;

// A position key of an issue record when it holds an integer (5.0 and "5" do not count).
// Integers beyond the 64-bit range are held at its end: no text is that long.
std::optional<std::int64_t> positionOf(const Json &issue, const char *key);

// a + b, held inside the 64-bit range.
std::int64_t addClamped(std::int64_t a, std::int64_t b);

// A key of a record as text: a string as it is, nothing for a missing key or null, any other
// value as JSON.
std::string textOf(const Json &issue, const char *key);

// The checker's answer's issues as the editor keeps them: the records whose start and end are
// integers, moved by `lead` (the blank the text sent was trimmed of). Nothing when `issues` is
// there but not a list, or holds something that is not an object.
std::optional<std::vector<Json>> placedIssues(const Json &answer, std::int64_t lead);

// UTF-8 (as the records hold it) to UTF-16 (as the editor counts) and back; bytes that are not
// UTF-8 become U+FFFD.
std::u16string toUtf16(const std::string &utf8);
std::string toUtf8(const std::u16string &utf16);

} // namespace orvi::write
