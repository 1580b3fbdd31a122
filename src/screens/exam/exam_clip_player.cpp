/*
 * Wraps a ClipPlayer made at construction, restarting it on each play and stopping it on
 * destruction; a null player makes both calls do nothing.
 */
#include "exam_clip_player.h"

#include "clip_player.h"

#include <QUrl>

namespace orvi {

ExamClipPlayer::ExamClipPlayer(QObject *parent) : QObject(parent), m_player(ClipPlayer::make()) {}

ExamClipPlayer::~ExamClipPlayer() {
    if (m_player) m_player->stop();
}

void ExamClipPlayer::play(const QString &url) {
    if (m_player) m_player->playFromStart(QUrl(url));
}

} // namespace orvi
