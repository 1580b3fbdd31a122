/*
 * make builds a player from the factory set by setFactory when that holds a callable, otherwise a
 * MediaClipPlayer.
 */
#include "clip_player.h"
#include "clip_player_media.h"

namespace orvi {

namespace {
// A function-local static, constructed on first use.
ClipPlayer::Factory &factory() {
    static ClipPlayer::Factory f;
    return f;
}
} // namespace

std::unique_ptr<ClipPlayer> ClipPlayer::make() {
    if (factory()) return factory()();
    return std::make_unique<MediaClipPlayer>();
}

void ClipPlayer::setFactory(Factory f) {
    factory() = std::move(f);
}

} // namespace orvi
