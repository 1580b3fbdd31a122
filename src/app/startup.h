#pragma once

#include <QCoroTask>
#include <chrono>

namespace orvi {

// How long start-up waits for the desktop integration and for the platform hook, each.
inline constexpr std::chrono::milliseconds kStartupWait{6000};

// Runs the event loop until the task ends or the limit passes, whichever is first, and says
// whether it ended. A task still running is not cancelled: it may finish later. Its failure is
// swallowed.
bool waitAtMost(QCoro::Task<> task, std::chrono::milliseconds limit);

} // namespace orvi
