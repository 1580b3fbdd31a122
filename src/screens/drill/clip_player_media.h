#pragma once

#include "clip_player.h"

#include <QObject>

class QAudioOutput;
class QMediaPlayer;

namespace orvi {

// Qt Multimedia's player on the default output.
class MediaClipPlayer : public QObject, public ClipPlayer {
    Q_OBJECT
public:
    MediaClipPlayer();
    ~MediaClipPlayer() override;
    void playFromStart(const QUrl &url) override;
    void stop() override;

private:
    QMediaPlayer *m_player;
    QAudioOutput *m_output;
};

} // namespace orvi
