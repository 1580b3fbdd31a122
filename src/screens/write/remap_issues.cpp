/*
 * Keeps the issue list aligned with the text after one fix. Records wholly before the fixed range
 * stay, those wholly after it shift by delta, and all others are dropped.
 */
#include "remap_issues.h"

#include "issue_record.h"

namespace orvi::write {

std::vector<Json> remapIssuesAfterFix(const std::vector<Json> &issues, std::size_t fixed, std::int64_t start,
                                      std::int64_t end, std::int64_t delta) {
    std::vector<Json> remaining;
    remaining.reserve(issues.size());
    for (std::size_t i = 0; i < issues.size(); ++i) {
        if (i == fixed) continue;
        const Json &issue = issues[i];
        const auto s = positionOf(issue, "start");
        const auto e = positionOf(issue, "end");
        if (!s || !e) continue; // a record without a range cannot be placed again
        // Example: fixing [10, 15) with a delta of 2 moves [15, 18) to [17, 20), keeps [5, 10) and
        // drops [12, 20).
        if (*s >= end) {
            Json moved = issue;
            moved["start"] = addClamped(*s, delta);
            moved["end"] = addClamped(*e, delta);
            remaining.push_back(std::move(moved));
        } else if (*e <= start) {
            remaining.push_back(issue);
        }
    }
    return remaining;
}

} // namespace orvi::write
