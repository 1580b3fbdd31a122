// The Win32 hot-key window against the real RegisterHotKey, run under Wine (or on Windows):
// registration, WM_HOTKEY from a chord typed with SendInput, a chord that another window holds,
// and freeing. Prints "N passed, N failed".

#include "hotkeys_win.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

using orvi::win::HotKeyWindow;

namespace {

int g_passed = 0;
int g_failed = 0;

// Wine's exit codes after a crash cannot be trusted, and its crash dialog would wait forever.
LONG WINAPI onCrash(EXCEPTION_POINTERS *info) {
    std::fprintf(stderr, "crash: exception 0x%08lx\n", info->ExceptionRecord->ExceptionCode);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

void expect(const std::string &what, bool ok, const std::string &detail = {}) {
    if (ok) {
        ++g_passed;
        return;
    }
    ++g_failed;
    std::printf("FAIL %s%s%s\n", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
}

std::string number(unsigned long v) {
    return std::to_string(v);
}

// Types Ctrl+Shift+{key} as the keyboard would.
void typeChord(WORD key) {
    std::vector<INPUT> inputs;
    auto push = [&](WORD vk, bool up) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        inputs.push_back(in);
    };
    push(VK_CONTROL, false);
    push(VK_SHIFT, false);
    push(key, false);
    push(key, true);
    push(VK_SHIFT, true);
    push(VK_CONTROL, true);
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Runs the thread's message loop until `done` or the time is up, as Qt's event loop would.
template <typename F> bool pumpUntil(F done, DWORD ms) {
    const DWORD start = GetTickCount();
    while (!done() && GetTickCount() - start < ms) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    }
    return done();
}

} // namespace

int main() {
    SetUnhandledExceptionFilter(onCrash);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);

    std::vector<int> fired;
    {
        HotKeyWindow keys([&](int id) { fired.push_back(id); });
        expect("window made", keys.creationError() == 0, number(keys.creationError()));

        const unsigned long t = keys.add(7, true, true, false, 'T');
        expect("Ctrl+Shift+T registers", t == 0, number(t));
        const unsigned long s = keys.add(8, true, true, false, 'S');
        expect("Ctrl+Shift+S registers", s == 0, number(s));

        typeChord('T');
        const bool got = pumpUntil([&] { return !fired.empty(); }, 3000);
        expect("typed Ctrl+Shift+T reaches the handler", got && fired.front() == 7,
               got ? "id " + std::to_string(fired.front()) : "nothing");
        fired.clear();
        typeChord('S');
        pumpUntil([&] { return !fired.empty(); }, 3000);
        expect("typed Ctrl+Shift+S reaches its own id", fired.size() == 1 && fired.front() == 8);
        fired.clear();
        // A chord nobody registered does nothing.
        typeChord('Q');
        pumpUntil([] { return false; }, 200);
        expect("an unregistered chord is not delivered", fired.empty());

        // Another program (here: another window) holding the chord.
        {
            HotKeyWindow other([](int) {});
            const unsigned long taken = other.add(1, true, true, false, 'T');
            expect("a held chord fails with 1409", taken == HotKeyWindow::kAlreadyRegistered, number(taken));
            expect("its reason reads well",
                   HotKeyWindow::describe(taken, "Ctrl+Shift+T") ==
                       "Ctrl+Shift+T is already taken by another program",
                   HotKeyWindow::describe(taken, "Ctrl+Shift+T"));
            const unsigned long free = other.add(2, true, true, false, 'U');
            expect("another chord is still free", free == 0, number(free));
        }

        // Freed chords can be had by someone else.
        keys.remove(7);
        {
            HotKeyWindow other([](int) {});
            expect("a removed chord is free again", other.add(1, true, true, false, 'T') == 0);
            expect("the other chord is still held",
                   other.add(2, true, true, false, 'S') == HotKeyWindow::kAlreadyRegistered);
        }
        keys.removeAll();
        typeChord('S');
        pumpUntil([] { return false; }, 200);
        expect("nothing fires after removing all", fired.empty());
        expect("registering again after removing all", keys.add(9, true, true, false, 'S') == 0);
    }
    // The destructor lets go of what it held.
    {
        HotKeyWindow other([](int) {});
        expect("chords are free once the window is gone", other.add(1, true, true, false, 'S') == 0);
    }

    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    std::fflush(stdout);
    return g_failed == 0 ? 0 : 1;
}
