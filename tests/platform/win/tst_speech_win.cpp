// SAPI speech recognition, run under Wine (or on Windows): the words of a grammar, the clock's
// ends of a listening, and a recogniser that is missing or present never hangs its caller.
// Prints "N passed, N failed".

#include "speech_win.h"

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace orvi::speechwin;

namespace {

int g_passed = 0;
int g_failed = 0;

LONG WINAPI onCrash(EXCEPTION_POINTERS *info) {
    std::fprintf(stderr, "crash: exception 0x%08lx\n", info->ExceptionRecord->ExceptionCode);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

void expect(const char *what, bool ok) {
    if (ok) {
        ++g_passed;
        return;
    }
    ++g_failed;
    std::printf("FAIL %s\n", what);
}

} // namespace

int main() {
    SetUnhandledExceptionFilter(onCrash);

    expect("phrase split and lowered", grammarWords(L"Good  Morning, don't!") ==
                                           std::vector<std::wstring>{L"good", L"morning", L"don't"});
    expect("nothing but marks", grammarWords(L" -- ").empty());

    Deadline d{8000, 3000, 1000, -1};
    expect("quiet start goes on", !d.over(3999));
    expect("quiet start ends after the pause", d.over(4000));
    d.lastSoundMs = 3500;
    expect("a sound moves the pause", !d.over(6499) && d.over(6500));
    d.lastSoundMs = 8900;
    expect("the time limit", d.over(9000));

    // Wine has no recogniser: open() answers either way, and a listening without one reports an
    // error and its end, then the object goes without hanging.
    {
        Recognizer r;
        const bool opened = r.open();
        std::printf("SAPI recogniser %s\n", opened ? "present" : "missing");
        std::mutex m;
        std::vector<Event> events;
        Options o;
        o.words = {L"ship", L"sheep"};
        o.listenForMs = 500;
        o.pauseForMs = 300;
        const bool listening = r.listen(o, [&](Event e, const std::wstring &) {
            std::lock_guard lock(m);
            events.push_back(e);
        });
        if (!listening) {
            std::lock_guard lock(m);
            expect("failure reported",
                   events.size() == 2 && events[0] == Event::Error && events[1] == Event::NotListening);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            std::lock_guard lock(m);
            expect("listening, then its end",
                   !events.empty() && events.front() == Event::Listening &&
                       (events.back() == Event::NotListening || events.back() == Event::Final));
        }
        r.cancel(); // nothing running: no event, no hang
    }

    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
