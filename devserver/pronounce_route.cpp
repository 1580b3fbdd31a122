// POST /pronounce: the scorer behind the service's checks of its body.
#include "app.h"
#include "pronounce.h"

namespace orvi::devserver {

void PronounceRoute::install(App &app, httplib::Server &svr) {
    svr.Post("/v1/pronounce",
             app.authed([&app](const httplib::Request &req, httplib::Response &res, std::int64_t) {
                 const Json body = parseObjectBody(req);
                 // Any length the request may have; the limit is in characters.
                 const std::string target = requireString(body, "target", 1 << 20);
                 const std::string transcript = optString(body, "transcript", 1 << 20).value_or("");
                 if (utf8Length(target) > kMaxChars || utf8Length(transcript) > kMaxChars)
                     throw HttpError(413, "text_too_long");
                 if (trim(target).empty()) throw HttpError(400, "bad_request");
                 const PronounceScore s = scorePronunciation(app.m_phonemizer.get(), target, transcript);
                 sendJson(res, 200, Json{{"score", s.score}, {"feedback", s.feedback}});
             }));
}

} // namespace orvi::devserver
