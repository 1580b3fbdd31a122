/*
 * Turns a Base64 data URL posted to /v1/ocr into image bytes, accepts them only when their leading
 * bytes mark a PNG or JPEG, and reads the picture's size from its header before decoding it. The
 * decoded picture is made grey and enlarged, then read by Tesseract; the text is translated as a
 * single word or as a sentence. Recognition engines come from one process-wide pool that creates
 * them as needed up to a fixed count and lends each to one request at a time through a lease that
 * hands it back when destroyed. A picture with no dark pixels skips recognition and gives empty
 * text and translation.
 */
#include "ocr.h"

#include "app.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace orvi::devserver {

namespace {

// Maps one character of the standard alphabet to its 6-bit value, 0 to 63; -1 marks any other
// byte, including '=', which the caller handles itself.
int base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Standard Base64 with its padding; anything else in the text makes it invalid.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        int v[4];
        int padding = 0;
        for (int k = 0; k < 4; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                v[k] = 0;
                ++padding;
                continue;
            }
            // A real character after '=' within the group, as in "QQ=A", is refused.
            if (padding) return std::nullopt; // data after '='
            v[k] = base64Value(c);
            if (v[k] < 0) return std::nullopt;
        }
        const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(std::uint8_t(n >> 16));
        if (padding < 2) out.push_back(std::uint8_t(n >> 8));
        if (padding < 1) out.push_back(std::uint8_t(n));
    }
    return out;
}

// pixDestroy takes the pointer's address and clears only this local copy, so the unique_ptr needs
// nothing more.
struct PixDeleter {
    void operator()(PIX *p) const { pixDestroy(&p); }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

// Tesseract engines are not thread-safe and take a moment to load: a few are kept, about one per
// core, each used by one request at a time.
class EnginePool {
public:
    // Created on first use; the size is the core count clamped to 1 through 4, and a count of 0
    // from hardware_concurrency gives 1.
    static EnginePool &instance() {
        static EnginePool pool(std::clamp<int>(int(std::thread::hardware_concurrency()), 1, 4));
        return pool;
    }

    // Holds one engine for the lifetime of a request; its destructor returns the engine to the
    // pool, also when recognition throws.
    class Lease {
    public:
        Lease(EnginePool &pool, std::unique_ptr<tesseract::TessBaseAPI> engine)
            : m_pool(pool), m_engine(std::move(engine)) {}
        ~Lease() { m_pool.giveBack(std::move(m_engine)); }
        tesseract::TessBaseAPI &operator*() { return *m_engine; }

    private:
        EnginePool &m_pool;
        std::unique_ptr<tesseract::TessBaseAPI> m_engine;
    };

