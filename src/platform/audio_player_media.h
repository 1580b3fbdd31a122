#pragma once

#include "audio_player.h"

#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>

class QAudioOutput;
class QMediaPlayer;

namespace orvi {

// Qt Multimedia's player on the default output. QMediaPlayer tells of failures only after play()
// has returned, so each play waits for the first sign of sound, an error, or the start limit.
class MediaAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kStartLimit{3000};

    explicit MediaAudioPlayer(QObject *parent = nullptr);
    ~MediaAudioPlayer() override;

    QCoro::Task<Outcome> play(QUrl url) override;
    void stop() override;

    // For tests: how long a play may take to begin.
    void setStartLimit(std::chrono::milliseconds limit) { m_startLimit = limit; }

private:
    // One play's wait; shared with the waiting coroutine, which may outlive the player.
    struct Attempt {
        std::optional<Outcome> outcome;
        std::coroutine_handle<> waiter;
        void settle(Outcome o);
    };
    struct AttemptAwaiter {
        std::shared_ptr<Attempt> attempt;
        bool await_ready() const noexcept { return attempt->outcome.has_value(); }
        void await_suspend(std::coroutine_handle<> h) noexcept { attempt->waiter = h; }
        Outcome await_resume() const noexcept { return *attempt->outcome; }
    };

    void settle(Outcome outcome);
    void checkStarted();

    QMediaPlayer *m_player;
    QAudioOutput *m_output;
    QTimer m_startTimer;
    std::shared_ptr<Attempt> m_attempt;
    std::chrono::milliseconds m_startLimit = kStartLimit;
};

} // namespace orvi
