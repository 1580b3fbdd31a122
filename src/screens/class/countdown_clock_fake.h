#pragma once

#include "countdown_clock.h"

#include <QPointer>
#include <memory>

namespace orvi {

// A clock that moves only when told: advance() walks both clocks forward and ticks once for every
// whole second that passes while it runs; setNow() and jumpWall() move the wall clock alone, as
// a learner or the system setting the date does.
class FakeCountdownClock : public CountdownClock {
    Q_OBJECT
public:
    explicit FakeCountdownClock(qint64 nowMs, QObject *parent = nullptr)
        : CountdownClock(parent), m_now(nowMs) {}
    qint64 nowMs() const override { return m_now; }
    qint64 monotonicMs() const override { return m_monotonic; }
    void start() override {
        m_running = true;
        m_sinceTick = 0;
        ++m_starts;
    }
    void stop() override { m_running = false; }
    bool running() const override { return m_running; }
    int starts() const { return m_starts; }

    void setNow(qint64 nowMs) { m_now = nowMs; }
    void jumpWall(qint64 ms) { m_now += ms; }
    void advance(qint64 ms) {
        while (ms > 0) {
            const qint64 step = std::min(ms, qint64(kTickMs) - m_sinceTick);
            m_now += step;
            m_monotonic += step;
            ms -= step;
            m_sinceTick += step;
            if (m_sinceTick < kTickMs) continue;
            m_sinceTick = 0;
            if (!m_running) continue;
            QPointer self(this);
            emit tick();
            if (!self) return;
        }
    }

    // Every test page made while this lives counts down on one fake clock, which the test
    // reaches through clock() (null until a page made it, and again once the page has gone).
    class Installed {
    public:
        explicit Installed(qint64 startMs) : m_start(startMs) {
            CountdownClock::setFactory([this] {
                auto clock = std::make_unique<FakeCountdownClock>(m_start);
                m_clock = clock.get();
                return clock;
            });
        }
        ~Installed() { CountdownClock::setFactory({}); }
        Installed(const Installed &) = delete;
        Installed &operator=(const Installed &) = delete;
        FakeCountdownClock *clock() const { return m_clock; }

    private:
        qint64 m_start;
        QPointer<FakeCountdownClock> m_clock;
    };

private:
    qint64 m_now;
    qint64 m_monotonic = 7'000'000; // far from any wall time, so that mixing the two shows
    qint64 m_sinceTick = 0;
    bool m_running = false;
    int m_starts = 0;
};

} // namespace orvi
