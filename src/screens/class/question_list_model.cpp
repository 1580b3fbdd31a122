/*
 * Turns the service's question records into list rows and keeps the learner's answers beside them,
 * keyed by question id rather than by row. setQuestions builds every row through from() and clears
 * all answers. choose() and setAnswer() store answers in that map, and data() reads the selected
 * choice and the answer text back from it. submission() walks the rows in order, so rows sharing
 * an id also share one answer.
 */
#include "question_list_model.h"

#include "class_json.h"

namespace orvi {

using namespace classes;

QuestionListModel::Question QuestionListModel::from(const Json &record, int index) {
    Question q;
    q.id = textAt(record, "id");
    // Rows are numbered from one, so index 0 gives "Câu 1 · 5 điểm" for 5 points, and a record
    // without points shows "null".
    q.label = QStringLiteral("Câu %1 · %2 điểm").arg(QString::number(index + 1), inserted(record, "points"));
    q.prompt = textAt(record, "prompt");
    // A kind that is missing or null counts as an open question.
    const QString kind = textOr(record, "kind", QStringLiteral("open"));
    const Json options = listAt(record, "options");
    if (kind == u"mcq" && !options.empty()) {
        q.input = QStringLiteral("choices");
        for (size_t i = 0; i < options.size(); ++i) {
            q.choices.append(textOf(options[i]));
            // Each choice stores its position as text: the third option stores "2", not its label.
            q.values.append(QString::number(i));
        }
    } else if (kind == u"truefalse") {
        q.input = QStringLiteral("choices");
        q.choices = {QStringLiteral("Đúng"), QStringLiteral("Sai")};
        q.values = {QStringLiteral("true"), QStringLiteral("false")};
    } else if (kind == u"fill") {
        q.input = QStringLiteral("line");
        q.hint = QStringLiteral("Điền đáp án…");
    } else {
        // Open questions, and multiple choice that came without its choices.
        q.input = QStringLiteral("lines");
        q.hint = QStringLiteral("Câu trả lời của bạn…");
    }
    return q;
}

int QuestionListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_questions.size());
}

QVariant QuestionListModel::data(const QModelIndex &index, int role) const {
    // An index outside the current rows gives an invalid QVariant.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_questions.size()) return {};
    const Question &q = m_questions[index.row()];
    switch (role) {
    case LabelRole:
        return q.label;
    case PromptRole:
        return q.prompt;
    case InputRole:
        return q.input;
    case HintRole:
        return q.hint;
    case ChoicesRole:
        return q.choices;
    case SelectedRole:
        // The stored answer is looked up among this row's values. A typed answer, a missing one
        // (read as ""), or a row with no choices gives -1.
        return int(q.values.indexOf(m_answers.value(q.id)));
    case AnswerRole:
        return m_answers.value(q.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> QuestionListModel::roleNames() const {
    return {{LabelRole, "label"},     {PromptRole, "prompt"},     {InputRole, "input"},  {HintRole, "hint"},
            {ChoicesRole, "choices"}, {SelectedRole, "selected"}, {AnswerRole, "answer"}};
}

void QuestionListModel::setQuestions(const Json &records) {
    beginResetModel();
    // Answers go with the questions, since they are keyed by the ids of the old set.
    m_questions.clear();
    m_answers.clear();
    int index = 0;
    for (const Json &record : records)
        m_questions.append(from(record, index++));
    endResetModel();
}

void QuestionListModel::setAnswer(int row, const QString &text) {
    if (row < 0 || row >= m_questions.size()) return;
    // Stored under the row's id, so any other row with the same id reads this text too.
    m_answers.insert(m_questions[row].id, text);
}

void QuestionListModel::choose(int row, int choice) {
    if (row < 0 || row >= m_questions.size()) return;
    const Question &q = m_questions[row];
    // A choice outside this row's values is ignored, including any choice on a "line" or "lines"
    // row, whose values are empty.
    if (choice < 0 || choice >= q.values.size()) return;
    m_answers.insert(q.id, q.values[choice]);
    // Questions sharing an id share their answer.
    for (int i = 0; i < m_questions.size(); ++i)
        if (m_questions[i].id == q.id) emit dataChanged(index(i), index(i), {SelectedRole, AnswerRole});
}

QString QuestionListModel::answerAt(int row) const {
    if (row < 0 || row >= m_questions.size()) return {};
    return m_answers.value(m_questions[row].id);
}

Json QuestionListModel::submission() const {
    // With no questions this still hands in an empty array.
    Json answers = Json::array();
    for (const Question &q : m_questions)
        answers.push_back(
            {{"questionId", q.id.toStdString()}, {"answer", m_answers.value(q.id).toStdString()}});
    return answers;
}

} // namespace orvi
