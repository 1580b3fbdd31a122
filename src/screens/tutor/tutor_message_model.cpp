#include "tutor_message_model.h"

namespace orvi {

QString TutorCorrection::label() const {
    return QStringLiteral("✏️ %1 → %2: %3").arg(wrong, right, why);
}

int TutorMessageModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant TutorMessageModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const TutorMsg &msg = m_messages[std::size_t(index.row())];
    switch (role) {
    case RoleRole:
        return msg.role;
    case TextRole:
        return msg.text;
    case FromUserRole:
        return msg.isUser();
    case CorrectionsRole: {
        QStringList labels;
        for (const auto &c : msg.corrections)
            labels << c.label();
        return labels;
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> TutorMessageModel::roleNames() const {
    return {
        {RoleRole, "role"}, {TextRole, "text"}, {FromUserRole, "fromUser"}, {CorrectionsRole, "corrections"}};
}

void TutorMessageModel::append(TutorMsg msg) {
    const int row = rowCount();
    beginInsertRows({}, row, row);
    m_messages.push_back(std::move(msg));
    endInsertRows();
}

} // namespace orvi
