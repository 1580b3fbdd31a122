#include "app.h"

#include <chrono>
#include <cstdio>
#include <iostream>

namespace orvi::devserver {

namespace {

// Learners' requests are small; the cap leaves room for a screenshot sent for OCR.
constexpr size_t kMaxBody = 8 * 1024 * 1024;

std::optional<std::string> bearerToken(const httplib::Request &req) {
    const std::string h = req.get_header_value("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    if (h.size() <= prefix.size() || h.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    std::string token = trim(std::string_view(h).substr(prefix.size()));
    if (token.empty() || token.size() > 128) return std::nullopt;
    return token;
}

template <typename F> void guarded(httplib::Response &res, F &&f) {
    try {
        f();
    } catch (const HttpError &e) {
        sendError(res, e.status(), e.code());
    } catch (const nlohmann::json::exception &) {
        // A value of an unexpected type deep inside a body.
        sendError(res, 400, "bad_request");
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvi-devserver: internal error: %s\n", e.what());
        sendError(res, 500, "internal");
    }
}

} // namespace

App::App(Config cfg)
    : m_cfg(std::move(cfg)), m_db((m_cfg.dataDir / "orvi.sqlite3").string()),
      m_key(DataKey::loadOrCreate(m_cfg.dataDir / "data.key")), m_glossary(Glossary::embedded()) {
    m_db.migrate();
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
        guarded(res, [&] { f(req, res); });
    };
}

httplib::Server::Handler App::authed(Authed f) {
    return [this, f = std::move(f)](const httplib::Request &req, httplib::Response &res) {
        guarded(res, [&] {
            const auto user = authenticate(req);
            if (!user) throw HttpError(401, "unauthorized");
            f(req, res, *user);
        });
    };
}

std::optional<std::int64_t> App::authenticate(const httplib::Request &req) {
    const auto token = bearerToken(req);
    if (!token) return std::nullopt;
    auto lease = m_db.acquire();
    auto st = lease->prepare("SELECT user_id FROM tokens WHERE hash = ?");
    st.bindBlob(1, tokenDigest(*token));
    if (!st.step()) return std::nullopt;
    return st.int64(0);
}

void App::install(httplib::Server &svr) {
    svr.set_payload_max_length(kMaxBody);
    installAccounts(svr);
    installSettings(svr);
    installDevices(svr);
    installVocab(svr);
    installTranslate(svr);
    installDictionary(svr);
    installReview(svr);

    // Answers the library makes itself (no such route, an oversized or unparsable request)
    // get the same JSON error shape as ours. An unknown route is still 401 without a valid
    // token, so the route list does not leak to strangers.
    svr.set_error_handler(
        httplib::Server::HandlerWithResponse([this](const httplib::Request &req, httplib::Response &res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            if (res.status == 404 && !authenticate(req)) res.status = 401;
            sendError(res, res.status, errorCodeForStatus(res.status));
            return httplib::Server::HandlerResponse::Handled;
        }));
    svr.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        sendError(res, 500, "internal");
    });
    if (m_cfg.logRequests) {
        // Method, path and status only: bodies can hold passwords and keys.
        svr.set_logger([](const httplib::Request &req, const httplib::Response &res) {
            std::fprintf(stderr, "%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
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
