#pragma once

#include "capture_result.h"
#include "json.h"

#include <QString>
#include <optional>

// Reading the service's answers to translate anywhere: a translation of the clipboard's text, the
// text read from a screen region with its translation, and the answer to saving the word.
namespace orvi::capture {

// A field of an answer as text: strings as they are, other values as JSON, none when missing.
std::optional<QString> fieldText(const Json &answer, const char *key);
// The word rule: one token of at most 40 characters once surrounding white space is gone.
bool looksLikeWord(const QString &text);
// The clipboard's text with its translation and, for a word, its IPA.
CaptureResult translationResult(const QString &text, bool word, const Json &answer);
// The text read from the screen and its translation, "(không nhận diện được văn bản)" without one.
CaptureResult ocrResult(const Json &answer);
// The saved word's status: "✓ Đã có trong sổ từ" when it was there already (`deduped` is true),
// else "✓ Đã lưu — sẽ nhắc ôn lại!".
QString savedStatus(const Json &answer);

} // namespace orvi::capture
