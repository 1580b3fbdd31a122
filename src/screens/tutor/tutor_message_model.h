#pragma once

#include "json.h"

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace orvi {

// One correction of the learner's English, as the service sends it.
struct TutorCorrection {
    QString wrong;
    QString right;
    QString why; // in Vietnamese
    // "✏️ {wrong} → {right}: {why}"
    QString label() const;
};

// One message of the chat; never changed once made.
struct TutorMsg {
    QString role; // "user" for the learner, "assistant" for the tutor and for failure messages
    QString text;
    std::vector<TutorCorrection> corrections;
    bool isUser() const { return role == QLatin1String("user"); }
};

// The tutor's message from the service's answer; a `reply` that is there but is not text is a
// failed turn (ShapeError). Corrections of another shape than the service's are left out, the
// reply stays.
TutorMsg tutorReplyOf(const Json &answer);

// The chat's messages, oldest first. Messages are only appended, so each new one inserts one
// row and the bubbles before it stay as they are.
class TutorMessageModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the tutor screen's state")
public:
    enum Role { RoleRole = Qt::UserRole + 1, TextRole, FromUserRole, CorrectionsRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void append(TutorMsg msg);
    const std::vector<TutorMsg> &messages() const { return m_messages; }

private:
    std::vector<TutorMsg> m_messages;
};

} // namespace orvi
