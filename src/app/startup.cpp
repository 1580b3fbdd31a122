/*
 * Waits on a coroutine with a time limit, and sets the process-wide default locale.
 */
#include "startup.h"

#include <QEventLoop>
#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace orvi {

namespace {
struct WaitState {
    bool done = false;
    QPointer<QEventLoop> loop;
};

QCoro::Task<> watch(QCoro::Task<> task, std::shared_ptr<WaitState> state) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
    state->done = true;
    // QPointer reads null once the local loop is gone, so a late finish touches nothing.
    if (state->loop) state->loop->quit();
}
} // namespace

bool waitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit) {
    // The state is shared because watch() keeps running after waitAtMost returns.
    auto state = std::make_shared<WaitState>();
    watch(std::move(task), state);
    if (state->done) return true;
    QEventLoop loop;
    state->loop = &loop;
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    loop.exec();
    return state->done;
}

void useApplicationLocale() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

} // namespace orvi
