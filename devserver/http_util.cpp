/*
 * Shared request and answer helpers for the server's HTTP handlers. A handler reads a JSON object
 * body through parseObjectBody, which caps bracket nesting before parsing, then pulls fields with
 * requireString or optString. Malformed input throws HttpError with a status and an error code,
 * and answers go out through sendJson or sendError. The rest are text and network checks that
 * handlers combine: trimming and ASCII lowering, UTF-8 validation and code-point counting,
 * positive id parsing, loopback tests for peer addresses and Host headers, single byte-range
 * parsing, and escaping text for logs.
 */
#include "http_util.h"

#include <arpa/inet.h>
#include <charconv>
#include <netinet/in.h>

namespace orvi::devserver {

namespace {

// nlohmann's parser copes with deep nesting, but destroying or walking a value a million
// brackets deep is not something to offer strangers. Strings are skipped so that brackets
// inside them do not count.
bool nestingWithin(std::string_view text, int maxDepth) {
    // A single pass with no stack: only opening brackets are checked against the limit. With a
    // limit of 32, 33 "[" in a row fail at the 33rd, while stray closers only lower the count.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash skips the next character, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}

const Json *field(const Json &body, const char *key) {
    auto it = body.find(key);
    // On an object, a missing key gives nullptr; parseObjectBody has already required the body to
    // be an object.
    return it == body.end() ? nullptr : &*it;
}

} // namespace

void sendJson(httplib::Response &res, int status, const Json &body) {
    res.status = status;
    // Moved, not copied: a large answer would otherwise be held twice.
    res.set_content(std::string(), kJsonType);
    // Compact output with non-ASCII left as UTF-8; invalid UTF-8 in a string is replaced with
    // U+FFFD instead of throwing.
    res.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void sendError(httplib::Response &res, int status, std::string_view code) {
    // The body is always a one-field object, {"error": code}.
    sendJson(res, status, Json{{"error", code}});
}

std::string errorCodeForStatus(int status) {
    switch (status) {
    case 401:
        return "unauthorized";
    case 404:
        return "not_found";
    case 405:
        return "method_not_allowed";
    case 413:
        return "payload_too_large";
    case 414:
        return "uri_too_long";
    case 408:
        return "request_timeout";
    case 416:
        return "range_not_satisfiable";
    case 507:
        return "storage_full";
    default:
        // Listed statuses get their own codes. Any other status of 500 or above becomes "internal"
        // and everything else "bad_request": 403 → "bad_request", 503 → "internal".
        return status >= 500 ? "internal" : "bad_request";
    }
}

Json parseObjectBody(const httplib::Request &req) {
    // The nesting check runs on the raw text first, so a deeply nested body is refused before any
    // value is built.
    if (!nestingWithin(req.body, 32)) throw HttpError(400, "bad_request");
    // With exceptions off, bad JSON yields a discarded value rather than throwing. An empty body
    // and any non-object top level, such as an array, are both refused.
    Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) throw HttpError(400, "bad_request");
    return body;
}

bool hasKey(const Json &body, const char *key) {
    // True even when the value is null, unlike optString, which treats null as absent.
    return body.contains(key);
}

std::string requireString(const Json &body, const char *key, size_t maxBytes) {
    const Json *v = field(body, key);
    if (!v || !v->is_string()) throw HttpError(400, "bad_request");
    const auto &s = v->get_ref<const std::string &>();
    // The limit is in bytes, not characters. A missing field, a non-string value and an over-long
    // one all give the same 400.
    if (s.size() > maxBytes) throw HttpError(400, "bad_request");
    return s;
}

std::optional<std::string> optString(const Json &body, const char *key, size_t maxBytes) {
    const Json *v = field(body, key);
    // An absent key and an explicit null both give nullopt; any other non-string value is an
    // error.
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) throw HttpError(400, "bad_request");
    const auto &s = v->get_ref<const std::string &>();
    if (s.size() > maxBytes) throw HttpError(400, "bad_request");
    return s;
}

int limitParam(const httplib::Request &req, int fallback, int max) {
    // The fallback is returned as it stands, without the clamp below.
    if (!req.has_param("limit")) return fallback;
    const std::string v = req.get_param_value("limit");
    long long n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The whole value must be a number: "10x", "" and a value past long long all give 400, while a
    // leading minus parses.
    if (ec != std::errc() || end != v.data() + v.size()) throw HttpError(400, "bad_request");
    // Out-of-range numbers are pulled in, not refused: "0" and "-5" give 1, and "500" with max 100
    // gives 100.
    return static_cast<int>(std::clamp<long long>(n, 1, max));
}

std::string trim(std::string_view s) {
    // Only the six ASCII whitespace bytes count; a string of spaces alone becomes empty.
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string asciiLower(std::string_view s) {
    // Bytes of 0x80 and above are left alone, so UTF-8 sequences pass through unchanged.
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isValidUtf8(std::string_view s) {
    // As the JSON writer checks it: no overlong forms, no surrogates, nothing past U+10FFFF, so
    // that text let through here can always be written into an answer.
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Continuation bytes, 0xc0, 0xc1 and 0xf5 to 0xff give 0 and fail as lead bytes: 0xc0 and
        // 0xc1 could only start overlong forms, and the others code points past U+10FFFF.
        const size_t n = c < 0x80                 ? 1
                         : c >= 0xc2 && c <= 0xdf ? 2
                         : c >= 0xe0 && c <= 0xef ? 3
                         : c >= 0xf0 && c <= 0xf4 ? 4
                                                  : 0;
        if (n == 0 || i + n > s.size()) return false;
        // Each continuation byte must have 10 as its top two bits.
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        if (n > 2) {
            const auto c1 = static_cast<unsigned char>(s[i + 1]);
            // The second byte fences off what the lead byte alone cannot: overlong three- and
            // four-byte forms after 0xe0 and 0xf0, surrogates U+D800 to U+DFFF after 0xed (ED A0
            // 80 is refused), and code points past U+10FFFF after 0xf4.
            if ((c == 0xe0 && c1 < 0xa0) || (c == 0xed && c1 > 0x9f) || (c == 0xf0 && c1 < 0x90) ||
                (c == 0xf4 && c1 > 0x8f))
                return false;
        }
        i += n;
    }
    return true;
}

size_t utf8Length(std::string_view s) {
    size_t n = 0;
    // Counts every byte that is not a continuation byte, which on valid UTF-8 is the number of
    // code points: "héllo" is 6 bytes and 5 characters.
    for (unsigned char c : s)
        if ((c >> 6) != 2) ++n;
    return n;
}

std::string idText(std::int64_t id) {
    return std::to_string(id);
}

std::optional<std::int64_t> parseId(std::string_view s) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Only a positive decimal with nothing around it is an id: "0", "-3", " 7" and values past
    // int64 all give nullopt.
    if (ec != std::errc() || end != s.data() + s.size() || v <= 0) return std::nullopt;
    return v;
}

bool isLoopbackAddress(const std::string &address) {
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

namespace {

bool allDigits(std::string_view s) {
    // An empty string is not all digits, so an empty port after a colon is refused.
    return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

bool isLoopbackHost(std::string_view hostHeader) {
    const std::string host = trim(hostHeader);
    std::string name;
    std::string_view port;
    // A bracketed IPv6 literal may be followed only by a colon and a digit port: "[::1]:8080"
    // passes, while "[::1]x" and "[::1]:" fail.
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos) return false;
        const std::string inside = host.substr(1, close - 1);
        const std::string_view rest = std::string_view(host).substr(close + 1);
        if (!rest.empty() && (rest.front() != ':' || !allDigits(rest.substr(1)))) return false;
        in6_addr v6{};
        return inet_pton(AF_INET6, inside.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
    }
    // Otherwise the first colon splits off the port, so an unbracketed IPv6 such as "::1" fails,
    // because ":1" is not all digits.
    const size_t colon = host.find(':');
    if (colon != std::string::npos && !allDigits(std::string_view(host).substr(colon + 1))) return false;
    name = asciiLower(host.substr(0, colon));
    if (!name.empty() && name.back() == '.') name.pop_back(); // the fully qualified form
    if (name == "localhost") return true;
    in_addr v4{};
    return inet_pton(AF_INET, name.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

std::string mediaType(std::string_view contentType) {
    // Drops parameters and case: "Application/JSON; charset=utf-8" gives "application/json", and
    // without a ';' the whole value is used.
    return asciiLower(trim(contentType.substr(0, contentType.find(';'))));
}

ByteRange parseByteRange(std::string_view header, size_t size) {
    const std::string h = trim(header);
    constexpr std::string_view unit = "bytes=";
    // The unit is matched without regard to case, and "bytes=" with nothing after it is refused; a
    // malformed header returns a default ByteRange.
    if (h.size() <= unit.size() || asciiLower(h.substr(0, unit.size())) != unit) return {};
    const std::string want = trim(std::string_view(h).substr(unit.size()));
    const size_t dash = want.find('-');
    // A list of several ranges, or a value without a dash, is treated like a malformed header.
    if (want.find(',') != std::string::npos || dash == std::string::npos) return {};
    const std::string_view from = std::string_view(want).substr(0, dash);
    const std::string_view to = std::string_view(want).substr(dash + 1);
    const auto number = [](std::string_view s) -> std::optional<std::uint64_t> {
        // At most 18 digits keeps the value under 10^18, below the uint64 limit, so the unchecked
        // from_chars cannot overflow.
        if (!allDigits(s) || s.size() > 18) return std::nullopt;
        std::uint64_t v = 0;
        std::from_chars(s.data(), s.data() + s.size(), v);
        return v;
    };
    if (from.empty()) {
        const auto n = number(to); // the last n bytes
        if (!n) return {};
        // A suffix range: "-500" on 1000 bytes gives 500 to 999, and "-2000" gives 0 to 999. "-0"
        // or an empty resource is unsatisfiable, which also keeps size - 1 from wrapping.
        if (*n == 0 || size == 0) return {ByteRange::Unsatisfiable};
        return {ByteRange::Part, size > *n ? size - static_cast<size_t>(*n) : 0, size - 1};
    }
    const auto first = number(from);
    // An open end stands for the largest value and is cut to the last byte: "100-" on 1000 bytes
    // gives 100 to 999, while "100-50" is malformed.
    const auto last = to.empty() ? std::optional<std::uint64_t>(UINT64_MAX) : number(to);
    if (!first || !last || *last < *first) return {};
    // A start at or past the end, including any start on an empty resource, is unsatisfiable
    // before size - 1 is computed.
    if (*first >= size) return {ByteRange::Unsatisfiable};
    return {ByteRange::Part, static_cast<size_t>(*first),
            static_cast<size_t>(std::min<std::uint64_t>(*last, size - 1))};
}

std::string escapeForLog(std::string_view s) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    const auto escape = [&](unsigned char c) {
        out += "\\x";
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    };
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            // Control bytes, DEL and the backslash become \xNN, so a newline becomes "\x0a".
            // Escaping the backslash keeps a literal "\x41" in the input apart from an escape.
            if (c < 0x20 || c == 0x7f || c == '\\')
                escape(c);
            else
                out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        // A whole UTF-8 sequence passes, except the C1 controls (U+0080 to U+009F), which
        // some terminals obey.
        const size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        const bool whole = n > 0 && c >= 0xc2 && i + n <= s.size() && isValidUtf8(s.substr(i, n));
        // A bad sequence escapes only its first byte and scanning resumes at the next, so a lone
        // 0xff becomes "\xff". s[i + 1] is read only once the whole sequence is known to be
        // present.
        if (!whole || (c == 0xc2 && static_cast<unsigned char>(s[i + 1]) < 0xa0)) {
            escape(c);
            ++i;
            continue;
        }
        out.append(s.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace orvi::devserver
