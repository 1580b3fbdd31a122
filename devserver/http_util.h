#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace orvi::devserver {

using Json = nlohmann::ordered_json;

inline constexpr const char *kJsonType = "application/json; charset=utf-8";

// Thrown by handlers and validators; the route wrapper turns it into {"error": code}.
class HttpError : public std::runtime_error {
public:
    HttpError(int status, std::string code, std::optional<std::int64_t> retryAfter = std::nullopt)
        : std::runtime_error(code), m_status(status), m_code(std::move(code)), m_retryAfter(retryAfter) {}
    int status() const { return m_status; }
    const std::string &code() const { return m_code; }
    // Seconds, for a Retry-After header.
    std::optional<std::int64_t> retryAfter() const { return m_retryAfter; }

private:
    int m_status;
    std::string m_code;
    std::optional<std::int64_t> m_retryAfter;
};

void sendJson(httplib::Response &res, int status, const Json &body);
void sendError(httplib::Response &res, int status, std::string_view code);
// The default error body for a status the library produced itself (no route, oversized body).
std::string errorCodeForStatus(int status);

// The request body as a JSON object; anything else is a 400 bad_request.
Json parseObjectBody(const httplib::Request &req);

// Field readers: a wrong type, or text over `maxBytes`, is 400 bad_request.
std::string requireString(const Json &body, const char *key, size_t maxBytes);
std::optional<std::string> optString(const Json &body, const char *key, size_t maxBytes);
bool hasKey(const Json &body, const char *key);

// ?limit=N: absent gives `fallback`; not a number is 400; otherwise clamped to [1, max].
int limitParam(const httplib::Request &req, int fallback, int max);

std::string trim(std::string_view s);
// ASCII lower case; other bytes (UTF-8 sequences) pass unchanged.
std::string asciiLower(std::string_view s);
bool isValidUtf8(std::string_view s);
size_t utf8Length(std::string_view s);
std::string idText(std::int64_t id);

// A loopback address as text: 127.x.y.z or ::1.
bool isLoopbackAddress(const std::string &address);
// A Host header naming this machine: localhost, a 127.x.y.z address or [::1], with or
// without a port. Anything else may be a DNS name that a web page rebound to loopback.
bool isLoopbackHost(std::string_view host);
// The media type of a Content-Type value, lower case and without parameters.
std::string mediaType(std::string_view contentType);

// One byte range of a Range header, measured against a body of `size` bytes. A header that
// is malformed or asks for several ranges is ignored (the whole body is sent).
struct ByteRange {
    enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
    size_t first = 0, last = 0;
};
ByteRange parseByteRange(std::string_view header, size_t size);

// Text for a log line: control characters, backslashes and bytes that are not UTF-8 are
// written as \xNN, so a decoded path cannot start a line of its own.
std::string escapeForLog(std::string_view s);
std::optional<std::int64_t> parseId(std::string_view s);

} // namespace orvi::devserver
