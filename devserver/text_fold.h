#pragma once

#include <string>
#include <string_view>

namespace orvi::devserver {

// Unicode case folding in composed form (NFC), default-ignorable characters dropped: "École",
// "école" and "e" + combining acute + "cole" fold alike, and so do "STRASSE" and "straße".
// Text that is not UTF-8 folds ASCII letters only.
std::string foldCase(std::string_view text);

// The dedupe key of a saved word: folded, trimmed, inner white space collapsed to one space.
std::string termKey(std::string_view term);

} // namespace orvi::devserver
