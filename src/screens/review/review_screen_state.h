#pragma once

#include "json.h"
#include "review_json.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <optional>

namespace orvi {

class Api;

// The review tab: today's due cards in the server's order, the one on show (front or back), the
// grades sent for them, today's progress and the streak.
class ReviewScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool revealed READ revealed NOTIFY changed)
    Q_PROPERTY(bool done READ done NOTIFY changed)
    Q_PROPERTY(bool celebrate READ celebrate NOTIFY changed)
    Q_PROPERTY(int reviewed READ reviewed NOTIFY changed)
    Q_PROPERTY(int cardCount READ cardCount NOTIFY changed)
    Q_PROPERTY(bool hasCard READ hasCard NOTIFY changed)
    Q_PROPERTY(QString cardId READ cardId NOTIFY changed)
    Q_PROPERTY(QString term READ term NOTIFY changed)
    Q_PROPERTY(QString ipa READ ipa NOTIFY changed)
    Q_PROPERTY(QString meaningVi READ meaningVi NOTIFY changed)
    Q_PROPERTY(QString quotedSentence READ quotedSentence NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool hasStats READ hasStats NOTIFY changed)
    Q_PROPERTY(int ringDone READ ringDone NOTIFY changed)
    Q_PROPERTY(int ringGoal READ ringGoal NOTIFY changed)
    Q_PROPERTY(int streak READ streak NOTIFY changed)
    Q_PROPERTY(QVariantList grades READ grades CONSTANT)
public:
    static inline const QString kLoadFailed =
        QStringLiteral("Không tải được dữ liệu. Kiểm tra mạng / máy chủ.");
    static inline const QString kGradeFailed = QStringLiteral("Lỗi lưu kết quả ôn — thử lại.");
    static constexpr std::chrono::milliseconds kGradeFailedNotice{4000};
    // Slower horizontal swipes than this, in logical pixels per second, are no swipe at all.
    static constexpr double kSwipeSpeed = 100;

    using Speaker = std::function<void(const QString &)>;

    // Starts loading at once.
    explicit ReviewScreenState(QObject *parent = nullptr);
    ~ReviewScreenState() override;

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool revealed() const { return m_revealed; }
    // The last load found no due cards.
    bool done() const { return m_done; }
    // The confetti's fire flag: a load found nothing due after the previous successful load found
    // cards. The first load never celebrates.
    bool celebrate() const { return m_celebrate; }
    int reviewed() const { return m_reviewed; }
    int cardCount() const { return int(m_cards.size()); }
    bool hasCard() const { return !m_cards.isEmpty(); }
    QString cardId() const { return hasCard() ? m_cards.first().id : QString(); }
    QString term() const { return hasCard() ? m_cards.first().term : QString(); }
    // Empty when the word has none.
    QString ipa() const { return hasCard() ? m_cards.first().ipa : QString(); }
    QString meaningVi() const { return hasCard() ? m_cards.first().meaningVi : QString(); }
    // "\"{sourceSentence}\"", or empty when the word has none.
    QString quotedSentence() const;
    // "{n} thẻ cần ôn hôm nay", or "Bạn đã ôn hết hôm nay 🎉" when no card is left.
    QString subtitle() const;
    bool hasStats() const { return m_hasStats; }
    int ringDone() const { return m_reviewed; }
    // Reviewed plus the server's count of cards due today when it last loaded, at least 1.
    int ringGoal() const;
    int streak() const { return m_streak; }
    // The grade buttons in their order: {grade, label, hint, tone}, tone a semantic colour's name.
    static QVariantList grades();

    Q_INVOKABLE void load();
    QCoro::Task<> loadAsync();
    Q_INVOKABLE void reveal();
    // "forgot", "hard", "ok" or "easy"; ignored while a grade is under way, no card shows or the
    // card shows its front.
    Q_INVOKABLE void grade(const QString &grade);
    QCoro::Task<> gradeAsync(QString grade);
    // The grade of the button at this place (0 to 3), for the number keys.
    Q_INVOKABLE void gradeAt(int index);
    // A horizontal swipe on the card ended at this speed (positive to the right).
    Q_INVOKABLE void swipe(double velocityX);
    // A sideways drag on the card, at these horizontal positions: its speed when it ends is the
    // distance covered over its last moments, so one quick twitch of a slow drag is no swipe.
    Q_INVOKABLE void dragBegan(double x);
    Q_INVOKABLE void dragMoved(double x);
    Q_INVOKABLE void dragEnded();
    // The window that speed is measured over.
    static constexpr std::chrono::milliseconds kSwipeWindow{100};
    struct DragSample {
        qint64 ms = 0;
        double x = 0;
    };
    // Logical pixels per second at `endMs`, from samples in time order: over the last
    // kSwipeWindow, or the whole drag when it was shorter. 0 for a pointer held still so long.
    static double swipeSpeed(const QList<DragSample> &samples, qint64 endMs);
    // A monotonic clock in milliseconds, for tests.
    void setClock(std::function<qint64()> ms) { m_clock = std::move(ms); }
    // Says the shown card's word.
    Q_INVOKABLE void speak();

    // For tests: what speaking a word does, in place of the application's pronouncer.
    void setSpeaker(Speaker speaker) { m_speaker = std::move(speaker); }
    bool busy() const { return m_busy; }

    // A text field has the keys: the review's own keys rest.
    Q_INVOKABLE static bool editsText(QObject *item);
    // A control that presses itself with Space and Enter.
    Q_INVOKABLE static bool takesSpace(QObject *item);

signals:
    void changed();
    // A transient notice for this long.
    void notice(const QString &text, int ms);

private:
    QPointer<Api> m_api;
    Speaker m_speaker;
    std::function<qint64()> m_clock;
    QList<DragSample> m_drag;
    QList<ReviewCard> m_cards;
    bool m_loading = true;
    bool m_revealed = false;
    bool m_busy = false;
    bool m_done = false;
    bool m_celebrate = false;
    // The previous successful load found cards.
    bool m_lastLoadHadCards = false;
    int m_reviewed = 0;
    QString m_error;
    bool m_hasStats = false;
    std::optional<qint64> m_dueToday;
    int m_streak = 0;
    quint64 m_loadSerial = 0;
};

} // namespace orvi
