#pragma once

#include <QString>
#include <optional>

namespace orvi {

// What the capture popup shows: one translate-anywhere result, never changed once made.
struct CaptureResult {
    QString source;               // the clipboard text or the OCR text
    QString translation;          // the Vietnamese translation
    std::optional<QString> ipa;   // clipboard words only
    bool isWord = false;          // only a single word can be saved
    QString kind;                 // "screen" or "clipboard"
    std::optional<QString> error; // replaces the result when set

    friend bool operator==(const CaptureResult &, const CaptureResult &) = default;
};

} // namespace orvi
