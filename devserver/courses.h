#pragma once

#include "http_util.h"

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

} // namespace orvi::devserver
