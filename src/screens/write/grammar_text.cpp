/*
 * Applies grammar corrections to the editor's UTF-16 text and chooses which issue ranges the
 * editor draws. `applyFix` splices one correction in and hands the surviving issues to
 * `remapIssuesAfterFix` with the length change. `applyAllFixes` works from the rightmost start
 * leftwards, so each splice leaves earlier positions valid. `drawnMarks` keeps in-range issues in
 * start order and drops any that overlap one already kept.
 */
#include "grammar_text.h"

#include "issue_record.h"
#include "remap_issues.h"

#include <algorithm>

namespace orvi::write {

std::optional<FixResult> applyFix(const std::u16string &text, const std::vector<Json> &issues,
                                  std::size_t index) {
    if (index >= issues.size()) return std::nullopt;
    const auto s = positionOf(issues[index], "start");
    const auto e = positionOf(issues[index], "end");
    const auto length = static_cast<std::int64_t>(text.size());
    if (!s || !e || *s < 0 || *s >= *e || *e > length) return std::nullopt;
    const std::u16string right = toUtf16(textOf(issues[index], "right"));
    FixResult out;
    out.text.reserve(text.size() + right.size());
    out.text.append(text, 0, static_cast<std::size_t>(*s));
    out.text.append(right);
    out.text.append(text, static_cast<std::size_t>(*e));
    out.caret = *s + static_cast<std::int64_t>(right.size());
    out.issues = remapIssuesAfterFix(issues, index, *s, *e, out.caret - *e);
    return out;
}

std::u16string applyAllFixes(std::u16string text, const std::vector<Json> &issues) {
    struct Range {
        std::int64_t start, end;
        const Json *issue;
    };
    std::vector<Range> ranges;
    for (const Json &issue : issues) {
        const auto s = positionOf(issue, "start");
        const auto e = positionOf(issue, "end");
        if (s && e) ranges.push_back({*s, *e, &issue});
    }
    // Descending by start; the stable sort keeps issues with equal starts in the order received.
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const Range &a, const Range &b) { return a.start > b.start; });
    for (const Range &r : ranges) {
        if (r.start < 0) continue;
        // The end is checked against the text as the splices so far have left it, not the original
        // length.
        if (r.end <= static_cast<std::int64_t>(text.size()) && r.start < r.end)
            text.replace(static_cast<std::size_t>(r.start), static_cast<std::size_t>(r.end - r.start),
                         toUtf16(textOf(*r.issue, "right")));
    }
    return text;
}

std::vector<Mark> drawnMarks(const std::vector<Json> &issues, std::int64_t textLength,
                             std::int64_t selected) {
    std::vector<Mark> candidates;
    for (std::size_t i = 0; i < issues.size(); ++i) {
        const auto s = positionOf(issues[i], "start");
        const auto e = positionOf(issues[i], "end");
        if (!s || !e || *s < 0 || *e > textLength || *e <= *s) continue;
        candidates.push_back({i, *s, *e, static_cast<std::int64_t>(i) == selected});
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Mark &a, const Mark &b) { return a.start < b.start; });
    std::vector<Mark> drawn;
    // The end of the last drawn mark. A mark that starts exactly there only touches it and is
    // still drawn: with 0..4, 2..6 and 4..7, the first and third are drawn.
    std::int64_t cursor = 0;
    for (const Mark &m : candidates) {
        if (m.start < cursor) continue; // it overlaps one drawn before
        drawn.push_back(m);
        cursor = m.end;
    }
    return drawn;
}

} // namespace orvi::write
