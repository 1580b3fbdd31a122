#include "countdown_clock.h"

#include <QDateTime>

namespace orvi {

namespace {
CountdownClock::Factory &factory() {
    static CountdownClock::Factory f;
    return f;
}
} // namespace

std::unique_ptr<CountdownClock> CountdownClock::make() {
    if (factory()) return factory()();
    return std::make_unique<SystemCountdownClock>();
}

void CountdownClock::setFactory(Factory f) {
    factory() = std::move(f);
}

SystemCountdownClock::SystemCountdownClock(QObject *parent) : CountdownClock(parent) {
    m_monotonic.start();
    m_timer.setInterval(kTickMs);
    // A test's deadline is measured in seconds; coarse timers drift by up to 5 %.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CountdownClock::tick);
}

qint64 SystemCountdownClock::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace orvi
