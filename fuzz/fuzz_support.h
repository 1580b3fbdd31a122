#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace orvi::fuzz {

using Json = nlohmann::ordered_json;

// The input as JSON, or nothing when it is not JSON or is nested deeper than the client's decoding
// lets through (100 levels): the readers only ever see decoded answers.
inline std::optional<Json> parseJson(const std::uint8_t *data, std::size_t size) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = char(data[i]);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > 100) return std::nullopt;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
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
