/*
 * Flattens an exam paper into one list model and keeps the learner's answers beside it, keyed by
 * question id. setPaper walks sections, parts and questions in order. It appends a row for each
 * non-empty heading, instruction, audio link, passage and question, and records each question's
 * row in m_rowOf. choose, clearChoice and setText look up that map, so ids not in the paper are
 * ignored, and only the first two redraw. data derives the selected option from the stored answer
 * text on every read.
 */
#include "exam_paper_model.h"

#include "exam_json.h"

namespace orvi {

using namespace exam;

namespace {

QString kindOf(const Json &question) {
    // A present kind that is not text reads as empty, matches none of the kinds below and gets a
    // single-line field; only a missing kind means multiple choice.
    const QString kind = textAt(question, "kind");
    return question.is_object() && question.contains("kind") ? kind : QStringLiteral("mcq");
}

} // namespace

int ExamPaperModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> ExamPaperModel::roleNames() const {
    return {{RowKindRole, "rowKind"},   {TextRole, "text"},
            {AudioUrlRole, "audioUrl"}, {QuestionIdRole, "questionId"},
            {ControlRole, "control"},   {OptionsRole, "options"},
            {HintRole, "hint"},         {SelectedRole, "selected"},
            {RawTextRole, "rawText"}};
}

QVariant ExamPaperModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Row &r = m_rows[index.row()];
    switch (role) {
    case RowKindRole:
        return r.kind;
    case TextRole:
        return r.text;
    case AudioUrlRole:
        return r.audioUrl;
    case QuestionIdRole:
        return r.questionId;
    case ControlRole:
        return r.control;
    case OptionsRole:
        return r.options;
    case HintRole:
        return r.hint;
    case SelectedRole: {
        const std::string id = r.questionId.toStdString();
        // The stored answer is text: "2" selects option 2 when the row has at least three options,
        // while a cleared drop-down's "", a non-number or a row without options gives -1.
        if (r.kind != u"question" || !m_answers.contains(id)) return -1;
        bool ok = false;
        const int chosen = QString::fromStdString(m_answers[id].get<std::string>()).toInt(&ok);
        return ok && chosen >= 0 && chosen < r.options.size() ? chosen : -1;
    }
    case RawTextRole:
        return m_raw.value(r.questionId);
    }
    return {};
}

void ExamPaperModel::setPaper(const Json &paper) {
    // Answers and raw text are dropped inside the same reset as the rows, so views never see rows
    // of one paper with answers of another.
    beginResetModel();
    m_rows.clear();
    m_rowOf.clear();
    m_answers = Json::object();
    m_raw.clear();
    const auto add = [this](const QString &kind, const QString &text) {
        // Empty texts add no row, so a part without instructions or passage leaves no gap.
        if (!text.isEmpty()) m_rows.append(Row{kind, text, {}, {}, {}, {}, {}});
    };
    for (const Json &section : listAt(paper, "sections")) {
        const bool titled = section.is_object() && section.contains("title") && section["title"].is_string();
        // A string title wins; otherwise the skill names the section, and either is shown
        // upper-cased.
        const QString heading = titled ? textAt(section, "title") : textAt(section, "skill");
        add(QStringLiteral("section"), heading.toUpper());
        for (const Json &part : listAt(section, "parts")) {
            add(QStringLiteral("partTitle"), textAt(part, "title"));
            add(QStringLiteral("instructions"), textAt(part, "instructions"));
            if (const QString url = textAt(part, "audioUrl"); !url.isEmpty())
                m_rows.append(Row{QStringLiteral("audio"), {}, url, {}, {}, {}, {}});
            add(QStringLiteral("passage"), textAt(part, "passage"));
            for (const Json &q : listAt(part, "questions")) {
                if (!q.is_object()) continue;
                Row row{QStringLiteral("question"), textForm(q.value("prompt", Json())), {}, {}, {}, {}, {}};
                // A question without an id gets the empty id, and a repeated id points m_rowOf at
                // its last row, so answers reach only that row.
                row.questionId = textForm(q.value("id", Json()));
                const QString kind = kindOf(q);
                QStringList options;
                for (const Json &o : listAt(q, "options"))
                    options << textForm(o);
                if (kind == u"mcq" || kind == u"truefalse") {
                    row.control = QStringLiteral("radio");
                    // Radio entries are lettered from A: options ["yes","no"] become "A. yes" and
                    // "B. no".
                    for (int i = 0; i < options.size(); ++i)
                        row.options << QStringLiteral("%1. %2").arg(QChar(char16_t(65 + i)), options[i]);
                } else if (kind == u"matching") {
                    row.control = QStringLiteral("dropdown");
                    row.options = options;
                    row.hint = QStringLiteral("— Chọn —");
                } else if (kind == u"essay" || kind == u"speaking") {
                    row.control = QStringLiteral("lines");
                    row.hint = kind == u"speaking" ? QStringLiteral("Gõ hoặc dùng mic bàn phím để nói…")
                                                   : QStringLiteral("Viết bài của bạn…");
                } else {
                    row.control = QStringLiteral("line");
                    row.hint = QStringLiteral("Câu trả lời…");
                }
                // The index is taken before the append, so it is the new row's own index.
                m_rowOf.insert(row.questionId, int(m_rows.size()));
                m_rows.append(std::move(row));
            }
        }
    }
    endResetModel();
}

void ExamPaperModel::clear() {
    // An empty object has no sections, so this leaves no rows and no answers.
    setPaper(Json::object());
}

void ExamPaperModel::redraw(const QString &questionId) {
    const int row = m_rowOf.value(questionId, -1);
    if (row < 0) return;
    const QModelIndex i = index(row);
    // Only the selection role is announced; a row's other roles do not change after setPaper.
    emit dataChanged(i, i, {SelectedRole});
}

void ExamPaperModel::choose(const QString &questionId, int option) {
    const int row = m_rowOf.value(questionId, -1);
    // Choosing option 1 of a four-option row stores "1"; indexes past the row's options are
    // dropped.
    if (row < 0 || option < 0 || option >= m_rows[row].options.size()) return;
    m_answers[questionId.toStdString()] = QString::number(option).toStdString();
    redraw(questionId);
}

void ExamPaperModel::clearChoice(const QString &questionId) {
    if (!m_rowOf.contains(questionId)) return;
    // The entry stays, holding empty text, which data reads back as -1.
    m_answers[questionId.toStdString()] = "";
    redraw(questionId);
}

void ExamPaperModel::setText(const QString &questionId, const QString &raw) {
    if (!m_rowOf.contains(questionId)) return;
    const std::string id = questionId.toStdString();
    // A field rebuilt with the text it had reports it again; that is no answer of its own.
    if (m_answers.contains(id) && m_raw.value(questionId) == raw) return;
    m_raw.insert(questionId, raw);
    // Raw "  cat " is kept as typed for the field and stored as "cat" among the answers.
    m_answers[id] = raw.trimmed().toStdString();
}

} // namespace orvi
