/*
 * Serves exercises drawn from the bank built at start-up, plus the spoken audio of listening
 * passages. The list route draws up to the requested count and gives each listening item a signed
 * audio link. The audio route checks that signature instead of a token, looks the id up in the
 * same bank, and sends a clip file named from a digest of the passage.
 */
#include "app.h"
#include "exercises.h"
#include "gated_server.h"
#include "spoken_clips.h"

#include <fstream>
#include <mutex>
#include <sstream>

namespace orvi::devserver {

void App::installExercises(httplib::Server &svr) {
    // Built here, at start-up: a bad item in the bank stops the service before it listens.
    const ExerciseBank &bank = ExerciseBank::embedded();

    svr.Get("/v1/content/exercises",
            authed([this, &bank](const httplib::Request &req, httplib::Response &res, std::int64_t) {
                const int limit = limitParam(req, 10, 50);
                const std::string level = trim(req.get_param_value("level"));
                const std::string skill = trim(req.get_param_value("skill"));
                // Each worker thread seeds its own generator once, so concurrent draws share no
                // state.
                thread_local std::mt19937_64 random{std::random_device{}()};
                Json items = Json::array();
                const auto drawn = bank.draw(static_cast<size_t>(limit), level, skill, random);
                for (const Exercise *e : drawn) {
                    // The media player sends no token: the link carries its own permission.
                    const std::string audio = e->skill == "listening"
                                                  ? m_baseUrl + "/audio/passage/" + e->id +
                                                        ".wav?sig=" + m_key.sign("audio:passage:" + e->id)
                                                  : std::string();
                    items.push_back(e->toJson(audio));
                }
                // A kind the bank cannot fill says so, rather than asking a question twice.
                sendJson(res, 200,
                         Json{{"items", std::move(items)}, {"requested", limit}, {"found", drawn.size()}});
            }));

    svr.Get(R"(/v1/audio/passage/([a-z0-9-]+)\.wav)",
            open([this, &bank](const httplib::Request &req, httplib::Response &res) {
                const std::string id = req.matches[1].str();
                // The signature is checked before the bank lookup, so an unsigned request cannot
                // learn which ids exist.
                if (!m_key.verify("audio:passage:" + id, req.get_param_value("sig")))
                    throw HttpError(401, "unauthorized");
                const Exercise *e = bank.find(id);
                if (!e || e->skill != "listening") throw HttpError(404, "not_found");
                const auto dir = m_cfg.dataDir / "audio" / "passage";
                std::error_code ec;
                std::filesystem::create_directories(dir, ec);
                // The clip is named from the first 32 hex characters of the passage digest, so
                // identical passages share one file and an edited passage gets a new one.
                const auto file = dir / (toHex(tokenDigest(e->passage)).substr(0, 32) + ".wav");
                // Clip creation failing gives 503.
                if (!makeSpokenClip(m_cfg.executable, e->passage, file))
                    throw HttpError(503, "audio_unavailable");
                sendClip(req, res, readFile(file));
            }));
}

} // namespace orvi::devserver
