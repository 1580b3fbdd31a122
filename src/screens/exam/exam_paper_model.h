#pragma once

#include "json.h"

#include <QAbstractListModel>
#include <QHash>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace orvi {

// The running paper as one flat list (section headings, part titles, instructions, listen
// buttons, passages, questions) with the learner's answers by question id. Rows are built from
// the answers every time they show, so a recycled delegate never loses one.
class ExamPaperModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        RowKindRole =
            Qt::UserRole + 1, // "section", "partTitle", "instructions", "audio", "passage", "question"
        TextRole,             // the row's text; a question's prompt
        AudioUrlRole,
        QuestionIdRole,
        ControlRole, // "radio", "dropdown", "lines" or "line"
        OptionsRole, // radio rows "A. option"; drop-down entries as they are
        HintRole,
        SelectedRole, // the chosen option, or -1
        RawTextRole,  // what the learner typed, untrimmed
    };
    struct Row {
        QString kind;
        QString text;
        QString audioUrl;
        QString questionId;
        QString control;
        QStringList options;
        QString hint;
    };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A new paper with no answers.
    void setPaper(const Json &paper);
    void clear();
    const QList<Row> &rows() const { return m_rows; }

    // Stores the option's index as decimal text and redraws that question's row.
    void choose(const QString &questionId, int option);
    // The drop-down's choice cleared: the entry stays, as empty text.
    void clearChoice(const QString &questionId);
    // Keeps the raw text for the field and stores it trimmed, without redrawing.
    void setText(const QString &questionId, const QString &raw);
    // The answers in the order they were first given.
    const Json &answers() const { return m_answers; }
    QString rawText(const QString &questionId) const { return m_raw.value(questionId); }

private:
    void redraw(const QString &questionId);

    QList<Row> m_rows;
    QHash<QString, int> m_rowOf; // question id → row
    Json m_answers = Json::object();
    QHash<QString, QString> m_raw;
};

} // namespace orvi
