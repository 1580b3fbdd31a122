/*
 * Serves the spaced-repetition routes: the list of due cards, daily statistics, and the grading of
 * one card. Each handler gets the user id from authed, takes a database lease from m_db, and reads
 * the time from m_cfg.clock, with "today" bounded by localDay and endOfLocalToday. A grade passes
 * the stored card through m_fsrs.review. The new card state and a reviews row are then written in
 * one transaction. Those rows with their local_day are what the stats route counts and streak
 * walks back through.
 */
#include "app.h"

namespace orvi::devserver {

namespace {

// lastReview becomes JSON null for a card that has never been reviewed.
Json cardJson(const CardMemory &m, std::int64_t id) {
    return Json{{"id", idText(id)},
                {"state", stateName(m.state)},
                {"due", isoUtc(m.due)},
                {"stability", m.stability},
                {"difficulty", m.difficulty},
                {"reps", m.reps},
                {"lapses", m.lapses},
                {"lastReview", m.lastReview ? Json(isoUtc(*m.lastReview)) : Json(nullptr)}};
}

// Days in a row with at least one review, ending today, or ending yesterday while today
// has none yet (the streak is still alive until the day is over).
int streak(Connection &c, std::int64_t user, std::int64_t today) {
    // DISTINCT gives one row per day, newest first. Days after today are left out, so they cannot
    // break the run.
    auto st = c.prepare("SELECT DISTINCT local_day FROM reviews WHERE user_id = ? AND local_day <= ? "
                        "ORDER BY local_day DESC");
    st.bind(1, user).bind(2, today);
    int count = 0;
    std::int64_t expected = today;
    while (st.step()) {
        const std::int64_t day = st.int64(0);
        // Only the newest day may be yesterday. With today = 100 and days {99, 98, 96}, the count
        // is 2, because 96 is not the expected 97. With days {97} the count is 0.
        if (count == 0 && day == today - 1) expected = today - 1;
        if (day != expected) break;
        ++count;
        --expected;
    }
    return count;
}

} // namespace

void App::installReview(httplib::Server &svr) {
    svr.Get(
        "/v1/srs/due", authed([this](const httplib::Request &req, httplib::Response &res, std::int64_t user) {
            const int limit = limitParam(req, 50, 500);
            const std::int64_t now = m_cfg.clock.now();
            auto lease = m_db.acquire();
            // Due today means due before the learner's day ends; oldest due first.
            auto st = lease->prepare(
                "SELECT c.id, c.state, c.due, c.reps, v.id, v.term, v.meaning_vi, v.ipa, v.source_type, "
                "v.source_sentence, v.examples, v.created_at FROM cards c JOIN vocab v ON v.id = c.vocab_id "
                "WHERE c.user_id = ? AND c.due <= ? ORDER BY c.due, c.id LIMIT ?");
            // Comparing with the end of the local day includes cards that fall due later today.
            // Ordering by id as well keeps the order fixed among cards due at the same moment.
            st.bind(1, user).bind(2, endOfLocalToday(now)).bind(3, limit);
            Json cards = Json::array();
            while (st.step()) {
                cards.push_back({{"id", idText(st.int64(0))},
                                 {"state", stateName(static_cast<CardState>(st.int64(1)))},
                                 {"due", isoUtc(st.int64(2))},
                                 {"reps", st.int64(3)},
                                 {"vocab", vocabJson(st, 4)}});
            }
            sendJson(res, 200, Json{{"cards", std::move(cards)}});
        }));

    svr.Get(
        "/v1/srs/stats", authed([this](const httplib::Request &, httplib::Response &res, std::int64_t user) {
            const std::int64_t now = m_cfg.clock.now();
            const std::int64_t today = localDay(now);
            auto lease = m_db.acquire();
            std::int64_t dueToday = 0, total = 0, reviewedToday = 0;
            {
                auto st = lease->prepare(
                    "SELECT COUNT(*), COALESCE(SUM(due <= ?), 0) FROM cards WHERE user_id = ?");
                st.bind(1, endOfLocalToday(now)).bind(2, user);
                if (st.step()) {
                    total = st.int64(0);
                    dueToday = st.int64(1);
                }
            }
            {
                auto st = lease->prepare("SELECT COUNT(*) FROM reviews WHERE user_id = ? AND local_day = ?");
                // Counts review rows, not distinct cards, so a card graded twice today counts
                // twice.
                st.bind(1, user).bind(2, today);
                if (st.step()) reviewedToday = st.int64(0);
            }
            sendJson(res, 200,
                     Json{{"dueToday", dueToday},
                          {"streak", streak(*lease, user, today)},
                          {"reviewedToday", reviewedToday},
                          {"totalCards", total}});
        }));

    svr.Post(
        R"(/v1/srs/([^/]+)/review)",
        authed([this](const httplib::Request &req, httplib::Response &res, std::int64_t user) {
            const auto id = parseId(req.matches[1].str());
            const Json body = parseObjectBody(req);
            // The grade is checked before the id, so a request with both wrong gets 400
            // invalid_grade rather than 404.
            const auto grade = gradeFromCode(requireString(body, "grade", 16));
            if (!grade) throw HttpError(400, "invalid_grade");
            if (!id) throw HttpError(404, "not_found");
            const std::int64_t now = m_cfg.clock.now();
            auto lease = m_db.acquire();
            Transaction tx(*lease);
            CardMemory card;
            {
                auto st =
                    lease->prepare("SELECT state, stability, difficulty, due, last_review, reps, lapses "
                                   "FROM cards WHERE id = ? AND user_id = ?");
                // Matching on user_id as well gives 404 for another user's card, the same answer
                // as for a card that does not exist.
                st.bind(1, *id).bind(2, user);
                if (!st.step()) throw HttpError(404, "not_found");
                card.state = static_cast<CardState>(st.int64(0));
                card.stability = st.real(1);
                card.difficulty = st.real(2);
                card.due = st.int64(3);
                card.lastReview = st.optInt64(4);
                card.reps = static_cast<int>(st.int64(5));
                card.lapses = static_cast<int>(st.int64(6));
            }
            // The new card is computed from the stored one, read inside the same transaction that
            // writes the result.
            const CardMemory next = m_fsrs.review(card, *grade, now);
            lease
                ->prepare(
                    "UPDATE cards SET state = ?, stability = ?, difficulty = ?, due = ?, last_review = ?, "
                    "reps = ?, lapses = ? WHERE id = ?")
                .bind(1, static_cast<int>(next.state))
                .bind(2, next.stability)
                .bind(3, next.difficulty)
                .bind(4, next.due)
                .bind(5, *next.lastReview)
                .bind(6, next.reps)
                .bind(7, next.lapses)
                .bind(8, *id)
                .run();
            // local_day is stored with each review, so streak and reviewedToday group by the
            // learner's day rather than by the raw timestamp.
            lease
                ->prepare("INSERT INTO reviews(user_id, card_id, grade, reviewed_at, local_day) "
                          "VALUES (?, ?, ?, ?, ?)")
                .bind(1, user)
                .bind(2, *id)
                .bind(3, static_cast<int>(*grade))
                .bind(4, now)
                .bind(5, localDay(now))
                .run();
            // The card update and the review row are committed together here. Nothing is sent
            // until then.
            tx.commit();
            sendJson(res, 200, Json{{"card", cardJson(next, *id)}});
        }));
}

} // namespace orvi::devserver
