#include "clip_player_media.h"

#include <QAudioOutput>
#include <QMediaPlayer>

namespace orvi {

MediaClipPlayer::MediaClipPlayer() : m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this)) {
    m_player->setAudioOutput(m_output);
    // After an error the player can go on reporting that it plays; the next press must start clean.
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this] { m_player->stop(); });
}

MediaClipPlayer::~MediaClipPlayer() {
    m_player->stop();
}

void MediaClipPlayer::playFromStart(const QUrl &url) {
    // Dropping the source makes the next play fetch the clip again from its first byte, also from
    // a server that answers no byte ranges.
    m_player->stop();
    m_player->setSource(QUrl());
    m_player->setSource(url);
    m_player->play();
}

void MediaClipPlayer::stop() {
    m_player->stop();
}

} // namespace orvi
