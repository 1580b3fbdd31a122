#include "app.h"
#include "classes.h"
#include "courses.h"
#include "exams.h"
#include "gated_server.h"
#include "ocr.h"
#include "pronounce.h"
#include "tutor.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <system_error>

namespace orvi::devserver {

namespace {

// Learners' requests are small; the cap leaves room for a screenshot sent for OCR.
constexpr size_t kMaxBody = 8 * 1024 * 1024;
// A token nobody used for this long is gone.
constexpr std::int64_t kTokenIdleLimit = 30 * 86400;
constexpr std::int64_t kTokenTouchInterval = 3600;
// Chunk-size lines on top of the body itself.
constexpr size_t kChunkFraming = 64 * 1024;
// Clients send about ten; a browser about twenty.
constexpr size_t kMaxHeaders = 100;

bool isBodyMethod(const std::string &method) {
    return method == "POST" || method == "PUT" || method == "PATCH";
}

// Runs on every request once its headers are in and before its body is read or its token is
// looked at: where it comes from, how it is framed and what it carries. False when `res`
// holds the refusal.
bool screenRequest(const httplib::Request &req, httplib::Response &res) {
    const auto refuse = [&](int status, const char *code) {
        sendError(res, status, code);
        // Whatever of the body was sent stays unread; this connection cannot carry another request.
        connection::closeAfterAnswer();
        return false;
    };
    // A page in the developer's browser can reach loopback, but through DNS rebinding only
    // under a name of its own.
    if (req.get_header_value_count("Host") != 1 || !isLoopbackHost(req.get_header_value("Host")))
        return refuse(421, "misdirected_request");
    size_t added = 0; // what the library adds itself
    for (const char *name : {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"})
        added += req.get_header_value_count(name);
    if (req.headers.size() > kMaxHeaders + added) return refuse(431, "too_many_headers");

    // The library would inflate gzip and brotli bodies whole before any limit applies.
    for (size_t i = 0; i < req.get_header_value_count("Content-Encoding"); ++i)
        if (asciiLower(trim(req.get_header_value("Content-Encoding", i))) != "identity")
            return refuse(415, "unsupported_encoding");

    const size_t lengths = req.get_header_value_count("Content-Length");
    const size_t codings = req.get_header_value_count("Transfer-Encoding");
    if (lengths > 1 || codings > 1 || (lengths && codings)) return refuse(400, "bad_request");
    bool hasBody = false;
    if (codings) {
        if (asciiLower(trim(req.get_header_value("Transfer-Encoding"))) != "chunked")
            return refuse(501, "unsupported_encoding");
        // The library checks the size limit only against a declared length.
        connection::limitBody(kMaxBody + kChunkFraming, connection::BodyOverflow::Fail);
        hasBody = true;
    } else if (lengths) {
        const std::string v = trim(req.get_header_value("Content-Length"));
        if (v.empty() || v.size() > 18 || v.find_first_not_of("0123456789") != std::string::npos)
            return refuse(400, "bad_request");
        const auto length = std::stoull(v);
        if (length > kMaxBody) return refuse(413, "payload_too_large");
        hasBody = length > 0;
    } else {
        // No length and no chunks: no body (the library would read until the client closes).
        connection::limitBody(0, connection::BodyOverflow::EndOfBody);
    }
    if (!hasBody) return true;
    // Forms and text/plain are what a web page may send without asking first.
    if (mediaType(req.get_header_value("Content-Type")) != "application/json")
        return refuse(415, "unsupported_media_type");
    // The library reads bodies of these methods only; any other leaves its body in the way
    // of the next request.
    if (!isBodyMethod(req.method)) connection::closeAfterAnswer();
    return true;
}

std::optional<std::string> bearerToken(const httplib::Request &req) {
    const std::string h = req.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    if (h.size() <= prefix.size() || h.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::string token = trim(std::string_view(h).substr(prefix.size()));
    if (token.empty() || token.size() > 128) return std::nullopt;
    return token;
}

// A write that found no room: the database's, or a file's (cached audio, the data key).
bool isOutOfSpace(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const StorageFull &) {
        return true;
    } catch (const std::system_error &e) {
        return e.code() == std::errc::no_space_on_device || e.code().value() == EDQUOT;
    } catch (...) {
    }
    return false;
}

template <typename F> void guarded(const httplib::Request &req, httplib::Response &res, F &&f) {
    try {
        if (req.body.size() > kMaxBody) throw HttpError(413, "payload_too_large");
        f();
    } catch (const HttpError &e) {
        sendError(res, e.status(), e.code());
        if (e.retryAfter()) res.set_header("Retry-After", std::to_string(*e.retryAfter()));
    } catch (const nlohmann::json::exception &) {
        // A value of an unexpected type deep inside a body.
        sendError(res, 400, "bad_request");
    } catch (const std::exception &e) {
        if (isOutOfSpace(std::current_exception())) {
            sendError(res, 507, "storage_full");
            return;
        }
        std::fprintf(stderr, "orvi-devserver: internal error: %s\n", e.what());
        sendError(res, 500, "internal");
    }
}

// An HTTP date (RFC 9110's IMF-fixdate) for epoch seconds, free of the process's locale.
std::string httpDate(std::int64_t t) {
    static const char *const kDays[] = {"Thu", "Fri", "Sat", "Sun", "Mon", "Tue", "Wed"};
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::int64_t days = t >= 0 ? t / 86400 : (t - 86399) / 86400;
    const std::int64_t secs = t - days * 86400;
    // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    char out[40];
    std::snprintf(out, sizeof out, "%s, %02d %s %04lld %02d:%02d:%02d GMT", kDays[((days % 7) + 7) % 7], day,
                  kMonths[month - 1], static_cast<long long>(year), int(secs / 3600), int(secs / 60 % 60),
                  int(secs % 60));
    return out;
}

} // namespace

std::optional<std::string> bearerTokenOf(const httplib::Request &req) {
    return bearerToken(req);
}

App::App(Config cfg)
    : m_cfg(std::move(cfg)), m_db((m_cfg.dataDir / "orvi.sqlite3").string()),
      m_key(DataKey::loadOrCreate(m_cfg.dataDir / "data.key")), m_glossary(Glossary::embedded()),
      m_hashSlots(m_cfg.hashSlots, m_cfg.hashWait) {
    m_db.migrate();
    {
        auto lease = m_db.acquire();
        attempts::purge(*lease, m_cfg.attemptLimits, m_cfg.clock.now());
        lease->prepare("DELETE FROM tokens WHERE last_used_at <= ?")
            .bind(1, m_cfg.clock.now() - kTokenIdleLimit)
            .run();
    }
    if (!m_cfg.languageData) return;
    m_wordnet = WordNet::open(m_cfg.wordnetDir);
    m_phonemizer = Phonemizer::open();
    if (!m_wordnet)
        std::fprintf(stderr, "orvi-devserver: no WordNet database in %s; dictionary look-ups find nothing\n",
                     m_cfg.wordnetDir.c_str());
    if (!m_phonemizer)
        std::fprintf(stderr, "orvi-devserver: espeak-ng is not usable; answers carry no IPA\n");
}

httplib::Server::Handler App::open(Open f) {
    return [f = std::move(f)](const httplib::Request &req, httplib::Response &res) {
        guarded(req, res, [&] { f(req, res); });
    };
}

httplib::Server::Handler App::authed(Authed f) {
    return [this, f = std::move(f)](const httplib::Request &req, httplib::Response &res) {
        guarded(req, res, [&] {
            const auto user = authenticate(req);
            if (!user) throw HttpError(401, "unauthorized");
            f(req, res, *user);
        });
    };
}

std::optional<std::int64_t> App::authenticate(const httplib::Request &req) {
    const auto token = bearerToken(req);
    if (!token) return std::nullopt;
    const std::string digest = tokenDigest(*token);
    const std::int64_t now = m_cfg.clock.now();
    auto lease = m_db.acquire();
    std::int64_t user = 0, lastUsed = 0;
    {
        auto st = lease->prepare("SELECT user_id, last_used_at FROM tokens WHERE hash = ?");
        st.bindBlob(1, digest);
        if (!st.step()) return std::nullopt;
        user = st.int64(0);
        lastUsed = st.int64(1);
    }
    if (now - lastUsed >= kTokenIdleLimit) {
        lease->prepare("DELETE FROM tokens WHERE hash = ?").bindBlob(1, digest).run();
        return std::nullopt;
    }
    // Use is noted to the hour, so that most requests stay free of writes.
    if (now - lastUsed >= kTokenTouchInterval)
        lease->prepare("UPDATE tokens SET last_used_at = ? WHERE hash = ?")
            .bind(1, now)
            .bindBlob(2, digest)
            .run();
    return user;
}

void App::install(httplib::Server &svr) {
    svr.set_payload_max_length(kMaxBody);
    svr.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        // The service's own time on every answer: clients count class tests down against it,
        // not against a device clock that may be hours off. A pinned clock gives a pinned date.
        res.set_header("Date", httpDate(m_cfg.clock.now()));
        return screenRequest(req, res) ? httplib::Server::HandlerResponse::Unhandled
                                       : httplib::Server::HandlerResponse::Handled;
    });
    // A client that waits for "100 Continue" hears the refusal before it sends the body.
    svr.set_expect_100_continue_handler([](const httplib::Request &req, httplib::Response &res) {
        return screenRequest(req, res) ? 100 : res.status;
    });
    installAccounts(svr);
    installSettings(svr);
    installDevices(svr);
    installVocab(svr);
    installTranslate(svr);
    OcrRoute::install(*this, svr);
    installDictionary(svr);
    installReview(svr);
    installExercises(svr);
    installGrammar(svr);
    ClassBook(*this).install(svr);
    ExamRoutes::install(*this, svr);
    TutorRoute::install(*this, svr);
    CourseRoutes::install(*this, svr);
    PronounceRoute::install(*this, svr);