    // Waits until an engine is idle or fewer than m_size exist. m_made is raised before the lock
    // is released, so takers running Init at the same time cannot create more than m_size. If Init
    // fails, the count is lowered again and one waiter is woken so that it can try, then the
    // request gets 503.
    Lease take() {
        std::unique_lock lock(m_mutex);
        m_freed.wait(lock, [&] { return !m_idle.empty() || m_made < m_size; });
        if (!m_idle.empty()) {
            auto engine = std::move(m_idle.back());
            m_idle.pop_back();
            return Lease(*this, std::move(engine));
        }
        ++m_made;
        lock.unlock();
        auto engine = std::make_unique<tesseract::TessBaseAPI>();
        if (engine->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
            std::lock_guard relock(m_mutex);
            --m_made;
            m_freed.notify_one();
            throw HttpError(503, "ocr_unavailable");
        }
        // Tesseract's diagnostic messages go to /dev/null instead of the server's output.
        engine->SetVariable("debug_file", "/dev/null");
        return Lease(*this, std::move(engine));
    }

private:
    explicit EnginePool(int size) : m_size(size) {}
    // Every engine that was created ends up back here when its lease ends, and each return wakes
    // one waiting taker.
    void giveBack(std::unique_ptr<tesseract::TessBaseAPI> engine) {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(std::move(engine));
        m_freed.notify_one();
    }

    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::vector<std::unique_ptr<tesseract::TessBaseAPI>> m_idle;
    // The most engines ever created at once; m_made counts those that exist, whether leased or
    // idle.
    int m_size;
    int m_made = 0;
};

// Grey, dark text on a light ground, scaled so that interface text (11 to 16 pixels high) is
// the size the recogniser was trained on, with a margin around it.
PixPtr prepare(PIX *decoded) {
    PixPtr grey(pixConvertTo8(decoded, 0));
    if (!grey) throw HttpError(400, "bad_image");
    l_float32 mean = 255;
    pixGetAverageMasked(grey.get(), nullptr, 0, 0, 1, L_MEAN_ABSVAL, &mean);
    if (mean < 128) pixInvert(grey.get(), grey.get());
    const int longest = std::max(pixGetWidth(grey.get()), pixGetHeight(grey.get()));
    const float scale = longest <= 1000 ? 3.0f : longest <= 2000 ? 2.0f : 1.0f;
    PixPtr scaled(scale > 1 ? pixScaleGrayLI(grey.get(), scale, scale) : pixClone(grey.get()));
    if (!scaled) throw HttpError(400, "bad_image");
    PixPtr framed(pixAddBorder(scaled.get(), 20, 255));
    return framed ? std::move(framed) : std::move(scaled);
}

// Tesseract's lines and words with single spaces between them.
std::string joinLines(const char *text) {
    std::string out;
    bool space = false;
    for (const char *p = text; p && *p; ++p) {
        const char c = *p;
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// The 40-character bound counts UTF-8 characters, not bytes.
bool isOneWord(const std::string &text) {
    return !text.empty() && text.find(' ') == std::string::npos && utf8Length(text) <= 40;
}

} // namespace

// Only the "data:" prefix and the first ";base64," marker are checked; the media type between them
// is ignored, since the bytes are identified later by their signature.
std::optional<std::vector<std::uint8_t>> decodeDataUrl(const std::string &url) {
    constexpr std::string_view scheme = "data:";
    constexpr std::string_view marker = ";base64,";
    if (url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    const size_t at = url.find(marker);
    if (at == std::string::npos) return std::nullopt;
    return decodeBase64(std::string_view(url).substr(at + marker.size()));
}

// PNG needs its full 8-byte signature; JPEG needs its first three bytes to be FF D8 FF.
std::optional<ImageFormat> sniffImageFormat(const std::vector<std::uint8_t> &b) {
    static const std::uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() >= sizeof png && std::equal(std::begin(png), std::end(png), b.begin()))
        return ImageFormat::Png;
    if (b.size() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff) return ImageFormat::Jpeg;
    return std::nullopt;
}

// The static initialiser runs once per process, so Leptonica stays silent for every later call.
std::string recogniseText(const std::vector<std::uint8_t> &bytes) {
    // Leptonica reports undecodable bytes on stderr; the answer says it already.
    static const bool quiet = (setMsgSeverity(L_SEVERITY_NONE), true);
    (void)quiet;
    if (!sniffImageFormat(bytes)) throw HttpError(400, "bad_image");
    // The size first, from the header: a small file can hold a picture too big to decode.
    l_int32 w = 0, h = 0, bps = 0, spp = 0, format = 0;
    // Only the header is read here, so the size is known without decoding the pixels; a zero or
    // negative dimension counts as a bad image.
    if (pixReadHeaderMem(bytes.data(), bytes.size(), &format, &w, &h, &bps, &spp, nullptr) != 0 || w <= 0 ||
        h <= 0)
        throw HttpError(400, "bad_image");
    // The product is taken in 64 bits: 50,000 × 50,000 is 2.5 billion, which would overflow an int
    // and could pass the check.
    if (std::int64_t(w) * h > OcrRoute::kMaxPixels) throw HttpError(413, "image_too_large");
    PixPtr decoded(pixReadMem(bytes.data(), bytes.size()));
    if (!decoded) throw HttpError(400, "bad_image");
    PixPtr page = prepare(decoded.get());
    // A picture with nothing dark on it has no text; the recogniser would still make some up.
    PixPtr ink(pixThresholdToBinary(page.get(), 128));
    l_int32 inked = 0;
    if (!ink || pixCountPixels(ink.get(), &inked, nullptr) != 0 || inked == 0) return {};

    // The engine is taken only after all image work is done, so the pool is held just for
    // recognition; the lease returns it when this function exits.
    auto lease = EnginePool::instance().take();
    tesseract::TessBaseAPI &engine = *lease;
    engine.SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    engine.SetImage(page.get());
    engine.SetSourceResolution(300);
    // GetUTF8Text returns an array allocated with new[], which unique_ptr<char[]> releases.
    std::unique_ptr<char[]> text(engine.GetUTF8Text());
    // Clear drops the page from the engine before the lease returns it to the pool, so the next
    // request starts without it.
    engine.Clear();
    return joinLines(text.get());
}

// Registered through app.authed, which passes the caller's id; this route does not use it.
void OcrRoute::install(App &app, httplib::Server &svr) {
    svr.Post("/v1/ocr", app.authed([&app](const httplib::Request &req, httplib::Response &res, std::int64_t) {
        const Json body = parseObjectBody(req);
        const auto field = body.find("imageBase64");
        if (field == body.end() || !field->is_string()) throw HttpError(400, "bad_request");
        const std::string &url = field->get_ref<const std::string &>();
        // The length of the string is checked before decoding: 8,000,000 Base64 characters decode
        // to at most 6,000,000 bytes.
        if (url.size() > kMaxDataUrl) throw HttpError(413, "image_too_large");
        const auto bytes = decodeDataUrl(url);
        if (!bytes) throw HttpError(400, "bad_image");
        const std::string text = recogniseText(*bytes);
        std::string translation;
        if (!text.empty()) {
            // An answer without a "translation" key leaves the translation empty instead of
            // failing.
            const Json answer = isOneWord(text) ? app.translateWord(text) : app.translateSentence(text);
            translation = answer.value("translation", std::string());
        }
        sendJson(res, 200, Json{{"text", text}, {"translation", translation}, {"engine", "tesseract"}});
    }));
}

} // namespace orvi::devserver
