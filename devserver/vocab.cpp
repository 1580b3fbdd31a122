#include "app.h"
#include "text_fold.h"

namespace orvi::devserver {

namespace {

constexpr size_t kMaxTerm = 200;

// A page of the word list, newest first: the first, one starting at a word, one after a word.
#define ORVI_PAGE_OF_WORDS(where)                                                                            \
    "SELECT v.id, v.term, v.meaning_vi, v.ipa, v.source_type, v.source_sentence, v.examples, "               \
    "v.created_at FROM vocab v WHERE v.user_id = ?" where " ORDER BY v.created_at DESC, v.id DESC LIMIT ?"
constexpr const char *kFirstPage = ORVI_PAGE_OF_WORDS("");
constexpr const char *kPageFrom = ORVI_PAGE_OF_WORDS(" AND (v.created_at, v.id) <= (?, ?)");
constexpr const char *kPageAfter = ORVI_PAGE_OF_WORDS(" AND (v.created_at, v.id) < (?, ?)");
#undef ORVI_PAGE_OF_WORDS

bool validSourceType(const std::string &s) {
    return s == "ocr" || s == "clipboard" || s == "manual";
}

// Each learner's word count, kept by triggers: counting thousands of index entries on every page
// would make a page of a large wordbook cost more than one of a small one. Made here rather than
// in a migration so that it can count the words that are there already, in the same transaction.
void ensureWordCounts(Connection &c) {
    Transaction tx(c);
    c.exec(R"sql(
CREATE TABLE IF NOT EXISTS vocab_counts(
    user_id INTEGER PRIMARY KEY,
    n INTEGER NOT NULL
);
CREATE TRIGGER IF NOT EXISTS vocab_counted AFTER INSERT ON vocab BEGIN
    INSERT INTO vocab_counts(user_id, n) VALUES (NEW.user_id, 1)
        ON CONFLICT(user_id) DO UPDATE SET n = n + 1;
END;
CREATE TRIGGER IF NOT EXISTS vocab_uncounted AFTER DELETE ON vocab BEGIN
    UPDATE vocab_counts SET n = n - 1 WHERE user_id = OLD.user_id;
END;
INSERT OR IGNORE INTO vocab_counts(user_id, n) SELECT user_id, COUNT(*) FROM vocab GROUP BY user_id;
)sql");
    tx.commit();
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
    ensureWordCounts(*m_db.acquire());
    // Newest first, in pages: `before` is the last id of the page before, `next` the cursor of
    // the page after (absent on the last page), `total` all the learner's words. A client that
    // sends no cursor gets the first page, as it always did. Every page is one walk down the
    // index (user, created_at, id), however many words come before it.
    svr.Get("/v1/vocab",
            authed([this](const httplib::Request &req, httplib::Response &res, std::int64_t user) {
                const int limit = limitParam(req, 200, 1000);
                std::optional<std::int64_t> before;
                if (req.has_param("before")) {
                    before = parseId(req.get_param_value("before"));
                    if (!before) throw HttpError(400, "bad_request");
                }
                auto lease = m_db.acquire();
                Connection &c = *lease;
                // Where the page starts: after the cursor word, or, when that word has been
                // deleted meanwhile, at the newest older word that is left (ids grow with time).
                std::optional<std::pair<std::int64_t, std::int64_t>> after;
                bool inclusive = false;
                if (before) {
                    auto at = c.prepare("SELECT created_at, id FROM vocab WHERE id = ? AND user_id = ?");
                    at.bind(1, *before).bind(2, user);
                    if (at.step()) {
                        after = std::pair{at.int64(0), at.int64(1)};
                    } else {
                        auto left = c.prepare("SELECT created_at, id FROM vocab WHERE user_id = ? AND id < ? "
                                              "ORDER BY id DESC LIMIT 1");
                        left.bind(1, user).bind(2, *before);
                        if (left.step()) after = std::pair{left.int64(0), left.int64(1)};
                        inclusive = true;
                    }
                }
                Json items = Json::array();
                std::optional<std::int64_t> lastId;
                bool more = false;
                if (!before || after) {
                    auto st = c.prepare(!after ? kFirstPage : inclusive ? kPageFrom : kPageAfter);
                    st.bind(1, user);
                    int next = 2;
                    if (after) {
                        st.bind(next++, after->first);
                        st.bind(next++, after->second);
                    }
                    st.bind(next, limit + 1); // one more tells whether a page follows
                    while (st.step()) {
                        if (int(items.size()) == limit) {
                            more = true;
                            break;
                        }
                        lastId = st.int64(0);
                        items.push_back(vocabJson(st, 0));
                    }
                }
                auto count = c.prepare("SELECT n FROM vocab_counts WHERE user_id = ?");
                count.bind(1, user);
                const std::int64_t total = count.step() ? count.int64(0) : 0;
                Json answer = {{"items", std::move(items)}, {"total", total}};
                if (more && lastId) answer["next"] = idText(*lastId);
                sendJson(res, 200, answer);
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
