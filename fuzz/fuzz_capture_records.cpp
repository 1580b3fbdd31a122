// Translate anywhere's readers: the translation of the clipboard's text, the text read from a
// screen region with its translation, and the answer to saving the word. Input: the clipboard's
// text, a newline, then one JSON value read as each of the three answers.
#include "fuzz_support.h"

#include "capture_json.h"

using namespace orvi;
using namespace orvi::capture;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto [head, rest] = fuzz::splitAtNewline(data, size);
    const QString clipboard = QString::fromUtf8(head.data(), qsizetype(head.size())).trimmed();
    const bool word = looksLikeWord(clipboard);
    // Only a single word can be saved.
    FUZZ_CHECK(!word || (!clipboard.isEmpty() && !clipboard.contains(u' ')));
    const auto value = fuzz::parseJson(reinterpret_cast<const std::uint8_t *>(rest.data()), rest.size());
    if (!value) return 0;

    const CaptureResult translated = translationResult(clipboard, word, *value);
    FUZZ_CHECK(translated.source == clipboard && translated.isWord == word && !translated.error);

    const CaptureResult read = ocrResult(*value);
    // The popup always has a line to show, and saves only a single word.
    FUZZ_CHECK(!read.translation.isEmpty());
    FUZZ_CHECK(read.source == read.source.trimmed());
    FUZZ_CHECK(!read.isWord || looksLikeWord(read.source));
    FUZZ_CHECK(!read.ipa && !read.error);

    const QString saved = savedStatus(*value);
    FUZZ_CHECK(saved.startsWith(u'✓'));
    return 0;
}
