#pragma once

#include <QCoroTask>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

namespace orvi {

// Plays a sound from an address, one at a time: starting a sound stops the one before.
class AudioPlayer : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Started, // sound is coming out
        Failed,  // the player reported an error, or nothing began within the start limit
        Stopped, // stop() or a newer play() came first
    };
    using Factory = std::function<std::unique_ptr<AudioPlayer>()>;

    using QObject::QObject;

    // Stops what plays and plays the address from its first byte; ends once the sound has begun
    // or failed, not when it is over.
    virtual QCoro::Task<Outcome> play(QUrl url) = 0;
    virtual void stop() = 0;

    // The platform's player, or the one a test installed.
    static std::unique_ptr<AudioPlayer> create();
    // An empty factory restores the platform's player.
    static void setFactory(Factory factory);
};

} // namespace orvi
