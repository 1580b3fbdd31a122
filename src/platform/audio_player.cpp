/*
 * Chooses what create() builds: the factory a test installed when one is set, otherwise the Qt
 * Multimedia player.
 */
#include "audio_player.h"

#include "audio_player_media.h"

namespace orvi {

namespace {
AudioPlayer::Factory &factory() {
    static AudioPlayer::Factory installed;
    return installed;
}
} // namespace

std::unique_ptr<AudioPlayer> AudioPlayer::create() {
    if (const Factory &f = factory()) return f();
    return std::make_unique<MediaAudioPlayer>();
}

void AudioPlayer::setFactory(Factory f) {
    factory() = std::move(f);
}

} // namespace orvi
