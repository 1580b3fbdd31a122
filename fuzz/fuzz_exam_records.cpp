// The mock exams' records: the paper list, a started paper laid out as rows and answered, and the
// score rows. Input: one JSON value, read as each of the three answers.
#include "fuzz_support.h"

#include "exam_json.h"
#include "exam_paper_model.h"

using namespace orvi;
using namespace orvi::exam;

namespace {

// Non-array lists, non-object entries and unpublished papers are skipped, so titles are read only
// for papers the list keeps.
void readList(const Json &list) {
    if (!list.is_array()) return;
    for (const Json &paper : list) {
        if (!paper.is_object() || !isPublished(paper)) continue;
        textAt(paper, "title");
        paperSubtitle(paper);
    }
}

void readPaper(const Json &paper) {
    ExamPaperModel rows;
    // Every role of every row is then read, reaching each display path of the laid-out paper.
    rows.setPaper(paper);
    const auto roles = rows.roleNames();
    for (int row = 0; row < rows.rowCount(); ++row)
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            rows.data(rows.index(row), it.key());
    for (const ExamPaperModel::Row &row : rows.rows()) {
        // Rows with an empty question id take no answer.
        if (row.questionId.isEmpty()) continue;
        // Each question is chosen, given padded text, then has its choice cleared, so later edits
        // overwrite earlier ones.
        rows.choose(row.questionId, 0);
        rows.setText(row.questionId, QStringLiteral(" answer "));
        rows.clearChoice(row.questionId);
    }
    // After these edits the answers must still form an object, and dumping them must not fail.
    FUZZ_CHECK(rows.answers().is_object());
    rows.answers().dump(); // what the submission sends
}

void readScores(const Json &scores) {
    if (!scores.is_object()) return;
    // Only numeric entries get a key label and a number text, which must not be empty.
    if (const auto it = scores.find("label"); it != scores.end()) textForm(*it);
    for (const auto &[key, value] : scores.items()) {
        if (!value.is_number()) continue;
        scoreKeyLabel(QString::fromStdString(key));
        FUZZ_CHECK(!numberText(value).isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto value = fuzz::parseJson(data, size);
    if (!value) return 0;
    readList(*value);
    // An object value is read as a paper list, as the holder of a started paper and of scores, and
    // as a paper itself.
    if (value->is_object()) {
        readList(listAt(*value, "papers"));
        if (const auto it = value->find("paper"); it != value->end() && it->is_object()) readPaper(*it);
        if (const auto it = value->find("scores"); it != value->end()) readScores(*it);
        readPaper(*value);
    }
    return 0;
}
