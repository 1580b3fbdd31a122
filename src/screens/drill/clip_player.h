#pragma once

#include <QUrl>
#include <functional>
#include <memory>

namespace orvi {

// Plays a sound from an address. Each question card owns one and drops it when the card goes.
class ClipPlayer {
public:
    virtual ~ClipPlayer() = default;
    // From the very beginning, whatever was playing before; a clip that cannot be played stays silent.
    virtual void playFromStart(const QUrl &url) = 0;
    virtual void stop() = 0;

    using Factory = std::function<std::unique_ptr<ClipPlayer>()>;
    // The real player unless a test installed its own; an empty factory restores the real one.
    static std::unique_ptr<ClipPlayer> make();
    static void setFactory(Factory factory);
};

} // namespace orvi
