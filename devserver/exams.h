#pragma once

#include "http_util.h"

namespace orvi::devserver {

class App;

// Mock exams: the papers by exam type, starting an attempt and marking it.
class ExamRoutes {
public:
    static void install(App &app, httplib::Server &svr);
};

} // namespace orvi::devserver
