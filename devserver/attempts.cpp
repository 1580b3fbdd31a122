#include "attempts.h"

#include "http_util.h"

#include <algorithm>

namespace orvi::devserver::attempts {

void check(Connection &c, std::string_view kind, std::string_view subject, const AttemptLimit &limit,
           std::int64_t now) {
    // A clock moved back (a restart with an earlier --now) leaves later failures out.
    auto st = c.prepare(
        "SELECT COUNT(*), MIN(at) FROM attempts WHERE kind = ? AND subject = ? AND at > ? AND at <= ?");
    st.bind(1, kind).bind(2, subject).bind(3, now - limit.window).bind(4, now);
    if (!st.step() || st.int64(0) < limit.count) return;
    const std::int64_t wait = std::max<std::int64_t>(1, st.int64(1) + limit.window - now);
    throw HttpError(429, "too_many_attempts", wait);
}

void record(Connection &c, std::string_view kind, std::string_view subject, const AttemptLimit &limit,
            std::int64_t now) {
    c.prepare("DELETE FROM attempts WHERE kind = ? AND subject = ? AND at <= ?")
        .bind(1, kind)
        .bind(2, subject)
        .bind(3, now - limit.window)
        .run();
    c.prepare("INSERT INTO attempts(kind, subject, at) VALUES (?, ?, ?)")
        .bind(1, kind)
        .bind(2, subject)
        .bind(3, now)
        .run();
}

Pending::Pending(Connection &c, std::string_view kind, std::string_view subject, const AttemptLimit &limit,
                 std::int64_t now)
    : m_conn(c) {
    Transaction tx(c);
    check(c, kind, subject, limit, now);
    record(c, kind, subject, limit, now);
    m_id = c.lastInsertId();
    tx.commit();
}

Pending::~Pending() {
    if (m_failed) return;
    try {
        m_conn.prepare("DELETE FROM attempts WHERE id = ?").bind(1, m_id).run();
    } catch (...) {
        // Counted as a failure after all: the safe side.
    }
}

void purge(Connection &c, const AttemptLimits &limits, std::int64_t now) {
    const std::int64_t longest = std::max({limits.signIn.window, limits.pair.window, limits.pairAll.window});
    c.prepare("DELETE FROM attempts WHERE at <= ?").bind(1, now - longest).run();
}

} // namespace orvi::devserver::attempts
