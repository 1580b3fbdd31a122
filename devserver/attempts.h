#pragma once

#include "database.h"

#include <cstdint>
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
    // Wrong pairing codes of all accounts together: accounts cost nothing to make, and six
    // digits fall to a few thousand accounts guessing at once.
    AttemptLimit pairAll{30, 60};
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

// Drops failures older than any window; run at start-up.
void purge(Connection &c, const AttemptLimits &limits, std::int64_t now);

} // namespace attempts
} // namespace orvi::devserver
