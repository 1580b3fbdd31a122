/*
 * Folds text for case-insensitive comparison with utf8proc, and builds dedupe keys from the folded
 * text.
 */
#include "text_fold.h"

#include <cstdlib>
#include <utf8proc.h>

namespace orvi::devserver {

std::string foldCase(std::string_view text) {
    utf8proc_uint8_t *out = nullptr;
    const auto n = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t *>(text.data()),
                                static_cast<utf8proc_ssize_t>(text.size()), &out,
                                static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE |
                                                               UTF8PROC_CASEFOLD | UTF8PROC_IGNORE));
    // utf8proc_map returns a negative error code, for example on malformed UTF-8, and out is then
    // not used.
    if (n < 0) {
        std::string ascii(text);
        for (char &c : ascii)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return ascii;
    }
    std::string folded(reinterpret_cast<const char *>(out), static_cast<size_t>(n));
    // The buffer is allocated by utf8proc and is released with free.
    std::free(out);
    return folded;
}

std::string termKey(std::string_view term) {
    std::string out;
    bool space = false;
    // A space is recorded only after some output exists and is written only before a later
    // character, so "  Ice \t Cream " gives "ice cream".
    for (char c : foldCase(term)) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            space = !out.empty();
            continue;
        }
        if (space) out.push_back(' ');
        space = false;
        out.push_back(c);
    }
    return out;
}

} // namespace orvi::devserver
