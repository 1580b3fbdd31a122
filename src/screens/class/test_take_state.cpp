/*
 * Drives one test attempt. componentComplete() loads the questions and deadline. startTimer()
 * anchors the service's time to the monotonic clock and ticks each second, and submitAsync() hands
 * the answers in. tick() recomputes the seconds left and submits at zero; while a hand-in is
 * retrying, it counts down to the next try instead. The flags m_submitting, m_retrying,
 * m_handInStarted and m_result decide which steps may run, and once a result exists, ticks and
 * submits do nothing.
 */
#include "test_take_state.h"

#include "api.h"
#include "api_exception.h"
#include "class_json.h"
#include "countdown_clock.h"
#include "page_return.h"

#include <QVariantMap>
#include <cmath>
#include <limits>

namespace orvi {

using namespace classes;

TestTakeState::TestTakeState(QObject *parent) : QObject(parent), m_api(Api::instance()), m_questions(this) {}

TestTakeState::~TestTakeState() {
    stopTimer();
    // finish() reports false here unless "Xong" set the result to true first.
    if (m_returnTo) m_returnTo->finish();
}

void TestTakeState::setTestId(const QString &id) {
    if (id == m_testId) return;
    m_testId = id;
    emit changed();
}

void TestTakeState::setReturnTo(PageReturn *ret) {
    if (ret == m_returnTo) return;
    m_returnTo = ret;
    emit changed();
}

QString TestTakeState::submitLabel() const {
    if (m_submitting) return QStringLiteral("Đang chấm…");
    return m_retrying ? QStringLiteral("Nộp lại") : QStringLiteral("Nộp bài");
}

QString TestTakeState::submitProblem() const {
    // A refusal for good is shown as it is; while retrying, the text names the seconds until the
    // next try.
    if (!m_retrying) return m_refusal;
    if (m_submitting) return QStringLiteral("Không nộp được. Đang thử lại…");
    return QStringLiteral("Không nộp được. Tự thử lại sau %1 giây.").arg(m_retryIn);
}

bool TestTakeState::refusedForGood(int status) {
    // For example, 404 or 409 are final, while 408, 429, any 5xx and anything below 400 lead to
    // another try.
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

QString TestTakeState::formatCountdown(int seconds) {
    // Negative input clamps to 0, giving "00:00"; 65 gives "01:05".
    const int s = std::max(0, seconds);
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString TestTakeState::countdownText() const {
    return formatCountdown(m_secondsLeft);
}

QColor TestTakeState::countdownColor() const {
    return urgent() ? QColor(0xFFEF4444) : QColor(0xFF0F766E);
}

QColor TestTakeState::countdownBackground() const {
    QColor c = urgent() ? QColor(0xFFEF4444) : QColor(0xFF14B8A6);
    c.setAlphaF(0.12f);
    return c;
}

QString TestTakeState::scoreText() const {
    if (!m_result) return {};
    return QStringLiteral("%1/%2").arg(inserted(*m_result, "score"), inserted(*m_result, "maxScore"));
}

QVariantList TestTakeState::resultLines() const {
    QVariantList lines;
    if (!m_result) return lines;
    int n = 0;
    for (const Json &answer : listAt(*m_result, "answers")) {
        ++n;
        lines.append(
            QVariantMap{{QStringLiteral("title"), QStringLiteral("Câu %1: %2/%3")
                                                      .arg(QString::number(n), inserted(answer, "points"),
                                                           inserted(answer, "maxPoints"))},
                        {QStringLiteral("feedback"), textAt(answer, "feedback")}});
    }
    return lines;
}

bool TestTakeState::countdownRunning() const {
    return m_clock && m_clock->running();
}

std::optional<qint64> TestTakeState::deadlineOf(const Json &value) {
    return classes::deadlineOf(value);
}

void TestTakeState::load() {
    loadAsync();
}

QCoro::Task<> TestTakeState::loadAsync() {
    m_error.clear();
    emit changed();

    QPointer self(this);
    Json questions;
    std::optional<qint64> deadline;
    bool failed = false;
    try {
        if (!m_api) throw TransportError("no client");
        const Json answer = co_await m_api->classTestGet(m_testId);
        questions = listAt(answer, "questions");
        // The deadline sits inside the test object. A missing test or deadline leaves it empty, so
        // no countdown starts.
        deadline = deadlineOf(valueAt(valueAt(answer, "test"), "deadline"));
    } catch (...) {
        failed = true;
    }
    if (!self) co_return;
    // A failed load keeps whatever questions and deadline were already there.
    if (failed) {
        m_error = kLoadFailed;
    } else {
        m_questions.setQuestions(questions);
        m_deadline = deadline;
    }
    m_loading = false;
    emit changed();
    // The timer starts only after the view has the new state, and never for a test without a
    // deadline.
    if (!failed && m_deadline) startTimer();
}

void TestTakeState::ensureClock() {
    if (m_clock) return;
    m_clock = CountdownClock::make();
    connect(m_clock.get(), &CountdownClock::tick, this, &TestTakeState::tick);
}

qint64 TestTakeState::serviceNowMs() const {
    // With the anchor at 1,000,000 and 2,500 ms passed on the monotonic clock since it was taken,
    // this gives 1,002,500.
    return m_serviceAnchor + (m_clock->monotonicMs() - m_monotonicAnchor);
}

void TestTakeState::startTimer() {
    stopTimer();
    ensureClock();
    // The deadline is the service's, and so is the time it is measured against: the Date of the
    // answer that brought it. The device clock stands in only when the service sent no date.
    const std::optional<qint64> service = m_api ? m_api->serverNowMs() : std::nullopt;
    m_serviceAnchor = service ? *service : m_clock->nowMs();
    // Both anchors are taken together, so later readings depend only on monotonic time passed
    // since this point.
    m_monotonicAnchor = m_clock->monotonicMs();
    QPointer self(this);
    tick();
    // The first tick may have submitted already: a deadline that has passed.
    if (!self || !m_clock || m_submitting || m_result || m_secondsLeft < 1) return;
    m_clock->start();
}

void TestTakeState::stopTimer() {
    if (m_clock) m_clock->stop();
}

void TestTakeState::tick() {
    // Once a result exists, ticks do nothing, even if the clock still runs.
    if (!m_clock || m_result) return;
    // Deadline 10,000 with service time 8,200 gives 2 seconds, since 1.8 is rounded up.
    if (m_deadline) m_secondsLeft = classes::secondsLeft(*m_deadline, serviceNowMs());
    if (m_retrying) {
        if (m_submitting) return;
        // Starting from 5, ticks show 4, 3, 2 and 1, and the fifth tick sends the next try. No try
        // is sent while one is still under way.
        if (--m_retryIn > 0) {
            emit changed();
            return;
        }
        submit();
        return;
    }
    emit changed();
    // A test without a deadline never hands itself in.
    if (!m_deadline || m_secondsLeft >= 1) return;
    stopTimer();
    // m_handInStarted stops the clock from sending a test again once the learner or an earlier
    // tick has handed it in.
    if (!m_submitting && !m_handInStarted) submit();
}

void TestTakeState::submit() {
    submitAsync();
}

void TestTakeState::failedOnTheWay() {
    // Only the first failure of a run shows the notice; later ones change only the banner.
    const bool first = !m_retrying;
    m_retrying = true;
    m_retryIn = kRetrySeconds;
    m_refusal.clear();
    m_submitting = false;
    // The clock that counted down also paces the tries, and keeps the banner true meanwhile.
    ensureClock();
    // The clock that submitAsync stopped is started again to pace the tries. tick() takes the
    // retry branch because m_retrying is set.
    m_clock->start();
    emit changed();
    if (first) emit notice(kSubmitFailed);
}

QCoro::Task<> TestTakeState::submitAsync() {
    // A press while a hand-in is under way, or after a result, is ignored. A press during the
    // retry wait sends at once.
    if (m_submitting || m_result) co_return;
    // Once the learner or the clock has submitted, the countdown is over for good.
    stopTimer();
    m_handInStarted = true;
    m_submitting = true;
    emit changed();

    QPointer self(this);
    // Answers are read from the model at each try, so edits made between tries are sent with the
    // next one.
    const Json answers = m_questions.submission();
    try {
        if (!m_api) throw TransportError("no client");
        Json result = co_await m_api->classTestSubmit(m_testId, answers);
        if (!self) co_return;
        // A medium haptic pulse belongs here; desktops have none.
        m_result = std::move(result);
        m_submitting = false;
        m_retrying = false;
        m_refusal.clear();
        stopTimer();
        emit changed();
        co_return;
    } catch (const ApiException &e) {
        if (!self) co_return;
        // Only a refusal for good falls through to set m_refusal; every other status goes to the
        // retry path.
        if (!refusedForGood(e.status())) {
            failedOnTheWay();
            co_return;
        }
        m_refusal = e.error() == u"already_submitted" ? kAlreadySubmitted
                    : e.error() == u"time_up"         ? kTimeUp
                                                      : kSubmitFailed;
    } catch (...) {
        if (!self) co_return;
        failedOnTheWay();
        co_return;
    }
    // Refused for good: no more tries by itself; the learner may still press "Nộp bài".
    m_submitting = false;
    m_retrying = false;
    stopTimer();
    emit changed();
    emit notice(m_refusal);
}

void TestTakeState::finish() {
    // Without a graded result "Xong" does nothing, so the page cannot return true early.
    if (!m_result) return;
    if (m_returnTo) m_returnTo->setResult(true);
    emit closeRequested();
}

} // namespace orvi
