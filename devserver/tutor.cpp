#include "tutor.h"

#include "app.h"

namespace orvi::devserver {

void TutorRoute::install(App &app, httplib::Server &svr) {
    (void)app;
    (void)svr;
}

} // namespace orvi::devserver
