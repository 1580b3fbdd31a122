#pragma once

#include "clip_player.h"

#include <QList>
#include <QUrl>
#include <memory>

namespace orvi {

// Records what a card asked of its player. The log outlives the players, so that a test sees
// when one was released.
class FakeClipPlayer : public ClipPlayer {
public:
    struct Log {
        QList<QUrl> played;
        int stops = 0;
        int made = 0;
        int released = 0;
    };
    explicit FakeClipPlayer(std::shared_ptr<Log> log) : m_log(std::move(log)) { ++m_log->made; }
    ~FakeClipPlayer() override { ++m_log->released; }
    void playFromStart(const QUrl &url) override { m_log->played.append(url); }
    void stop() override { ++m_log->stops; }

    // Every card made while this lives gets a fake writing to `log`.
    class Installed {
    public:
        Installed() {
            ClipPlayer::setFactory([log = log] { return std::make_unique<FakeClipPlayer>(log); });
        }
        ~Installed() { ClipPlayer::setFactory({}); }
        Installed(const Installed &) = delete;
        Installed &operator=(const Installed &) = delete;
        const std::shared_ptr<Log> log = std::make_shared<Log>();
    };

private:
    std::shared_ptr<Log> m_log;
};

} // namespace orvi
