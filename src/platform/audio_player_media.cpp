#include "audio_player_media.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace orvi {

void MediaAudioPlayer::Attempt::settle(Outcome o) {
    if (outcome) return;
    outcome = o;
    if (auto h = std::exchange(waiter, {})) h.resume();
}

MediaAudioPlayer::MediaAudioPlayer(QObject *parent)
    : AudioPlayer(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this)) {
    m_player->setAudioOutput(m_output);
    m_startTimer.setSingleShot(true);
    connect(&m_startTimer, &QTimer::timeout, this, [this] {
        // Nothing came out in time: silence it so that a late start does not talk over the fallback.
        m_player->stop();
        settle(Outcome::Failed);
    });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this] {
        // After an error the player can go on reporting that it plays; the next play must start clean.
        m_player->stop();
        settle(Outcome::Failed);
    });
    connect(m_player, &QMediaPlayer::positionChanged, this, &MediaAudioPlayer::checkStarted);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaAudioPlayer::checkStarted);
}

MediaAudioPlayer::~MediaAudioPlayer() {
    m_player->stop();
    settle(Outcome::Stopped);
}

QCoro::Task<AudioPlayer::Outcome> MediaAudioPlayer::play(QUrl url) {
    settle(Outcome::Stopped);
    auto attempt = std::make_shared<Attempt>();
    if (!url.isValid() || url.isEmpty()) {
        attempt->settle(Outcome::Failed);
    } else {
        // Dropping the source makes the player fetch the clip again from its first byte, also from
        // a server that answers no byte ranges. The old clip's signals while it goes are not this
        // play's.
        m_player->stop();
        m_player->setSource(QUrl());
        m_player->setSource(url);
        m_attempt = attempt;
        m_startTimer.start(m_startLimit);
        m_player->play();
        // A source refused at once (an unknown scheme) reports before the attempt could hear it.
        if (m_player->error() != QMediaPlayer::NoError) {
            m_player->stop();
            settle(Outcome::Failed);
        }
    }
    // Only the shared attempt is read after the wait: the player may be gone by then.
    co_return co_await AttemptAwaiter{attempt};
}

void MediaAudioPlayer::stop() {
    m_player->stop();
    settle(Outcome::Stopped);
}

void MediaAudioPlayer::checkStarted() {
    if (!m_attempt) return;
    const auto status = m_player->mediaStatus();
    if (status == QMediaPlayer::InvalidMedia) {
        m_player->stop();
        settle(Outcome::Failed);
        return;
    }
    // A clip short enough to be over before the first position report still counts.
    if ((m_player->playbackState() == QMediaPlayer::PlayingState && m_player->position() > 0) ||
        status == QMediaPlayer::EndOfMedia)
        settle(Outcome::Started);
}

void MediaAudioPlayer::settle(Outcome outcome) {
    if (!m_attempt) return;
    m_startTimer.stop();
    // Resuming may run the waiter's code at once: forget the attempt first.
    std::shared_ptr<Attempt> attempt = std::move(m_attempt);
    m_attempt.reset();
    attempt->settle(outcome);
}

} // namespace orvi
