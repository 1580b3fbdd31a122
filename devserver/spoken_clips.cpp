#include "spoken_clips.h"

#include "exercises.h"
#include "gated_server.h"
#include "speech.h"

#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace orvi::devserver {

std::string readFile(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

bool makeSpokenClip(const std::filesystem::path &exe, const std::string &text,
                    const std::filesystem::path &file) {
    static std::mutex making;
    std::lock_guard lock(making);
    if (std::filesystem::exists(file)) return true;
    std::vector<std::string> wavs;
    std::vector<int> pauses;
    int n = 0;
    for (const SpokenPiece &piece : spokenPieces(text)) {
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

} // namespace orvi::devserver