    // Answers the library makes itself (no such route, an oversized or unparsable request)
    // get the same JSON error shape as ours. An unknown route is still 401 without a valid
    // token, so the route list does not leak to strangers.
    svr.set_error_handler(
        httplib::Server::HandlerWithResponse([this](const httplib::Request &req, httplib::Response &res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            if (connection::bodyOverLimit()) res.status = 413;
            if (connection::timedOut()) res.status = 408;
            if (res.status == 404 && !authenticate(req)) res.status = 401;
            sendError(res, res.status, errorCodeForStatus(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    svr.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr error) {
        if (isOutOfSpace(error))
            sendError(res, 507, "storage_full");
        else
            sendError(res, 500, "internal");
    });
    if (m_cfg.logRequests) {
        // Method, path and status only: bodies can hold passwords and keys. The path is
        // decoded, so "%0A" in it would otherwise start a forged line.
        svr.set_logger([](const httplib::Request &req, const httplib::Response &res) {
            std::fprintf(stderr, "%s %s %d\n", escapeForLog(req.method).c_str(),
                         escapeForLog(req.path).c_str(), res.status);
        });
    }
}

Json vocabJson(const Statement &st, int first) {
    Json item = {
        {"id", idText(st.int64(first))},
        {"term", st.text(first + 1)},
        {"meaningVi", st.text(first + 2)},
        {"ipa", st.isNull(first + 3) ? Json(nullptr) : Json(st.text(first + 3))},
        {"sourceType", st.text(first + 4)},
    };
    if (!st.isNull(first + 5)) item["sourceSentence"] = st.text(first + 5);
    if (!st.isNull(first + 6)) item["examples"] = st.text(first + 6);
    item["createdAt"] = isoUtc(st.int64(first + 7));
    return item;
}

} // namespace orvi::devserver
