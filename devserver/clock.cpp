/*
 * Converts between epoch seconds and calendar dates. parseTime reads epoch seconds or ISO 8601
 * text. With a zone it computes UTC from its own day count; without one it asks mktime for the
 * process's local time. localDay and startOfLocalDay map an instant to a local day number (days
 * since 1970-01-01) and back, endOfLocalToday chains the two, and isoUtc formats UTC text.
 * Clock::now returns the pinned time when there is one.
 */
#include "clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace orvi::devserver {

namespace {

// Howard Hinnant's civil-calendar conversions: exact for the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years start in March, so January and February count with the previous year and the leap day
    // falls at the end of a year. For 1970-01-01, y becomes 1969 and the function returns 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Subtracting 719468, the day number of 1970-01-01 counted from 0000-03-01, makes the result
    // days since the Unix epoch; dates before the epoch give negative numbers.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of daysFromCivil: 0 gives 1970-01-01 and 19794 gives 2024-03-12.
void civilFromDays(std::int64_t z, int &y, unsigned &m, unsigned &d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Reads exactly n ASCII digits starting at pos. It fails if the text is too short or any character
// is not a digit, so "2024-3-12" fails at the month.
bool digits(std::string_view s, size_t pos, size_t n, int &out) {
    if (pos + n > s.size()) return false;
    out = 0;
    for (size_t i = pos; i < pos + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

} // namespace

std::int64_t Clock::now() const {
    // A pinned clock never advances, so repeated calls within one request return the same value.
    if (m_fixed) return *m_fixed;
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

std::optional<std::int64_t> parseTime(std::string_view s) {
    if (s.empty()) return std::nullopt;
    // Text made only of digits is read as epoch seconds. Twelve digits at most keeps stoll from
    // overflowing, and a 13-digit millisecond value is refused.
    if (s.find_first_not_of("0123456789") == std::string_view::npos) {
        if (s.size() > 12) return std::nullopt;
        return std::stoll(std::string(s));
    }
    int y, mo, d, h = 0, mi = 0, sec = 0;
    if (!digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
        !digits(s, 8, 2, d))
        return std::nullopt;
    size_t pos = 10;
    // The time part is optional and starts after 'T' or a space; seconds are optional too.
    // "2024-03-12 09:00" reads h=9, mi=0, sec=0 and leaves pos at 16.
    if (pos < s.size() && (s[pos] == 'T' || s[pos] == ' ')) {
        if (!digits(s, pos + 1, 2, h) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
            !digits(s, pos + 4, 2, mi))
            return std::nullopt;
        pos += 6;
        if (pos < s.size() && s[pos] == ':') {
            if (!digits(s, pos + 1, 2, sec)) return std::nullopt;
            pos += 3;
        }
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60) return std::nullopt;
    const std::int64_t wall = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + sec;
    // Without a zone, mktime reads the fields as local time, and tm_isdst -1 lets the zone rules
    // decide daylight saving. wall is not used on this path.
    if (pos == s.size()) {
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = sec;
        tm.tm_isdst = -1;
        return static_cast<std::int64_t>(std::mktime(&tm));
    }
    if (s[pos] == 'Z' && pos + 1 == s.size()) return wall;
    // The offset must be written exactly as "+HH:MM" or "-HH:MM". For "09:00+07:00", 25200 seconds
    // are subtracted, giving 02:00 UTC.
    if ((s[pos] == '+' || s[pos] == '-') && pos + 6 == s.size() && s[pos + 3] == ':') {
        int oh, om;
        if (!digits(s, pos + 1, 2, oh) || !digits(s, pos + 4, 2, om)) return std::nullopt;
        const int offset = (oh * 3600 + om * 60) * (s[pos] == '+' ? 1 : -1);
        return wall - offset;
    }
    return std::nullopt;
}

// Day number of the local calendar date that holds t; localtime_r follows TZ.
std::int64_t localDay(std::int64_t t) {
    const auto tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    return daysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

// Local midnight at the start of the given day number, through mktime. On a day with a DST change
// the day is not 86400 seconds long, which is why endOfLocalToday asks for the next midnight
// instead of adding a fixed length.
std::int64_t startOfLocalDay(std::int64_t day) {
    int y;
    unsigned m, d;
    civilFromDays(day, y, m, d);
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = static_cast<int>(m) - 1;
    tm.tm_mday = static_cast<int>(d);
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm));
}

// One second before the next local midnight.
std::int64_t endOfLocalToday(std::int64_t now) {
    return startOfLocalDay(localDay(now) + 1) - 1;
}

// Always UTC with a 'Z' suffix, a form that parseTime reads back.
std::string isoUtc(std::int64_t t) {
    const auto tt = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

} // namespace orvi::devserver
