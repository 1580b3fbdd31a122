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
    HttpError(int status, std::string code)
        : std::runtime_error(code), m_status(status), m_code(std::move(code)) {}
    int status() const { return m_status; }
    const std::string &code() const { return m_code; }

private:
    int m_status;
    std::string m_code;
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
std::optional<std::int64_t> parseId(std::string_view s);

} // namespace orvi::devserver
