/*
 * Wraps one text-to-speech engine so that each speak() ends in a single call of its `ended`
 * callback. A turn counter tags every request. speak() bumps the counter, speakAsync() waits for
 * the language to be set and then says the text, and onStateChanged() and finish() ignore anything
 * from an older turn. The callback is moved out before it runs, so a turn can finish at most once.
 */
#include "tutor_speech.h"

#include <QPointer>
#include <QTimer>

namespace orvi {

TutorSpeech::TutorSpeech(QObject *parent) : QObject(parent), m_engine(TextToSpeech::create()) {
    if (m_engine) connect(m_engine.get(), &TextToSpeech::stateChanged, this, &TutorSpeech::onStateChanged);
}

TutorSpeech::~TutorSpeech() {
    m_ended = nullptr;
    if (m_engine) {
        m_engine->disconnect(this);
        m_engine->stop();
    }
}

void TutorSpeech::speak(const QString &text, std::function<void()> ended) {
    // The turn is bumped first, so any pending finishLater() or speakAsync() from the previous
    // speak() finds a stale turn and does nothing.
    const quint64 turn = ++m_turn;
    m_ended = std::move(ended);
    m_started = false;
    if (m_engine) m_engine->stop();
    // The finish is deferred to the event loop so that `ended` never runs inside speak(), even
    // when there is nothing to say.
    if (!m_engine || text.trimmed().isEmpty()) {
        finishLater(turn);
        return;
    }
    speakAsync(text, turn);
}

QCoro::Task<> TutorSpeech::speakAsync(QString text, quint64 turn) {
    QPointer self(this);
    bool voice = false;
    try {
        voice = co_await m_engine->setLanguage(QStringLiteral("en-US"));
    } catch (...) {
        voice = false;
    }
    // The language switch is awaited, so meanwhile the object may be gone, a newer speak() may
    // have begun, or stop() may have already cleared the callback.
    if (!self || turn != m_turn || !m_ended) co_return; // stopped or replaced meanwhile
    if (!voice) {
        finishLater(turn);
        co_return;
    }
    // m_saying makes onStateChanged() ignore the state changes raised inside say(); the state is
    // read once say() returns.
    m_saying = true;
    m_engine->say(text);
    m_saying = false;
    if (m_engine->state() == TextToSpeech::State::Speaking)
        m_started = true;
    else if (m_engine->state() == TextToSpeech::State::Error)
        finishLater(turn);
    // Otherwise an engine that starts later reports Speaking, then Ready.
}

void TutorSpeech::onStateChanged() {
    if (m_saying || !m_ended) return;
    switch (m_engine->state()) {
    case TextToSpeech::State::Speaking:
        m_started = true;
        break;
    case TextToSpeech::State::Error:
        finish(m_turn);
        break;
    case TextToSpeech::State::Ready:
        // Ready ends the turn only after Speaking was seen, so the Ready that follows the stop()
        // in speak() cannot end the new turn early.
        if (m_started) finish(m_turn);
        break;
    }
}

void TutorSpeech::stop() {
    if (m_engine) m_engine->stop();
    finish(m_turn);
}

void TutorSpeech::finish(quint64 turn) {
    if (turn != m_turn || !m_ended) return;
    // The callback is moved out and cleared before the call, so a speak() or stop() made from
    // inside it starts cleanly and this turn cannot fire twice.
    auto ended = std::move(m_ended);
    m_ended = nullptr;
    m_started = false;
    ended();
}

void TutorSpeech::finishLater(quint64 turn) {
    QTimer::singleShot(0, this, [this, turn] { finish(turn); });
}

} // namespace orvi
