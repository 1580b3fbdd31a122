// The class tab's records: the class list and a class's materials, word sets and tests as rows, a
// class test's questions read into the question list, answered and turned into the submission. Input: one
// JSON value, read as a test answer and as a record.
#include "fuzz_support.h"

#include "class_json.h"
#include "question_list_model.h"

using namespace orvi;
using namespace orvi::classes;

namespace {

const char *const kKeys[] = {"id",       "name",  "title",     "body",     "url",      "type", "score",
                             "maxScore", "myMax", "termCount", "deadline", "archived", "done", "classId"};

void readRecord(const Json &record) {
    for (const char *key : kKeys) {
        textAt(record, key);
        textOr(record, key, QStringLiteral("-"));
        inserted(record, key);
        FUZZ_CHECK(listAt(record, key).is_array());
        valueAt(record, key);
    }
    classRow(record);
    joinedId(record);
    materialRow(record);
    assignmentRow(record);
    const QVariantMap test = testRow(record);
    FUZZ_CHECK(!test.value(QStringLiteral("tag")).toString().isEmpty());
}

void readTest(const Json &answer) {
    QuestionListModel questions;
    questions.setQuestions(listAt(answer, "questions"));
    const auto roles = questions.roleNames();
    for (int row = 0; row < questions.rowCount(); ++row) {
        for (auto it = roles.cbegin(); it != roles.cend(); ++it)
            questions.data(questions.index(row), it.key());
        const auto &q = questions.questions()[row];
        FUZZ_CHECK(q.choices.size() == q.values.size());
        if (!q.choices.isEmpty())
            questions.choose(row, int(q.choices.size()) - 1);
        else
            questions.setAnswer(row, QStringLiteral("an answer"));
        questions.answerAt(row);
    }
    const Json submission = questions.submission();
    submission.dump();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const auto value = fuzz::parseJson(data, size);
    if (!value) return 0;
    readTest(*value);
    readRecord(*value);
    for (const char *list : {"learning", "materials", "assignments", "tests"})
        for (const Json &record : listAt(*value, list))
            readRecord(record);
    return 0;
}
