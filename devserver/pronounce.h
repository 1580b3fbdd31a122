#pragma once

#include "http_util.h"

namespace orvi::devserver {

class App;

// Pronunciation scoring of a spoken attempt against its target text.
class PronounceRoute {
public:
    static void install(App &app, httplib::Server &svr);
};

} // namespace orvi::devserver
