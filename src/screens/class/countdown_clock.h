#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace orvi {

// The time a class test counts down against, and its one-second tick. The real one reads the
// device clock; tests move a fake one by hand instead of waiting.
class CountdownClock : public QObject {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;

    using QObject::QObject;
    // Milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;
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
    void start() override { m_timer.start(); }
    void stop() override { m_timer.stop(); }
    bool running() const override { return m_timer.isActive(); }
    int intervalMs() const { return m_timer.interval(); }

private:
    QTimer m_timer;
};

} // namespace orvi
