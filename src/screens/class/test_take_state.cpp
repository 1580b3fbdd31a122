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
    return m_submitting ? QStringLiteral("Đang chấm…") : QStringLiteral("Nộp bài");
}

QString TestTakeState::formatCountdown(int seconds) {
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
        deadline = deadlineOf(valueAt(valueAt(answer, "test"), "deadline"));
    } catch (...) {
        failed = true;
    }
    if (!self) co_return;
    if (failed) {
        m_error = kLoadFailed;
    } else {
        m_questions.setQuestions(questions);
        m_deadline = deadline;
    }
    m_loading = false;
    emit changed();
    if (!failed && m_deadline) startTimer();
}

void TestTakeState::startTimer() {
    stopTimer();
    if (!m_clock) {
        m_clock = CountdownClock::make();
        connect(m_clock.get(), &CountdownClock::tick, this, &TestTakeState::tick);
    }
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
    if (!m_deadline || !m_clock) return;
    // The server's deadline against the device's clock, and nothing else.
    m_secondsLeft = classes::secondsLeft(*m_deadline, m_clock->nowMs());
    emit changed();
    if (m_secondsLeft >= 1) return;
    stopTimer();
    if (!m_submitting && !m_result) submit();
}

void TestTakeState::submit() {
    submitAsync();
}

QCoro::Task<> TestTakeState::submitAsync() {
    if (m_submitting) co_return;
    // Once the learner or the clock has submitted, the countdown is over for good.
    stopTimer();
    m_submitting = true;
    emit changed();

    QPointer self(this);
    const Json answers = m_questions.submission();
    try {
        if (!m_api) throw TransportError("no client");
        Json result = co_await m_api->classTestSubmit(m_testId, answers);
        if (!self) co_return;
        // A medium haptic pulse belongs here; desktops have none.
        m_result = std::move(result);
        m_submitting = false;
        emit changed();
        co_return;
    } catch (const ApiException &e) {
        if (!self) co_return;
        m_submitting = false;
        emit changed();
        emit notice(e.error() == u"already_submitted" ? kAlreadySubmitted
                    : e.error() == u"time_up"         ? kTimeUp
                                                      : kSubmitFailed);
    } catch (...) {
        if (!self) co_return;
        m_submitting = false;
        emit changed();
        emit notice(kSubmitFailed);
    }
}

void TestTakeState::finish() {
    if (!m_result) return;
    if (m_returnTo) m_returnTo->setResult(true);
    emit closeRequested();
}

} // namespace orvi
