#include "courses.h"

#include "app.h"

namespace orvi::devserver {

void CourseRoutes::install(App &app, httplib::Server &svr) {
    (void)app;
    (void)svr;
}

} // namespace orvi::devserver
