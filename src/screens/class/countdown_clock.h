#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace orvi {

// The time a class test counts down against, and its one-second tick. The real one reads the
// device clock and a monotonic one; tests move a fake one by hand instead of waiting, and can
// set its wall clock anywhere.
class CountdownClock : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;

    using QObject::QObject;
    // The device's wall clock, in milliseconds since the Unix epoch: only a starting point when
    // the service gave no time of its own, as the learner or the system may set it anywhere.
    virtual qint64 nowMs() const = 0;
    // Milliseconds from some fixed moment, never going back nor jumping with the wall clock.
    virtual qint64 monotonicMs() const = 0;
    // Ticks every second until stopped.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;

    using Factory = std::function<std::unique_ptr<CountdownClock>()>;
    // The device clock unless a test installed its own; an empty factory restores it.
    static std::unique_ptr<CountdownClock> make();
    static void setFactory(Factory factory);

signals:
    void tick();
};

class SystemCountdownClock : public CountdownClock {
    Q_OBJECT
public:
    explicit SystemCountdownClock(QObject *parent = nullptr);
    qint64 nowMs() const override;
    qint64 monotonicMs() const override { return m_monotonic.elapsed(); }
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool running() const override { return m_timer.isActive(); }
    int intervalMs() const { return m_timer.interval(); }

private:
    QTimer m_timer;
    QElapsedTimer m_monotonic;
};

} // namespace orvi
