#pragma once

#include "database.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvi::devserver {

// At most `count` failures in any `window` seconds.
struct AttemptLimit {
    int count;
    std::int64_t window;
};

struct AttemptLimits {
    AttemptLimit signIn{10, 600}; // wrong passwords and second-factor codes, per account
    AttemptLimit pair{5, 60};     // wrong pairing codes, per account
    // Per address of origin (attempts::origin): accounts cost nothing to make, so limits per
    // account alone let one sender spray guesses over many. Counting by origin keeps an
    // abuser's limit their own: a count over all accounts together was one that a handful of
    // throwaway accounts could fill for everyone.
    AttemptLimit signInFrom{30, 60};   // wrong passwords and codes, all accounts together
    AttemptLimit registerFrom{20, 60}; // accounts asked for
    AttemptLimit pairFrom{30, 60};     // wrong pairing codes, all accounts together
};

// Failures counted per subject (an account, or "*" for all of them) in the database, so that
// a limit outlives a restart, holds across processes sharing the folder, and follows the
// service's clock (--now moves it). Past the limit a request is answered at once with 429;
// nothing sleeps in a worker.
namespace attempts {

// Throws 429 too_many_attempts (with the seconds until a failure leaves the window) when
// `subject` is at its limit at `now`. Runs inside the caller's transaction.
void check(Connection &c, std::string_view kind, std::string_view subject, const AttemptLimit &limit,
           std::int64_t now);
void record(Connection &c, std::string_view kind, std::string_view subject, const AttemptLimit &limit,
            std::int64_t now);

// A failure counted before the outcome is known, so that a burst of parallel guesses cannot
// all slip under the limit; it is taken back unless fail() is called.
class Pending {
public:
    // Checks and counts in one write transaction; throws like check().
    Pending(Connection &c, std::string_view kind, std::string_view subject, const AttemptLimit &limit,
            std::int64_t now);
    ~Pending();
    Pending(const Pending &) = delete;
    Pending &operator=(const Pending &) = delete;
    void fail() { m_failed = true; }

private:
    Connection &m_conn;
    std::int64_t m_id = 0;
    bool m_failed = false;
};

// The subject that origin limits count under: "from:" and the peer's address, IPv6 by its /64
// (one machine usually holds a whole /64).
std::string origin(std::string_view remoteAddress);

// Drops failures older than any window; run at start-up.
void purge(Connection &c, const AttemptLimits &limits, std::int64_t now);

} // namespace attempts
} // namespace orvi::devserver
