#pragma once

#include "json.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace orvi::fuzz {

using orvi::Json;

// The input as JSON, or nothing when it is not JSON or is nested deeper than the client's decoding
// lets through: the readers only ever see decoded answers.
inline std::optional<Json> parseJson(const std::uint8_t *data, std::size_t size) {
    if (!nestingWithin(std::string_view(reinterpret_cast<const char *>(data), size), kMaxJsonNesting))
        return std::nullopt;
    Json value = Json::parse(data, data + size, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

// A reader broke one of its promises: reported as a crash, with the promise.
[[noreturn]] inline void broken(const char *promise, const char *file, int line) {
    std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, promise);
    std::abort();
}

// Splits the input at its first newline: a small header (a selector, a status, a content type)
// and the rest.
struct Split {
    std::string_view head;
    std::string_view rest;
};
inline Split splitAtNewline(const std::uint8_t *data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char *>(data), size);
    const std::size_t nl = all.find('\n');
    if (nl == std::string_view::npos) return {all, {}};
    return {all.substr(0, nl), all.substr(nl + 1)};
}

} // namespace orvi::fuzz

#define FUZZ_CHECK(cond)                                                                                     \
    do {                                                                                                     \
        if (!(cond)) orvi::fuzz::broken(#cond, __FILE__, __LINE__);                                          \
    } while (false)
