// The development service's writing checker on any text the route lets through. Input: the text.
#include "fuzz_support.h"

#include "glossary.h"
#include "grammar.h"
#include "http_util.h"
#include "wordnet.h"

using namespace orvi::devserver;

namespace {

const GrammarChecker &checker() {
    static const auto wordnet = WordNet::open("/usr/share/wordnet");
    static const auto base = GrammarChecker::defaultDictionary().string();
    static const GrammarChecker c(base + ".aff", base + ".dic", &Glossary::embedded(), wordnet.get());
    return c;
}

// The text's length as the client's editor counts it.
std::size_t utf16Length(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++n;
        if ((c & 0xF8) == 0xF0) ++n; // four bytes: a surrogate pair
    }
    return n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    checker();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    // What the route accepts: JSON text (valid UTF-8) within the checker's limit.
    if (!isValidUtf8(text) || utf8Length(text) > GrammarChecker::kMaxChars) return 0;
    const auto issues = checker().check(text);
    const std::size_t length = utf16Length(text);
    std::size_t cursor = 0;
    for (const GrammarIssue &issue : issues) {
        FUZZ_CHECK(issue.start >= cursor);
        FUZZ_CHECK(issue.start < issue.end);
        FUZZ_CHECK(issue.end <= length);
        FUZZ_CHECK(!issue.type.empty());
        cursor = issue.end;
    }
    // The answer must be writable as JSON: every text in it valid UTF-8.
    grammarAnswer(issues).dump();
    return 0;
}
