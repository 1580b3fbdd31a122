/*
 * A list model of grammar issue records for the write screen's cards, each role reading one field
 * of a record. `reset` replaces every record and clears the selection. `applyFix` takes the issue
 * list after one correction: it removes the rows the same remapping drops, then updates the
 * positions of the rows that stay. `setSelected` tracks at most one selected row and notifies only
 * the rows whose state changed.
 */
#include "issue_list_model.h"

#include "issue_record.h"
#include "remap_issues.h"

namespace orvi {

namespace {
QString text(const Json &record, const char *key) {
    return QString::fromStdString(write::textOf(record, key));
}
// A wording that begins or ends with a space shows its spaces ("␣,"), or a card about spacing
// would show nothing to strike through.
QString shown(const QString &wording) {
    // Every plain space is swapped, not only the edge ones: "a b " shows as "a␣b␣".
    if (wording.isEmpty() || (!wording.front().isSpace() && !wording.back().isSpace())) return wording;
    QString out = wording;
    out.replace(u' ', u'\u2423');
    return out;
}
QString listedType(const Json &record) {
    // A record with no type, or an empty one, is listed as "style".
    const QString type = text(record, "type");
    return type.isEmpty() ? QStringLiteral("style") : type;
}
} // namespace

QColor typeColorRaw(const QString &type) {
    if (type == u"spelling") return QColor::fromRgba(0xFFEF4444);
    if (type == u"grammar") return QColor::fromRgba(0xFF14B8A6);
    if (type == u"punctuation") return QColor::fromRgba(0xFFF59E0B);
    if (type == u"capitalization") return QColor::fromRgba(0xFF10B981);
    // Any other type, "style" and an empty one included, gets this last color.
    return QColor::fromRgba(0xFF9494AB);
}

int IssueListModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant IssueListModel::data(const QModelIndex &index, int role) const {
    // Rows past the records yield an empty value rather than reading out of range.
    if (!index.isValid() || index.row() >= int(m_records.size())) return {};
    const Json &r = m_records[std::size_t(index.row())];
    switch (role) {
    case StartRole:
        // A start or end that `positionOf` cannot give reads as 0.
        return qint64(write::positionOf(r, "start").value_or(0));
    case EndRole:
        return qint64(write::positionOf(r, "end").value_or(0));
    case TypeRole:
        return listedType(r);
    case LabelRole: {
        const QString label = text(r, "label");
        return label.isEmpty() ? listedType(r) : label;
    }
    case WrongRole:
        return shown(text(r, "wrong"));
    case RightRole:
        return shown(text(r, "right"));
    case WhyRole:
        return text(r, "why");
    case ColorRole:
        return typeColorRaw(text(r, "type"));
    case SelectedRole:
        return index.row() == m_selected;
    case AccessibleRole: {
        // What a screen reader says for the card: the kind, then the change it proposes.
        const QString label = data(index, LabelRole).toString();
        // Uses the raw wording, not the space-marked form from `shown`.
        return QStringLiteral("%1: %2 → %3").arg(label, text(r, "wrong"), text(r, "right"));
    }
    case FixNameRole:
        return QStringLiteral("Sửa: %1 → %2").arg(text(r, "wrong"), text(r, "right"));
    }
    return {};
}

QHash<int, QByteArray> IssueListModel::roleNames() const {
    // `RightRole` reaches the views as "correction" and `AccessibleRole` as "spoken".
    return {{StartRole, "start"},       {EndRole, "end"},        {TypeRole, "type"},
            {LabelRole, "label"},       {WrongRole, "wrong"},    {RightRole, "correction"},
            {WhyRole, "why"},           {ColorRole, "color"},    {SelectedRole, "selected"},
            {AccessibleRole, "spoken"}, {FixNameRole, "fixName"}};
}

void IssueListModel::reset(std::vector<Json> records) {
    beginResetModel();
    m_records = std::move(records);
    // The selection is cleared along with the rows.
    m_selected = -1;
    endResetModel();
}

// `next` must be the same remapping run over the real records, so that after the removals it lines
// up row for row with what is left; the assertion below checks the sizes.
void IssueListModel::applyFix(std::size_t fixed, std::int64_t start, std::int64_t end, std::int64_t delta,
                              std::vector<Json> next) {
    // Which rows stay: the same remapping run over records that carry their row.
    std::vector<Json> probes;
    probes.reserve(m_records.size());
    for (std::size_t i = 0; i < m_records.size(); ++i)
        probes.push_back(Json{{"start", write::positionOf(m_records[i], "start").value_or(0)},
                              {"end", write::positionOf(m_records[i], "end").value_or(0)},
                              {"row", i}});
    std::vector<bool> keep(m_records.size(), false);
    // Each probe carries its old row under "row", so the rows that come back from the remap are
    // the rows to keep.
    for (const Json &p : write::remapIssuesAfterFix(probes, fixed, start, end, delta))
        keep[p["row"].get<std::size_t>()] = true;

    const int oldSelected = m_selected;
    m_selected = -1;
    // Walks from the end and removes each run of dropped rows in one step, so the indexes still to
    // visit are unchanged. With keep = T,F,F,T,F, row 4 goes first, then rows 1–2 together.
    for (int row = int(m_records.size()) - 1; row >= 0;) {
        if (keep[std::size_t(row)]) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !keep[std::size_t(first - 1)])
            --first;
        beginRemoveRows({}, first, row);
        m_records.erase(m_records.begin() + first, m_records.begin() + row + 1);
        endRemoveRows();
        row = first - 1;
    }
    Q_ASSERT(m_records.size() == next.size());
    for (std::size_t i = 0; i < next.size(); ++i) {
        // Only rows whose record differs from the remapped one report new start and end.
        const bool moved = next[i] != m_records[i];
        m_records[i] = std::move(next[i]);
        if (moved) emit dataChanged(index(int(i)), index(int(i)), {StartRole, EndRole});
    }
    // The selection was dropped above, so every row is told its selected state may have changed.
    if (oldSelected >= 0 && !m_records.empty())
        emit dataChanged(index(0), index(int(m_records.size()) - 1), {SelectedRole});
}

// Both the old and the new row are notified; a row outside the records, such as -1, sends nothing
// for that side.
void IssueListModel::setSelected(int row) {
    if (row == m_selected) return;
    const int old = m_selected;
    m_selected = row;
    if (old >= 0 && old < int(m_records.size())) emit dataChanged(index(old), index(old), {SelectedRole});
    if (row >= 0 && row < int(m_records.size())) emit dataChanged(index(row), index(row), {SelectedRole});
}

} // namespace orvi
