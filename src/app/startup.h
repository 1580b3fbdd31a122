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

// The application's locale is English (United States) whatever the system's, so numbers and
// dates never follow a Vietnamese system locale ("5.0", never "5,0"); the learner's texts are
// Vietnamese literals in the views.
void useApplicationLocale();

} // namespace orvi
