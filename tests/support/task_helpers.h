#pragma once

#include "api_exception.h"

#include <QCoroTask>
#include <QTest>
#include <exception>
#include <memory>
#include <optional>

namespace orvi::test {

template <typename T> struct Outcome {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
};
template <> struct Outcome<void> {
    bool done = false;
    std::exception_ptr error;
};

template <typename T> QCoro::Task<> capture(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(task);
        else
            out->value = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    out->done = true;
}

// Starts a task and returns its outcome slot at once.
template <typename T> std::shared_ptr<Outcome<T>> start(QCoro::Task<T> task) {
    auto out = std::make_shared<Outcome<T>>();
    capture(std::move(task), out);
    return out;
}

// Runs a task to its end (events keep flowing); waitFor hangs on throwing tasks, this does not.
template <typename T> std::shared_ptr<Outcome<T>> finish(QCoro::Task<T> task, int timeoutMs = 15000) {
    auto out = start(std::move(task));
    (void)QTest::qWaitFor([&] { return out->done; }, timeoutMs);
    return out;
}

// The ApiException an outcome failed with, or nullopt for success or any other failure.
template <typename T> std::optional<std::pair<int, QString>> apiError(const Outcome<T> &o) {
    if (!o.error) return std::nullopt;
    try {
        std::rethrow_exception(o.error);
    } catch (const ApiException &e) {
        return std::pair{e.status(), e.error()};
    } catch (...) {
    }
    return std::nullopt;
}

template <typename E, typename T> bool failedWith(const Outcome<T> &o) {
    if (!o.error) return false;
    try {
        std::rethrow_exception(o.error);
    } catch (const E &) {
        return true;
    } catch (...) {
    }
    return false;
}

} // namespace orvi::test
