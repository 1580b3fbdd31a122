#pragma once

#include "http_util.h"

#include <filesystem>
#include <string>

namespace orvi::devserver {

// A text spoken piece by piece (the speech child takes short plain text) and joined into one
// WAV clip at `file`, made once and kept. One clip is made at a time. False when speech fails.
bool makeSpokenClip(const std::filesystem::path &exe, const std::string &text,
                    const std::filesystem::path &file);

// The whole file's bytes (empty when it cannot be read).
std::string readFile(const std::filesystem::path &file);

// A WAV clip as the answer, honouring one byte range (206, or 416 for a range past its end).
void sendClip(const httplib::Request &req, httplib::Response &res, const std::string &clip);

} // namespace orvi::devserver
