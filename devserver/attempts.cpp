/*
 * Keeps failure counts in the attempts table. check refuses a subject that is at its limit with
 * 429 and the wait. record prunes that subject's expired rows and adds one. Pending wraps both in
 * one transaction and removes its row in the destructor unless fail() was called. origin builds
 * the subject for per-address limits, and purge trims all kinds at start-up.
 */
#include "attempts.h"

#include "http_util.h"

#include <algorithm>
#include <arpa/inet.h>
#include <iterator>
#include <netinet/in.h>

namespace orvi::devserver::attempts {

void check(Connection &c, std::string_view kind, std::string_view subject, const AttemptLimit &limit,
           std::int64_t now) {
    // A clock moved back (a restart with an earlier --now) leaves later failures out.
    auto st = c.prepare(
        "SELECT COUNT(*), MIN(at) FROM attempts WHERE kind = ? AND subject = ? AND at > ? AND at <= ?");
    st.bind(1, kind).bind(2, subject).bind(3, now - limit.window).bind(4, now);
    if (!st.step() || st.int64(0) < limit.count) return;
    // The oldest failure leaves the window at MIN(at) + window. With a limit of 10 in 600 s and
    // the oldest at now − 590, the answer carries a wait of 10.
    const std::int64_t wait = std::max<std::int64_t>(1, st.int64(1) + limit.window - now);
    throw HttpError(429, "too_many_attempts", wait);
}

void record(Connection &c, std::string_view kind, std::string_view subject, const AttemptLimit &limit,
            std::int64_t now) {
    // Only this kind and subject are pruned; rows at or before now − window no longer count.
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
    // This id lets the destructor remove exactly this attempt.
    m_id = c.lastInsertId();
    tx.commit();
}

Pending::~Pending() {
    // A 429 from check() means no Pending was constructed, so nothing is taken back.
    if (m_failed) return;
    try {
        m_conn.prepare("DELETE FROM attempts WHERE id = ?").bind(1, m_id).run();
    } catch (...) {
        // Counted as a failure after all: the safe side.
    }
}

std::string origin(std::string_view remoteAddress) {
    in6_addr v6{};
    const std::string address(remoteAddress);
    if (address.find(':') != std::string::npos && ::inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        // An IPv4 peer on a dual-stack socket is that IPv4 address.
        if (IN6_IS_ADDR_V4MAPPED(&v6)) {
            char text[INET_ADDRSTRLEN] = {};
            ::inet_ntop(AF_INET, &v6.s6_addr[12], text, sizeof text);
            return std::string("from:") + text;
        }
        // The low 64 bits are zeroed, so 2001:db8:1:2:a:b:c:d becomes from:2001:db8:1:2::/64.
        std::fill(std::begin(v6.s6_addr) + 8, std::end(v6.s6_addr), 0);
        char text[INET6_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET6, &v6, text, sizeof text);
        return std::string("from:") + text + "/64";
    }
    return "from:" + address;
}

void purge(Connection &c, const AttemptLimits &limits, std::int64_t now) {
    // One cutoff for every kind: a row older than the longest of the five windows counts against
    // none of them.
    const std::int64_t longest = std::max({limits.signIn.window, limits.pair.window, limits.signInFrom.window,
                                           limits.registerFrom.window, limits.pairFrom.window});
    c.prepare("DELETE FROM attempts WHERE at <= ?").bind(1, now - longest).run();
}

} // namespace orvi::devserver::attempts
