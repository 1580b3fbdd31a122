/*
 * Implements within, detach and describeFailure on QCoro tasks. within starts the task in a
 * separate coroutine that records its end in a shared Race and emits settled, then waits for that
 * signal up to the limit. Because the Race is shared, a task that ends after within has given up
 * still has it to write into.
 */
#include "bounded_wait.h"

#include "reply_awaiter.h"

#include <memory>

namespace orvi {

namespace {
struct Race {
    detail::Settled signal;
    bool finished = false;
    std::exception_ptr failure;
};

// Holds the race while the task runs, so that a task outliving its waiter still has it.
QCoro::Task<> runInto(QCoro::Task<> task, std::shared_ptr<Race> race) {
    try {
        co_await std::move(task);
    } catch (...) {
        race->failure = std::current_exception();
    }
    race->finished = true;
    emit race->signal.settled();
}

QString seconds(std::chrono::milliseconds limit) {
    const double s = limit.count() / 1000.0;
    // For example, 4000 ms gives "4 s" and 1500 ms gives "1.5 s"; the 'g' format drops trailing
    // zeros.
    return QString::number(s, 'g', 3) + QStringLiteral(" s");
}
} // namespace

QCoro::Task<> within(QCoro::Task<> task, std::chrono::milliseconds limit) {
    auto race = std::make_shared<Race>();
    runInto(std::move(task), race);
    co_await SignalWithin(&race->signal, &detail::Settled::settled, race->finished, limit);
    if (!race->finished) throw TimeLimitExceeded("no answer within " + seconds(limit).toStdString());
    if (race->failure) std::rethrow_exception(race->failure);
}

namespace {
QCoro::Task<> swallow(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}
} // namespace

void detach(QCoro::Task<> task) {
    // swallow catches every exception the task throws, of any type.
    swallow(std::move(task));
}

QString describeFailure(std::exception_ptr failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown failure");
}

} // namespace orvi
