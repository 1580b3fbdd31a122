#include "exams.h"

#include "app.h"

namespace orvi::devserver {

void ExamRoutes::install(App &app, httplib::Server &svr) {
    (void)app;
    (void)svr;
}

} // namespace orvi::devserver
