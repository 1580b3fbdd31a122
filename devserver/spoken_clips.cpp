/*
 * Builds spoken WAV clips on disk, keeps their directory within a size limit, and serves clips
 * with byte ranges. makeSpokenClip splits text with spokenPieces and has synthesizeInChild speak
 * each piece. It joins the results with joinWavs and publishes the clip by renaming a temporary
 * file, so the final name never holds a half-written clip. sendClip answers from a clip already
 * held in memory.
 */
#include "spoken_clips.h"

#include "exercises.h"
#include "gated_server.h"
#include "speech.h"

#include <algorithm>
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

void trimClipCache(const std::filesystem::path &dir, std::uint64_t maxBytes) {
    struct Clip {
        std::filesystem::file_time_type used;
        std::uint64_t bytes;
        std::filesystem::path path;
    };
    std::vector<Clip> clips;
    std::uint64_t total = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(dir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".wav") continue;
        const std::uint64_t bytes = it->file_size(ec);
        if (ec) continue;
        clips.push_back({it->last_write_time(ec), bytes, it->path()});
        total += bytes;
    }
    if (total <= maxBytes) return;
    // Sorted by oldest modification time first, so the clips unused the longest are removed first.
    std::sort(clips.begin(), clips.end(), [](const Clip &a, const Clip &b) { return a.used < b.used; });
    // Trimming down to three quarters leaves room before the next trim: a 100 MB limit trims down
    // to 75 MB.
    const std::uint64_t target = maxBytes / 4 * 3;
    for (const Clip &c : clips) {
        if (total <= target) break;
        // A reader that opened it already keeps reading it.
        if (std::filesystem::remove(c.path, ec)) total -= c.bytes;
    }
}

bool makeSpokenClip(const std::filesystem::path &exe, const std::string &text,
                    const std::filesystem::path &file) {
    // One mutex covers all clips. A second request for the same file waits here, then finds the
    // file existing and returns without speaking it again.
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
        // pauses stays index-aligned with wavs, with one entry per spoken piece.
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
        // Both ends of the range are inclusive: a range of 0-99 sends 100 bytes with Content-Range
        // "bytes 0-99/<size>".
        res.set_content(clip.substr(range.first, range.last - range.first + 1), "audio/wav");
        return;
    }
    res.status = 200;
    res.set_content(clip, "audio/wav");
}

} // namespace orvi::devserver
