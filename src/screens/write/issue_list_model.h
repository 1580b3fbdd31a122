#pragma once

#include "json.h"

#include <QAbstractListModel>
#include <QColor>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace orvi {

// The issues of the last check, one card each. A fix removes its card (and those it overlapped)
// and moves the later ones, so the cards that stay keep their delegates and the keyboard focus.
class IssueListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role {
        StartRole = Qt::UserRole + 1,
        EndRole,
        TypeRole,  // as listed: "style" when missing
        LabelRole, // the chip: the label, else the type
        WrongRole, // as the card shows it: spaces at either end visible
        RightRole,
        WhyRole,
        ColorRole,
        SelectedRole,
        AccessibleRole, // the card for assistive technology
        FixNameRole,    // its "Sửa" button for assistive technology
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const std::vector<Json> &records() const { return m_records; }
    int selected() const { return m_selected; }

    // A new list from a check: every card is new.
    void reset(std::vector<Json> records);
    // The list after issue `fixed` covering [start, end) became `delta` longer; `next` is what
    // remapIssuesAfterFix gave for the same arguments.
    void applyFix(std::size_t fixed, std::int64_t start, std::int64_t end, std::int64_t delta,
                  std::vector<Json> next);
    void setSelected(int row);

private:
    std::vector<Json> m_records;
    int m_selected = -1;
};

// The colour of an issue's type; anything else, or none, is neutral grey. Fixed in both themes.
QColor typeColorRaw(const QString &type);

} // namespace orvi
