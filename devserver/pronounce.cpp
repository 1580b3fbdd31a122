#include "pronounce.h"

#include "app.h"

namespace orvi::devserver {

void PronounceRoute::install(App &app, httplib::Server &svr) {
    (void)app;
    (void)svr;
}

} // namespace orvi::devserver
