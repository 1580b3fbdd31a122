#pragma once

#include "json.h"
#include "page_return.h"
#include "question_list_model.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace orvi {

class Api;
class CountdownClock;

// Taking one class test: its questions and answers, the countdown to its deadline with the
// submission when it runs out, and the graded result. The page returns true only when the
// learner leaves the result through "Xong".
//
// The countdown runs on the service's time (the Date of its answers) carried forward by a
// monotonic clock: a device clock that is hours off, or is changed during the test, moves
// nothing. A hand-in that fails on the way (no network, a time-out, the service down) is sent
// again every few seconds until the service accepts it or refuses it for good, so the answers
// of a test whose time ran out are never lost to a passing failure.
class TestTakeState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString testId READ testId WRITE setTestId NOTIFY changed)
    Q_PROPERTY(PageReturn *returnTo READ returnTo WRITE setReturnTo NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QuestionListModel *questions READ questions CONSTANT)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)
    // A hand-in failed on the way and is sent again by itself; "Nộp lại" sends it at once.
    Q_PROPERTY(bool retrying READ retrying NOTIFY changed)
    // Why the last hand-in did not go through, kept in view under the questions; empty otherwise.
    Q_PROPERTY(QString submitProblem READ submitProblem NOTIFY changed)
    Q_PROPERTY(bool hasDeadline READ hasDeadline NOTIFY changed)
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY changed)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY changed)
    Q_PROPERTY(bool urgent READ urgent NOTIFY changed)
    Q_PROPERTY(QColor countdownColor READ countdownColor NOTIFY changed)
    Q_PROPERTY(QColor countdownBackground READ countdownBackground NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QString scoreText READ scoreText NOTIFY changed)
    // One map per graded answer: title ("Câu 1: 2/2") and feedback.
    Q_PROPERTY(QVariantList resultLines READ resultLines NOTIFY changed)
public:
    static inline const QString kLoadFailed = QStringLiteral("Không tải được đề.");
    static inline const QString kAlreadySubmitted = QStringLiteral("Bạn đã nộp bài này rồi.");
    static inline const QString kTimeUp = QStringLiteral("Đã hết giờ làm bài.");
    static inline const QString kSubmitFailed = QStringLiteral("Không nộp được.");
    // At this many seconds or fewer the countdown turns red.
    static constexpr int kUrgentSeconds = 60;
    // Between two tries of a hand-in that failed on the way; the service allows half a minute
    // past the deadline, so several tries fit in it.
    static constexpr int kRetrySeconds = 5;

    explicit TestTakeState(QObject *parent = nullptr);
    // Stops the countdown and tells the class page what the page returns.
    ~TestTakeState() override;

    QString testId() const { return m_testId; }
    void setTestId(const QString &id);
    PageReturn *returnTo() const { return m_returnTo; }
    void setReturnTo(PageReturn *ret);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    QuestionListModel *questions() { return &m_questions; }
    bool submitting() const { return m_submitting; }
    QString submitLabel() const;
    bool retrying() const { return m_retrying; }
    QString submitProblem() const;
    bool hasDeadline() const { return m_deadline.has_value(); }
    std::optional<qint64> deadline() const { return m_deadline; }
    int secondsLeft() const { return m_secondsLeft; }
    // "{MM}:{SS}", minutes not limited to two digits (3725 s is 62:05).
    QString countdownText() const;
    bool urgent() const { return m_secondsLeft <= kUrgentSeconds; }
    QColor countdownColor() const;
    QColor countdownBackground() const;
    bool hasResult() const { return m_result.has_value(); }
    QString scoreText() const;
    QVariantList resultLines() const;
    bool countdownRunning() const;

    Q_INVOKABLE void load();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void choose(int row, int choice) { m_questions.choose(row, choice); }
    Q_INVOKABLE void setAnswer(int row, const QString &text) { m_questions.setAnswer(row, text); }
    // "Xong" on the result: the page closes returning true.
    Q_INVOKABLE void finish();

    // A deadline in epoch milliseconds: an integer as it is, a real number truncated, anything
    // else none.
    static std::optional<qint64> deadlineOf(const Json &value);
    static QString formatCountdown(int seconds);
    // Whether a failed hand-in is the service's last word: a 4xx answer other than "too slow" or
    // "too many". Time-outs, dropped connections and 5xx answers are worth another try.
    static bool refusedForGood(int status);

    QCoro::Task<> loadAsync();
    QCoro::Task<> submitAsync();

    void classBegin() override {}
    void componentComplete() override { load(); }

signals:
    void changed();
    void notice(const QString &text);
    // The view closes the page.
    void closeRequested();

private:
    void startTimer();
    void tick();
    void stopTimer();
    void ensureClock();
    // The service's time now, in epoch milliseconds.
    qint64 serviceNowMs() const;
    void failedOnTheWay();

    QPointer<Api> m_api;
    QString m_testId;
    QPointer<PageReturn> m_returnTo;
    bool m_loading = true;
    QString m_error;
    QuestionListModel m_questions;
    bool m_submitting = false;
    std::optional<Json> m_result;
    std::optional<qint64> m_deadline;
    int m_secondsLeft = 0;
    std::unique_ptr<CountdownClock> m_clock;
    // The service's time at the moment the monotonic clock read m_monotonicAnchor.
    qint64 m_serviceAnchor = 0;
    qint64 m_monotonicAnchor = 0;
    bool m_handInStarted = false; // by the learner or by the countdown
    bool m_retrying = false;
    int m_retryIn = 0; // seconds to the next try
    QString m_refusal;
};

} // namespace orvi
