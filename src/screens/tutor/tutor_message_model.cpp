/*
 * Turns the tutor service's answer into an assistant message and holds the chat as an append-only
 * list model for QML. tutorReplyOf reads the reply text and the corrections, skipping entries of
 * another shape. append inserts one row at the end. data serves each message's role, text, user
 * flag and correction labels.
 */
#include "tutor_message_model.h"

#include "api_exception.h"

namespace orvi {

namespace {
QString textOf(const Json &object, const char *key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}
} // namespace

TutorMsg tutorReplyOf(const Json &answer) {
    TutorMsg msg{QStringLiteral("assistant"), {}, {}};
    // A missing or null reply leaves the text empty; only a reply of another type makes the turn
    // fail.
    if (const auto reply = answer.find("reply"); reply != answer.end() && !reply->is_null()) {
        if (!reply->is_string()) throw ShapeError("reply is not text");
        msg.text = QString::fromStdString(reply->get<std::string>());
    }
    if (const auto list = answer.find("corrections"); list != answer.end() && list->is_array())
        for (const Json &c : *list) {
            if (!c.is_object()) continue;
            TutorCorrection correction{textOf(c, "wrong"), textOf(c, "right"), textOf(c, "why")};
            // A correction with neither a wrong nor a right text says nothing and is dropped; one
            // with only one of them, or without a why, is kept.
            if (correction.wrong.isEmpty() && correction.right.isEmpty()) continue;
            msg.corrections.push_back(std::move(correction));
        }
    return msg;
}

QString TutorCorrection::label() const {
    // The three arguments are filled in one pass, so a "%1" inside the wrong text is not taken for
    // a place of right or why.
    return QStringLiteral("✏️ %1 → %2: %3").arg(wrong, right, why);
}

int TutorMessageModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_messages.size());
}

QVariant TutorMessageModel::data(const QModelIndex &index, int role) const {
    // Rows out of range give an empty QVariant instead of indexing past the vector.
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const TutorMsg &msg = m_messages[std::size_t(index.row())];
    switch (role) {
    case RoleRole:
        return msg.role;
    case TextRole:
        return msg.text;
    case FromUserRole:
        return msg.isUser();
    // The labels are built on each read; only the corrections themselves are stored.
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
