#pragma once

#include "json.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace orvi {

// One saved word, kept as the server sent it, with what the list and the search read from it
// worked out once.
struct Word {
    Json record;
    Json rawId;
    QString id; // the id as text: selection and list identity
    QString term;
    QString ipa; // empty when missing
    QString meaning;
    QString termLower;
    QString meaningLower;

    static std::shared_ptr<const Word> from(Json record);
    // "term  ipa", or the term alone without an ipa.
    QString headline() const;
    // Lower-case query, not trimmed: inside the term or inside the meaning.
    bool matches(const QString &lowerQuery) const;
};
using WordPtr = std::shared_ptr<const Word>;

// The words the list shows. A new list is applied as removals, insertions and changes of single
// rows, so the rows that stay keep their delegates (and the list its scroll position).
class VocabListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { IdRole = Qt::UserRole + 1, TermRole, IpaRole, MeaningRole, HeadlineRole, RecordRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<WordPtr> &words() const { return m_words; }
    WordPtr at(int row) const { return row >= 0 && row < m_words.size() ? m_words[row] : nullptr; }
    void setWords(const QList<WordPtr> &next);
    // A new list laid out afresh, for changes too scattered to send row by row.
    void resetTo(const QList<WordPtr> &next);
    // More runs of rows going than this, and the list is laid out afresh instead.
    static constexpr int kMaxRuns = 64;

private:
    QList<WordPtr> m_words;
};

} // namespace orvi
