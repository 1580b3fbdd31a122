#include "http_util.h"

#include <charconv>

namespace orvi::devserver {

namespace {

// nlohmann's parser copes with deep nesting, but destroying or walking a value a million
// brackets deep is not something to offer strangers. Strings are skipped so that brackets
// inside them do not count.
bool nestingWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            if (++depth > maxDepth) return false;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return true;
}

const Json *field(const Json &body, const char *key) {
    auto it = body.find(key);
    return it == body.end() ? nullptr : &*it;
}

} // namespace

void sendJson(httplib::Response &res, int status, const Json &body) {
    res.status = status;
    res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), kJsonType);
}

void sendError(httplib::Response &res, int status, std::string_view code) {
    sendJson(res, status, Json{{"error", code}});
}

std::string errorCodeForStatus(int status) {
    switch (status) {
    case 401:
        return "unauthorized";
    case 404:
        return "not_found";
    case 405:
        return "method_not_allowed";
    case 413:
        return "payload_too_large";
    case 414:
        return "uri_too_long";
    case 416:
        return "range_not_satisfiable";
    default:
        return status >= 500 ? "internal" : "bad_request";
    }
}

Json parseObjectBody(const httplib::Request &req) {
    if (!nestingWithin(req.body, 32)) throw HttpError(400, "bad_request");
    Json body = Json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) throw HttpError(400, "bad_request");
    return body;
}

bool hasKey(const Json &body, const char *key) {
    return body.contains(key);
}

std::string requireString(const Json &body, const char *key, size_t maxBytes) {
    const Json *v = field(body, key);
    if (!v || !v->is_string()) throw HttpError(400, "bad_request");
    const auto &s = v->get_ref<const std::string &>();
    if (s.size() > maxBytes) throw HttpError(400, "bad_request");
    return s;
}

std::optional<std::string> optString(const Json &body, const char *key, size_t maxBytes) {
    const Json *v = field(body, key);
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_string()) throw HttpError(400, "bad_request");
    const auto &s = v->get_ref<const std::string &>();
    if (s.size() > maxBytes) throw HttpError(400, "bad_request");
    return s;
}

int limitParam(const httplib::Request &req, int fallback, int max) {
    if (!req.has_param("limit")) return fallback;
    const std::string v = req.get_param_value("limit");
    long long n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (ec != std::errc() || end != v.data() + v.size()) throw HttpError(400, "bad_request");
    return static_cast<int>(std::clamp<long long>(n, 1, max));
}

std::string trim(std::string_view s) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b]))
        ++b;
    while (e > b && isSpace(s[e - 1]))
        --e;
    return std::string(s.substr(b, e - b));
}

std::string asciiLower(std::string_view s) {
    std::string out(s);
    for (char &c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n;
    }
    return true;
}

size_t utf8Length(std::string_view s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c >> 6) != 2) ++n;
    return n;
}

std::string idText(std::int64_t id) {
    return std::to_string(id);
}

std::optional<std::int64_t> parseId(std::string_view s) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v <= 0) return std::nullopt;
    return v;
}

} // namespace orvi::devserver
