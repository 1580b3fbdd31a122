// The writing assistant's issues: their positions read from the service's records, the marks
// drawn in the editor, one fix with remapIssuesAfterFix, applyAll, and the issue cards' texts.
// Input: "{editor text}\n{the checker's answer, or its issue list, as JSON}".
#include "fuzz_support.h"

#include "grammar_text.h"
#include "issue_list_model.h"
#include "issue_record.h"
#include "remap_issues.h"

using namespace orvi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The first line is the editor text and the rest is the checker's JSON; the round trip below
    // must give back the same UTF-16 text.
    const auto [head, rest] = fuzz::splitAtNewline(data, size);
    const std::u16string text = write::toUtf16(std::string(head));
    FUZZ_CHECK(write::toUtf16(write::toUtf8(text)) == text);
    const auto parsed = fuzz::parseJson(reinterpret_cast<const std::uint8_t *>(rest.data()), rest.size());
    if (!parsed) return 0;
    // The checker saw the text without its leading blank; its positions move by that much.
    std::int64_t lead = 0;
    // For example, "  cat" gives lead 2.
    while (lead < std::int64_t(text.size()) && text[std::size_t(lead)] == u' ')
        ++lead;
    // A bare list is wrapped as {"issues": list}, so both answer forms take the same reader;
    // nullopt drops the input.
    const auto placed = write::placedIssues(parsed->is_array() ? Json{{"issues", *parsed}} : *parsed, lead);
    if (!placed) return 0;
    const std::vector<Json> &issues = *placed;
    for (const Json &issue : issues)
        FUZZ_CHECK(write::positionOf(issue, "start") && write::positionOf(issue, "end"));
    const auto length = static_cast<std::int64_t>(text.size());

    std::int64_t cursor = 0;
    // Marks must come in order, never overlap and stay inside the text; cursor holds the previous
    // mark's end.
    for (const write::Mark &m : write::drawnMarks(issues, length, 0)) {
        FUZZ_CHECK(m.index < issues.size());
        FUZZ_CHECK(m.start >= cursor && m.start < m.end && m.end <= length);
        cursor = m.end;
    }

    // Only the first eight issues are tried, which bounds the work per input.
    for (std::size_t i = 0; i < issues.size() && i < 8; ++i) {
        const auto fix = write::applyFix(text, issues, i);
        if (!fix) continue;
        FUZZ_CHECK(fix->caret >= 0 && fix->caret <= static_cast<std::int64_t>(fix->text.size()));
        FUZZ_CHECK(fix->issues.size() < issues.size());
        const std::int64_t start = *write::positionOf(issues[i], "start");
        const std::int64_t end = *write::positionOf(issues[i], "end");
        // Text before the fixed range must be untouched.
        FUZZ_CHECK(fix->text.substr(0, std::size_t(start)) == text.substr(0, std::size_t(start)));
        // Text after the caret must equal the original after the range's end.
        FUZZ_CHECK(fix->text.substr(std::size_t(fix->caret)) == text.substr(std::size_t(end)));
        // The shift is caret minus end: replacing [4,7) with five characters puts the caret at 9,
        // a shift of 2, and remapIssuesAfterFix must give the list that applyFix gave.
        const auto again = write::remapIssuesAfterFix(issues, i, start, end, fix->caret - end);
        FUZZ_CHECK(again == fix->issues);
        write::drawnMarks(fix->issues, static_cast<std::int64_t>(fix->text.size()), -1);
    }
    write::applyAllFixes(text, issues);

    IssueListModel model;
    model.reset(issues);
    model.setSelected(0);
    const auto roles = model.roleNames();
    for (int row = 0; row < model.rowCount(); ++row)
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            model.data(model.index(row), it.key());
    if (!issues.empty()) {
        const std::int64_t start = *write::positionOf(issues[0], "start");
        const std::int64_t end = *write::positionOf(issues[0], "end");
        // The model gets the list remapped for a range that grew by one unit.
        model.applyFix(0, start, end, 1, write::remapIssuesAfterFix(issues, 0, start, end, 1));
    }
    return 0;
}
