#pragma once

#include "http_util.h"

namespace orvi::devserver {

class App;

// The tutor: a reply with corrections to the learner's last message.
class TutorRoute {
public:
    static void install(App &app, httplib::Server &svr);
};

} // namespace orvi::devserver
