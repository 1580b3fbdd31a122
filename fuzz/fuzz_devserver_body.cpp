// The development service's JSON body reader and its field readers, as every route uses them.
// Input: "{content type}\n{body bytes}".
#include "fuzz_support.h"

#include "http_util.h"

using namespace orvi::devserver;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // With no newline the whole input becomes the Content-Type and the body is empty, so the
    // reader also sees an empty body.
    const auto [head, rest] = orvi::fuzz::splitAtNewline(data, size);
    httplib::Request req;
    req.set_header("Content-Type", std::string(head));
    req.body.assign(rest.data(), rest.size());
    Json body;
    try {
        // The reader either returns a JSON object or throws an HttpError whose status is a client
        // error, never a 5xx.
        body = parseObjectBody(req);
    } catch (const HttpError &e) {
        FUZZ_CHECK(e.status() >= 400 && e.status() < 500);
        return 0;
    }
    FUZZ_CHECK(body.is_object());
    for (const char *key : {"text", "target", "transcript", "email", "password", "code", "term", "body"}) {
        try {
            // The limit of 64 is checked against the text's byte size; a missing, non-string or
            // oversized field may fail only with 400 or 413.
            const std::string text = requireString(body, key, 64);
            FUZZ_CHECK(text.size() <= 64 && isValidUtf8(text));
            trim(text);
            asciiLower(text);
            utf8Length(text);
        } catch (const HttpError &e) {
            FUZZ_CHECK(e.status() == 400 || e.status() == 413);
        }
        try {
            // The optional reader with a tighter limit may throw; only the absence of a crash is
            // checked here.
            optString(body, key, 16);
        } catch (const HttpError &) {
        }
        hasKey(body, key);
    }
    // These helpers take the raw header and body bytes directly, for example a byte range checked
    // against the body's length.
    escapeForLog(rest);
    mediaType(head);
    parseByteRange(head, rest.size());
    parseId(head);
    return 0;
}
