/*
 * Reads issue records from the checker's JSON answer and converts text between the UTF-8 that the
 * records hold and the UTF-16 that the editor counts in. positionOf and addClamped supply integer
 * reads and saturating sums, which placedIssues uses to shift each kept record by the trimmed
 * lead. textOf turns any key into display text. The two converters work independently of the rest
 * and put U+FFFD in place of malformed input rather than failing.
 */
#include "issue_record.h"

#include <limits>

namespace orvi::write {

std::optional<std::int64_t> positionOf(const Json &issue, const char *key) {
    if (!issue.is_object()) return std::nullopt;
    const auto it = issue.find(key);
    if (it == issue.end()) return std::nullopt;
    // Unsigned JSON integers are checked first because they can exceed the signed range: 2^63
    // comes back as INT64_MAX rather than wrapping to a negative value.
    if (it->is_number_unsigned()) {
        const auto u = it->get<std::uint64_t>();
        constexpr auto max = std::numeric_limits<std::int64_t>::max();
        return u > static_cast<std::uint64_t>(max) ? max : static_cast<std::int64_t>(u);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return std::nullopt;
}

std::int64_t addClamped(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // Overflow is only possible when both operands have the same sign, so the sign of b alone says
    // which end to hold at.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

std::optional<std::vector<Json>> placedIssues(const Json &answer, std::int64_t lead) {
    std::vector<Json> kept;
    if (!answer.is_object()) return std::nullopt;
    const auto list = answer.find("issues");
    // A missing or null list is a successful answer with no issues; only a list of the wrong shape
    // returns nullopt.
    if (list == answer.end() || list->is_null()) return kept;
    if (!list->is_array()) return std::nullopt;
    for (const Json &record : *list) {
        if (!record.is_object()) return std::nullopt;
        const auto s = positionOf(record, "start");
        const auto e = positionOf(record, "end");
        // A record without integer positions is dropped quietly, while a record that is not an
        // object rejects the whole answer. Example: a lead of 3 turns start 0 and end 4 into 3 and
        // 7.
        if (!s || !e) continue;
        Json placed = record;
        placed["start"] = addClamped(*s, lead);
        placed["end"] = addClamped(*e, lead);
        kept.push_back(std::move(placed));
    }
    return kept;
}

std::string textOf(const Json &issue, const char *key) {
    if (!issue.is_object()) return {};
    const auto it = issue.find(key);
    if (it == issue.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    // Values that are not strings come back as their JSON text, for example 5 as "5" and true as
    // "true".
    return it->dump();
}

std::u16string toUtf16(const std::string &utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto *p = reinterpret_cast<const unsigned char *>(utf8.data());
    const auto *end = p + utf8.size();
    while (p < end) {
        char32_t c = *p;
        // The lead byte gives the number of continuation bytes: 0xC3 has top bits 110, so extra is
        // 1. A stray continuation byte, or a lead byte of 0xF8 or above, gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // A sequence with too few bytes left in the input also becomes a replacement character.
        if (extra < 0 || end - p <= extra) {
            out.push_back(u'\uFFFD');
            ++p;
            continue;
        }
        // Masks off the length marker. For 0xC3 0xA9 this keeps 0x03, and the loop then builds
        // (0x03 << 6) | 0x29 = 0xE9.
        c = extra == 0 ? c : c & (0x3F >> extra);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            if ((p[k] & 0xC0) != 0x80) ok = false;
            c = (c << 6) | (p[k] & 0x3F);
        }
        const char32_t least[] = {0, 0x80, 0x800, 0x10000};
        // Rejects overlong forms (C0 80 decodes to 0, which is below 0x80), values beyond Unicode
        // and encoded surrogates. Only the lead byte is consumed, so each leftover continuation
        // byte becomes its own U+FFFD.
        if (!ok || c < least[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(u'\uFFFD');
            ++p;
            continue;
        }
        p += extra + 1;
        // Example: U+1F600 minus 0x10000 is 0xF600, which gives the pair 0xD83D and 0xDE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::string toUtf8(const std::u16string &utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t c = utf16[i];
        // Only a high surrogate directly followed by a low one combines. Any other surrogate unit
        // becomes U+FFFD, which is written as three bytes.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace orvi::write
