#pragma once

#include "json.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace orvi {

// The questions of a class test with the learner's answers. Choosing a choice changes that row
// only; typing stores the text without touching the rows, so a field keeps its cursor.
class QuestionListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        LabelRole = Qt::UserRole + 1, // "Câu 1 · 2 điểm"
        PromptRole,
        InputRole, // "choices", "line" or "lines"
        HintRole,
        ChoicesRole,  // the labels of the choices
        SelectedRole, // the chosen choice, or -1
        AnswerRole,
    };
    struct Question {
        QString id;
        QString label;
        QString prompt;
        QString input;
        QString hint;
        QStringList choices; // what the learner reads
        QStringList values;  // what each choice stores
    };

    static Question from(const Json &record, int index);

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setQuestions(const Json &records);
    const QList<Question> &questions() const { return m_questions; }
    // Stores a typed answer exactly as typed.
    Q_INVOKABLE void setAnswer(int row, const QString &text);
    Q_INVOKABLE void choose(int row, int choice);
    QString answerAt(int row) const;
    // One {questionId, answer} per question, in order; "" for a question left unanswered.
    Json submission() const;

private:
    QList<Question> m_questions;
    QHash<QString, QString> m_answers; // by question id
};

} // namespace orvi
