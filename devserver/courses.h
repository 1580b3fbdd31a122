#pragma once

#include "http_util.h"

namespace orvi::devserver {

class App;

// Courses: the catalogue, a course with its chapters, enrolment, lessons with their comments, and
// certificates.
class CourseRoutes {
public:
    static void install(App &app, httplib::Server &svr);
};

} // namespace orvi::devserver
