#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvi::devserver {

// Wall-clock seconds since the Unix epoch. Pinned with --now (or ORVI_DEVSERVER_NOW) the
// clock stands still, so schedules, streaks, pairing codes and TOTP steps are reproducible.
class Clock {
public:
    Clock() = default;
    explicit Clock(std::int64_t fixedNow) : m_fixed(fixedNow) {}

    std::int64_t now() const;
    bool isFixed() const { return m_fixed.has_value(); }

private:
    std::optional<std::int64_t> m_fixed;
};

// Accepts epoch seconds ("1710208800") or ISO 8601 date-times: "2024-03-12T09:00:00Z",
// "2024-03-12T09:00:00+07:00", or without a zone in local time ("2024-03-12 09:00").
std::optional<std::int64_t> parseTime(std::string_view text);

// Calendar days in the process's local time zone (TZ): the learner's days for streaks and
// "due today".
std::int64_t localDay(std::int64_t t);
std::int64_t startOfLocalDay(std::int64_t day);
std::int64_t endOfLocalToday(std::int64_t now); // last second of the local day holding now

std::string isoUtc(std::int64_t t);

} // namespace orvi::devserver
