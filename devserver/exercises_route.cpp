#include "app.h"
#include "exercises.h"
#include "gated_server.h"

#include <fstream>
#include <mutex>
#include <sstream>

namespace orvi::devserver {

namespace {

std::string readFile(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The passage spoken piece by piece (the speech child takes short plain text) and joined into
// one clip, made once and kept. One passage is made at a time.
bool makePassageClip(const std::filesystem::path &exe, const std::string &passage,
                     const std::filesystem::path &file) {
    static std::mutex making;
    std::lock_guard lock(making);
    if (std::filesystem::exists(file)) return true;
    std::vector<std::string> wavs;
    std::vector<int> pauses;
    int n = 0;
    for (const SpokenPiece &piece : spokenPieces(passage)) {
        const auto part = file.string() + ".piece" + std::to_string(n++);
        const bool ok = synthesizeInChild(exe, piece.text, part);
        if (ok) wavs.push_back(readFile(part));
        std::error_code ec;
        std::filesystem::remove(part, ec);
        if (!ok) return false;
        pauses.push_back(piece.pauseMs);
    }
    std::string clip;
    if (wavs.empty() || !joinWavs(wavs, pauses, clip)) return false;
    const auto tmp = file.string() + ".part";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << clip;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    std::filesystem::rename(tmp, file, ec);
    return !ec;
}

void sendClip(const httplib::Request &req, httplib::Response &res, const std::string &clip) {
    res.set_header("Cache-Control", "private, max-age=86400");
    res.set_header("Accept-Ranges", "bytes");
    const ByteRange range =
        parseByteRange(connection::rangeHeader().value_or(req.get_header_value("Range")), clip.size());
    if (range.kind == ByteRange::Unsatisfiable) {
        res.set_header("Content-Range", "bytes */" + std::to_string(clip.size()));
        throw HttpError(416, "range_not_satisfiable");
    }
    if (range.kind == ByteRange::Part) {
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                            std::to_string(range.last) + "/" + std::to_string(clip.size()));
        res.set_content(clip.substr(range.first, range.last - range.first + 1), "audio/wav");
        return;
    }
    res.status = 200;
    res.set_content(clip, "audio/wav");
}

} // namespace

void App::installExercises(httplib::Server &svr) {
    // Built here, at start-up: a bad item in the bank stops the service before it listens.
    const ExerciseBank &bank = ExerciseBank::embedded();

    svr.Get("/v1/content/exercises",
            authed([this, &bank](const httplib::Request &req, httplib::Response &res, std::int64_t) {
                const int limit = limitParam(req, 10, 50);
                const std::string level = trim(req.get_param_value("level"));
                const std::string skill = trim(req.get_param_value("skill"));
                thread_local std::mt19937_64 random{std::random_device{}()};
                Json items = Json::array();
                for (const Exercise *e : bank.draw(static_cast<size_t>(limit), level, skill, random)) {
                    // The media player sends no token: the link carries its own permission.
                    const std::string audio = e->skill == "listening"
                                                  ? m_baseUrl + "/audio/passage/" + e->id +
                                                        ".wav?sig=" + m_key.sign("audio:passage:" + e->id)
                                                  : std::string();
                    items.push_back(e->toJson(audio));
                }
                sendJson(res, 200, Json{{"items", std::move(items)}});
            }));

    svr.Get(R"(/v1/audio/passage/([a-z0-9-]+)\.wav)",
            open([this, &bank](const httplib::Request &req, httplib::Response &res) {
                const std::string id = req.matches[1].str();
                if (!m_key.verify("audio:passage:" + id, req.get_param_value("sig")))
                    throw HttpError(401, "unauthorized");
                const Exercise *e = bank.find(id);
                if (!e || e->skill != "listening") throw HttpError(404, "not_found");
                const auto dir = m_cfg.dataDir / "audio" / "passage";
                std::error_code ec;
                std::filesystem::create_directories(dir, ec);
                const auto file = dir / (toHex(tokenDigest(e->passage)).substr(0, 32) + ".wav");
                if (!makePassageClip(m_cfg.executable, e->passage, file))
                    throw HttpError(503, "audio_unavailable");
                sendClip(req, res, readFile(file));
            }));
}

} // namespace orvi::devserver
