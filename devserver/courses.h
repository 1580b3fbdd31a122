#pragma once

#include "http_util.h"

#include <cstdint>

namespace orvi::devserver {

class App;
class Connection;

// Courses: the catalogue, a course with its chapters, enrolment, lessons with their comments, and
// certificates. Chapters open a number of days after the learner enrols; quizzes are class tests
// that belong to the course.
class CourseRoutes {
public:
    static void install(App &app, httplib::Server &svr);
    // Own tables, made if missing.
    static void ensureSchema(Connection &c);
    // The three demo courses, their quizzes and a few comments by other demo learners; does
    // nothing when a catalogue is there already.
    static void seed(App &app);
};

// A course's quiz is as locked as the lessons that hold it: 423 locked unless one of them is
// open to the learner now (a quiz in no lesson is open). Its questions, its hand-in and its
// marks all go through this.
void requireQuizOpen(Connection &c, std::int64_t testId, std::int64_t user, std::int64_t now);

} // namespace orvi::devserver
