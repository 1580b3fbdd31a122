#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <chrono>
#include <stdexcept>

namespace orvi {

// A platform call that did not end within its limit.
class TimeLimitExceeded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Waits for a task at most `limit` and gives back its result or its failure; when the limit
// passes first it throws TimeLimitExceeded ("no answer within 4 s"). The task is not cancelled:
// it goes on, and what it ends with later is dropped.
QCoro::Task<> within(QCoro::Task<> task, std::chrono::milliseconds limit);

// Runs a task that nobody awaits; its failure is dropped instead of lost unseen.
void detach(QCoro::Task<> task);

// Says what went wrong, for a diagnostics line.
QString describeFailure(std::exception_ptr failure);

namespace detail {
class Settled : public QObject {
    Q_OBJECT
signals:
    void settled();
};
} // namespace detail

} // namespace orvi
