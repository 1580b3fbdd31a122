#pragma once

#include "api.h"
#include "fake_server.h"
#include "memory_stores.h"

namespace orvi::test {

// A client against a FakeServer, with in-memory stores.
struct ApiFixture {
    FakeServer server;
    MemorySecureStore secure;
    MemoryPreferences prefs;
    Api api{server.baseUrl(), &secure, &prefs};
};

} // namespace orvi::test
