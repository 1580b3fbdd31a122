#pragma once

#include "http_util.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvi::devserver {

class App;

enum class ImageFormat { Png, Jpeg };

// The bytes of a "data:{type};base64,{data}" URL; none when it is not one or its Base64 is bad.
std::optional<std::vector<std::uint8_t>> decodeDataUrl(const std::string &url);

// The image format from the bytes themselves: clients label a picked PNG as JPEG.
std::optional<ImageFormat> sniffImageFormat(const std::vector<std::uint8_t> &bytes);

// Reads the text of a PNG or JPEG with Tesseract (English). Screenshots of interface text are
// small and anti-aliased, so the picture is made grey, light on dark turned dark on light, and
// scaled up before recognition. Lines are joined with single spaces. Throws HttpError 400
// "bad_image" for bytes that do not decode, 413 "image_too_large" above the pixel limit.
std::string recogniseText(const std::vector<std::uint8_t> &bytes);

// POST /v1/ocr: {"imageBase64": data URL, "translateTo": "vi"} gives {"text", "translation"},
// the translation made as /translate makes it (a word or a sentence).
class OcrRoute {
public:
    static constexpr size_t kMaxDataUrl = 8 * 1000 * 1000;
    static constexpr std::int64_t kMaxPixels = 40 * 1000 * 1000;
    static void install(App &app, httplib::Server &svr);
};

} // namespace orvi::devserver
