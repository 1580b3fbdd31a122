/*
 * Holds the word snapshots and the list model the wordbook shows. Word::from() reads a server
 * record once into the fields that the rows and the search need. The model holds shared, immutable
 * Words, and setWords() compares a new list against the current one by id. It appends a page,
 * removes runs of gone rows, inserts runs of new rows and signals changed rows. It falls back to a
 * full reset when ids repeat, the order differs, or the changes are too scattered.
 */
#include "vocab_list_model.h"

#include "word_record.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace orvi {

WordPtr Word::from(Json record) {
    auto word = std::make_shared<Word>();
    // A missing id leaves rawId null, so textOf() gives an empty id; several such words then share
    // the id "" and setWords() treats them as repeats.
    word->rawId = record.is_object() && record.contains("id") ? record["id"] : Json();
    word->id = textOf(word->rawId);
    word->term = textAt(record, "term");
    word->ipa = textAt(record, "ipa");
    word->meaning = textAt(record, "meaningVi");
    // The lower-case copies are made once here, so matches() does not lower every word on each
    // query.
    word->termLower = word->term.toLower();
    word->meaningLower = word->meaning.toLower();
    word->record = std::move(record);
    return word;
}

QString Word::headline() const {
    return ipa.isEmpty() ? term : term + QStringLiteral("  ") + ipa;
}

bool Word::matches(const QString &lowerQuery) const {
    return lowerQuery.isEmpty() || termLower.contains(lowerQuery) || meaningLower.contains(lowerQuery);
}

int VocabListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_words.size());
}

QVariant VocabListModel::data(const QModelIndex &index, int role) const {
    const WordPtr word = index.isValid() ? at(index.row()) : nullptr;
    if (!word) return {};
    switch (role) {
    case IdRole:
        return word->id;
    case TermRole:
        return word->term;
    case IpaRole:
        return word->ipa;
    case MeaningRole:
        return word->meaning;
    case HeadlineRole:
        return word->headline();
    case RecordRole:
        return toVariant(word->record);
    default:
        return {};
    }
}

QHash<int, QByteArray> VocabListModel::roleNames() const {
    return {{IdRole, "wordId"},       {TermRole, "term"},         {IpaRole, "ipa"},
            {MeaningRole, "meaning"}, {HeadlineRole, "headline"}, {RecordRole, "record"}};
}

void VocabListModel::resetTo(const QList<WordPtr> &next) {
    beginResetModel();
    m_words = next;
    endResetModel();
}

void VocabListModel::setWords(const QList<WordPtr> &next) {
    // A page loaded below the rows: one insertion at the end, nothing else looked at.
    if (next.size() > m_words.size() && std::equal(m_words.cbegin(), m_words.cend(), next.cbegin())) {
        beginInsertRows({}, int(m_words.size()), int(next.size() - 1));
        m_words.append(next.mid(m_words.size()));
        endInsertRows();
        return;
    }
    // The same objects in the same order mean there is nothing to signal.
    if (next.size() == m_words.size() && std::equal(m_words.cbegin(), m_words.cend(), next.cbegin())) return;
    // Identity is the id as text; with a repeated id rows cannot be told apart: start afresh.
    QHash<QString, qsizetype> nextAt;
    nextAt.reserve(next.size());
    bool unique = true;
    for (qsizetype i = 0; i < next.size() && unique; ++i)
        unique = !nextAt.contains(next[i]->id) && (nextAt.insert(next[i]->id, i), true);
    QSet<QString> current;
    for (qsizetype i = 0; i < m_words.size() && unique; ++i)
        unique = !current.contains(m_words[i]->id) && (current.insert(m_words[i]->id), true);
    if (!unique) {
        beginResetModel();
        m_words = next;
        endResetModel();
        return;
    }

    // A search through thousands of words leaves rows scattered all over: one signal per run
    // would cost the view far more than laying out its few visible rows afresh.
    int runs = 0;
    for (qsizetype i = 0; i < m_words.size() && runs <= kMaxRuns; ++i)
        runs += !nextAt.contains(m_words[i]->id) && (i == 0 || nextAt.contains(m_words[i - 1]->id));
    for (qsizetype i = 0; i < next.size() && runs <= kMaxRuns; ++i)
        runs += !current.contains(next[i]->id) && (i == 0 || current.contains(next[i - 1]->id));
    // Besides the cap, more than 8 runs across over 2000 rows in total also resets the list.
    if (runs > kMaxRuns || (runs > 8 && m_words.size() + next.size() > 2000)) {
        beginResetModel();
        m_words = next;
        endResetModel();
        return;
    }

    // Rows that go, in runs from the end.
    for (qsizetype i = m_words.size() - 1; i >= 0; --i) {
        if (nextAt.contains(m_words[i]->id)) continue;
        const qsizetype last = i;
        while (i > 0 && !nextAt.contains(m_words[i - 1]->id))
            --i;
        beginRemoveRows({}, int(i), int(last));
        m_words.remove(i, last - i + 1);
        endRemoveRows();
    }

    // The rows that stay must keep their order; a reordered list is rebuilt.
    QSet<QString> kept;
    qsizetype previous = -1;
    for (const WordPtr &word : std::as_const(m_words)) {
        // Every remaining row's id is in nextAt, because rows missing from it were just removed.
        const qsizetype at = nextAt.value(word->id);
        // Example: current A B and next B A map to positions 1 then 0; the position drops, so the
        // list is reset.
        if (at < previous) {
            beginResetModel();
            m_words = next;
            endResetModel();
            return;
        }
        previous = at;
        kept.insert(word->id);
    }

    // New rows in runs, changed rows one by one.
    qsizetype row = 0;
    for (qsizetype i = 0; i < next.size();) {
        if (kept.contains(next[i]->id)) {
            // A different object with an equal record is swapped in silently; dataChanged is
            // emitted only when the record differs.
            if (m_words[row] != next[i] && m_words[row]->record != next[i]->record) {
                m_words[row] = next[i];
                emit dataChanged(index(int(row)), index(int(row)));
            } else {
                m_words[row] = next[i];
            }
            ++row;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < next.size() && !kept.contains(next[end]->id))
            ++end;
        beginInsertRows({}, int(row), int(row + end - i - 1));
        // The rows are inserted as nulls and filled before endInsertRows(), so the view only ever
        // reads complete rows.
        m_words.insert(row, end - i, nullptr);
        for (qsizetype k = i; k < end; ++k)
            m_words[row + k - i] = next[k];
        endInsertRows();
        row += end - i;
        i = end;
    }
}

} // namespace orvi
