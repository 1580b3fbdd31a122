#pragma once

#include "text_to_speech.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace orvi {

// The tutor screen's own speech engine with an end-of-speech notice that always comes: when the
// text has been said, when speaking fails or cannot start, and when it is stopped. The voice loop
// waits for that notice, so a notice that never came would stall it for good. A new speak()
// replaces the one before, whose notice is dropped: the new one's will follow.
class TutorSpeech : public QObject {
    Q_OBJECT
public:
    explicit TutorSpeech(QObject *parent = nullptr);
    ~TutorSpeech() override;

    // Says `text` in American English; `ended` runs once, on the user-interface thread, never
    // inside this call.
    void speak(const QString &text, std::function<void()> ended);
    // Stops any speech at once; its notice runs before this returns.
    void stop();
    bool speaking() const { return bool(m_ended); }

private:
    QCoro::Task<> speakAsync(QString text, quint64 turn);
    void onStateChanged();
    void finish(quint64 turn);
    void finishLater(quint64 turn);

    std::unique_ptr<TextToSpeech> m_engine;
    std::function<void()> m_ended;
    quint64 m_turn = 0;     // the speech the notice belongs to
    bool m_started = false; // the engine said it is speaking this turn's text
    bool m_saying = false;  // inside the engine's say(), whose own state changes are its start
};

} // namespace orvi
