#include "app.h"
#include "text_fold.h"

namespace orvi::devserver {

namespace {

constexpr size_t kMaxTerm = 200;

bool validSourceType(const std::string &s) {
    return s == "ocr" || s == "clipboard" || s == "manual";
}

Json itemById(Connection &c, std::int64_t id) {
    auto st =
        c.prepare("SELECT v.id, v.term, v.meaning_vi, v.ipa, v.source_type, v.source_sentence, v.examples, "
                  "v.created_at FROM vocab v WHERE v.id = ?");
    st.bind(1, id);
    if (!st.step()) throw HttpError(404, "not_found");
    return vocabJson(st, 0);
}

} // namespace

App::SavedWord App::saveWord(Connection &c, std::int64_t userId, const std::string &term,
                             const std::string &meaningVi, const std::optional<std::string> &ipa,
                             const std::string &sourceType, const std::optional<std::string> &sourceSentence,
                             const std::optional<std::string> &examples) {
    const std::int64_t now = m_cfg.clock.now();
    const std::string key = termKey(term);
    Transaction tx(c);
    c.prepare("INSERT INTO vocab(user_id, term, term_key, meaning_vi, ipa, source_type, source_sentence, "
              "examples, "
              "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(user_id, term_key) DO NOTHING")
        .bind(1, userId)
        .bind(2, term)
        .bind(3, key)
        .bind(4, meaningVi)
        .bind(5, ipa)
        .bind(6, sourceType)
        .bind(7, sourceSentence)
        .bind(8, examples)
        .bind(9, now)
        .run();
    if (c.changes() == 0) {
        auto st = c.prepare("SELECT id FROM vocab WHERE user_id = ? AND term_key = ?");
        st.bind(1, userId).bind(2, key);
        st.step();
        return {st.int64(0), true};
    }
    const std::int64_t id = c.lastInsertId();
    // Every new word is a new card, due at once.
    c.prepare("INSERT INTO cards(vocab_id, user_id, due) VALUES (?, ?, ?)")
        .bind(1, id)
        .bind(2, userId)
        .bind(3, now)
        .run();
    tx.commit();
    return {id, false};
}

void App::installVocab(httplib::Server &svr) {
    svr.Get("/v1/vocab",
            authed([this](const httplib::Request &req, httplib::Response &res, std::int64_t user) {
                const int limit = limitParam(req, 200, 1000);
                auto lease = m_db.acquire();
                auto st = lease->prepare(
                    "SELECT v.id, v.term, v.meaning_vi, v.ipa, v.source_type, v.source_sentence, v.examples, "
                    "v.created_at FROM vocab v WHERE v.user_id = ? ORDER BY v.created_at DESC, v.id DESC "
                    "LIMIT ?");
                st.bind(1, user).bind(2, limit);
                Json items = Json::array();
                while (st.step())
                    items.push_back(vocabJson(st, 0));
                sendJson(res, 200, Json{{"items", std::move(items)}});
            }));

    svr.Post("/v1/vocab",
             authed([this](const httplib::Request &req, httplib::Response &res, std::int64_t user) {
                 const Json body = parseObjectBody(req);
                 const std::string term = trim(requireString(body, "term", 4096));
                 if (term.empty() || term.size() > kMaxTerm) throw HttpError(400, "invalid_term");
                 auto meaning = optString(body, "meaningVi", 4000);
                 auto ipa = optString(body, "ipa", 400);
                 const std::string sourceType = optString(body, "sourceType", 32).value_or("manual");
                 if (!validSourceType(sourceType)) throw HttpError(400, "bad_request");
                 const auto sentence = optString(body, "sourceSentence", 4000);
                 const auto examples = optString(body, "examples", 64 * 1024);
                 // Fill in what the client did not send, from the same sources translate uses.
                 if (!meaning || trim(*meaning).empty())
                     meaning = m_glossary.meaning(glossaryKey(Glossary::normalize(term)));
                 if (!ipa || trim(*ipa).empty()) ipa = ipaFor(term);

                 auto lease = m_db.acquire();
                 const SavedWord saved =
                     saveWord(*lease, user, term, *meaning, ipa, sourceType, sentence, examples);
                 sendJson(res, saved.deduped ? 200 : 201,
                          Json{{"item", itemById(*lease, saved.id)}, {"deduped", saved.deduped}});
             }));

    svr.Delete(
        R"(/v1/vocab/([^/]+))",
        authed([this](const httplib::Request &req, httplib::Response &res, std::int64_t user) {
            const auto id = parseId(req.matches[1].str());
            if (!id) throw HttpError(404, "not_found");
            auto lease = m_db.acquire();
            // Its card goes with it (ON DELETE CASCADE); its past reviews stay for the streak.
            lease->prepare("DELETE FROM vocab WHERE id = ? AND user_id = ?").bind(1, *id).bind(2, user).run();
            if (lease->changes() == 0) throw HttpError(404, "not_found");
            res.status = 204;
        }));
}

} // namespace orvi::devserver
