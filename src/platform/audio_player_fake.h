#pragma once

#include "audio_player.h"

#include <QStringList>
#include <memory>
#include <stdexcept>

namespace orvi {

// What the fake players of a test were asked to do, in order, and how their plays end.
struct PlaybackLog {
    QStringList calls;                                            // "play http://…", "stop"
    AudioPlayer::Outcome outcome = AudioPlayer::Outcome::Started; // what every play gives
    bool throwOnPlay = false;                                     // play() throws instead
    int players = 0;                                              // players made
};

// A player that only records; installed with AudioPlayer::setFactory in unit tests.
class FakeAudioPlayer : public AudioPlayer {
public:
    explicit FakeAudioPlayer(std::shared_ptr<PlaybackLog> log) : m_log(std::move(log)) { ++m_log->players; }

    QCoro::Task<Outcome> play(QUrl url) override {
        m_log->calls << QStringLiteral("play ") + url.toString();
        if (m_log->throwOnPlay) throw std::runtime_error("no audio output");
        co_return m_log->outcome;
    }
    void stop() override { m_log->calls << QStringLiteral("stop"); }

    // Installs fakes that write into one log until the returned guard goes.
    struct Installed {
        std::shared_ptr<PlaybackLog> log = std::make_shared<PlaybackLog>();
        Installed() {
            AudioPlayer::setFactory([log = log] { return std::make_unique<FakeAudioPlayer>(log); });
        }
        ~Installed() { AudioPlayer::setFactory({}); }
        Installed(const Installed &) = delete;
        Installed &operator=(const Installed &) = delete;
    };

private:
    std::shared_ptr<PlaybackLog> m_log;
};

} // namespace orvi
