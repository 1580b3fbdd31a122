#pragma once

#include "json.h"
#include "question_card_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace orvi {

class Api;

// The drill tab: the chosen level and kind, the set fetched for them, the question on show and
// the score of the set, which lives on this screen only.
class DrillScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString level READ level WRITE setLevel NOTIFY changed)
    Q_PROPERTY(QString skill READ skill WRITE setSkill NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)
    Q_PROPERTY(int index READ index NOTIFY changed)
    Q_PROPERTY(int answered READ answered NOTIFY changed)
    Q_PROPERTY(int correct READ correct NOTIFY changed)
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QuestionCardState *card READ card NOTIFY changed)
    Q_PROPERTY(int percent READ percent NOTIFY changed)
    Q_PROPERTY(QString score READ score NOTIFY changed)
    Q_PROPERTY(QString scoreLine READ scoreLine NOTIFY changed)
    Q_PROPERTY(QString scoreTone READ scoreTone NOTIFY changed)
    Q_PROPERTY(QVariantList levels READ levels CONSTANT)
    Q_PROPERTY(QVariantList skills READ skills CONSTANT)
    // The cards of this set answered wrongly, in the order met (see drill_review.h).
    Q_PROPERTY(QVariantList wrongCards READ wrongCards NOTIFY changed)
    // Said on the summary when the bank had fewer different questions than a set asks for.
    Q_PROPERTY(QString shortSetNote READ shortSetNote NOTIFY changed)
public:
    // The questions a set asks the service for.
    static constexpr int kSetSize = 10;
    static inline const QString kLoadFailed =
        QStringLiteral("Không tải được bài tập. Kiểm tra mạng rồi thử lại.");

    explicit DrillScreenState(QObject *parent = nullptr);
    ~DrillScreenState() override;

    QString level() const { return m_level; }
    void setLevel(const QString &level);
    QString skill() const { return m_skill; }
    void setSkill(const QString &skill);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    int count() const { return int(m_items.size()); }
    int index() const { return m_index; }
    int answered() const { return m_answered; }
    int correct() const { return m_correct; }
    // "setup" while there is no set, "runner" while a question shows, "summary" after the last.
    QString view() const;
    // The question on show; null on the setup view and the summary.
    QuestionCardState *card() const { return m_card; }
    // Share of the answered questions that were right, rounded half away from zero.
    int percent() const;
    // "2/3"
    QString score() const;
    // "Đúng 67%. Luyện thêm nhé!"
    QString scoreLine() const;
    // "high" from 70, "low" under 40, "mid" between.
    QString scoreTone() const;
    QVariantList wrongCards() const { return m_wrong; }
    QString shortSetNote() const;
    // The chips, as {value, label}, in the order shown.
    static QVariantList levels();
    static QVariantList skills();

    // Fetches a new set for the chosen level and kind. A set already on show stays until the
    // new one arrives; a failure keeps it and leaves the message for the setup view.
    Q_INVOKABLE void start();
    QCoro::Task<> startAsync();
    // Back to the setup view, with the choices kept.
    Q_INVOKABLE void chooseAnother();
    Q_INVOKABLE void next();

    // A text field has the keys: the drill's own keys rest.
    Q_INVOKABLE static bool editsText(QObject *item);
    // A control that presses itself with Space.
    Q_INVOKABLE static bool takesSpace(QObject *item);

signals:
    void changed();

private:
    void onAnswered(bool right);
    // Replaces the card after a change of set or question.
    void showCard();

    QPointer<Api> m_api;
    QString m_level = QStringLiteral("B1");
    QString m_skill;
    bool m_loading = false;
    QString m_error;
    Json m_items = Json::array();
    int m_index = 0;
    int m_answered = 0;
    int m_correct = 0;
    QPointer<QuestionCardState> m_card;
    QVariantList m_wrong;
};

} // namespace orvi
