#pragma once

#include "http_util.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace orvi::devserver {

// A text spoken piece by piece (the speech child takes short plain text) and joined into one
// WAV clip at `file`, made once and kept. One clip is made at a time. False when speech fails.
bool makeSpokenClip(const std::filesystem::path &exe, const std::string &text,
                    const std::filesystem::path &file);

// Keeps the clips in `dir` within `maxBytes`, taking away those used longest ago (by their
// modification time, which serving a clip renews) until they fill three quarters of it.
void trimClipCache(const std::filesystem::path &dir, std::uint64_t maxBytes);

// The whole file's bytes (empty when it cannot be read).
std::string readFile(const std::filesystem::path &file);

// A WAV clip as the answer, honouring one byte range (206, or 416 for a range past its end).
void sendClip(const httplib::Request &req, httplib::Response &res, const std::string &clip);

} // namespace orvi::devserver
