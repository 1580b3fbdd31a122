// Starting at login on Windows against the real registry, run under Wine (or on Windows). Uses a
// value name of its own and removes it at the end. Prints "N passed, N failed".

#include "autostart_win.h"

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

int g_passed = 0;
int g_failed = 0;

// Writes the exception code to stderr and ends the process at once with code 3, an exit code
// distinct from the 0 or 1 that main returns. The return after TerminateProcess is not reached.
LONG WINAPI onCrash(EXCEPTION_POINTERS *info) {
    std::fprintf(stderr, "crash: exception 0x%08lx\n", info->ExceptionRecord->ExceptionCode);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Renders a read-back value for a failure message. An absent value prints as nothing, without
// quotes, and every non-ASCII character becomes '?'. For example, "Orvi Học" prints as "Orvi H?c"
// in quotes.
std::string narrow(const std::optional<std::wstring> &text) {
    if (!text) return "nothing";
    std::string out;
    for (wchar_t c : *text)
        out += c < 128 ? char(c) : '?';
    return "\"" + out + "\"";
}

// Only failures print; passes are just counted.
void expect(const char *what, bool ok, const std::string &detail = {}) {
    if (ok) {
        ++g_passed;
        return;
    }
    ++g_failed;
    std::printf("FAIL %s %s\n", what, detail.c_str());
}

} // namespace

int main() {
    SetUnhandledExceptionFilter(onCrash);
    using namespace orvi::win;
    const std::wstring name = L"OrviAutostartTest";
    // Clears a value left by an earlier run that stopped midway, so the first check starts from
    // absence.
    removeRunValue(name);

    expect("absent at first", !runValue(name), narrow(runValue(name)));
    // Removing a value that is not there must still report success.
    expect("removing an absent value succeeds", removeRunValue(name));

    // The path has spaces and a non-ASCII letter, so both the quoting and the wide-character
    // storage are exercised.
    const std::wstring exe = L"C:\\Program Files\\Orvi Học\\orvi.exe";
    const std::wstring line = minimizedCommandLine(exe);
    expect("command line quotes the path", line == L"\"C:\\Program Files\\Orvi Học\\orvi.exe\" --minimized",
           narrow(line));
    expect("stored", setRunValue(name, line));
    expect("read back as stored", runValue(name) == line, narrow(runValue(name)));
    expect("stored again replaces",
           setRunValue(name, L"\"C:\\o.exe\" --minimized") &&
               runValue(name) == std::wstring(L"\"C:\\o.exe\" --minimized"),
           narrow(runValue(name)));

    // A value written by someone else without a terminator, and one of another type.
    HKEY key = nullptr;
    // Opens the Run key directly to plant values that runValue must cope with. Return codes are
    // not checked here.
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0, nullptr, 0,
                    KEY_SET_VALUE, nullptr, &key, nullptr);
    const wchar_t bare[] = {L'a', L'b', L'c'};
    // sizeof bare is 6 bytes: three 2-byte wchar_t with no terminating zero.
    RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(bare), sizeof bare);
    expect("unterminated value read whole", runValue(name) == std::wstring(L"abc"), narrow(runValue(name)));
    const DWORD number = 7;
    // A 4-byte REG_DWORD under the same name must read as no value rather than as text.
    RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE *>(&number), sizeof number);
    expect("a number is no command line", !runValue(name), narrow(runValue(name)));
    RegCloseKey(key);

    expect("removed", removeRunValue(name) && !runValue(name), narrow(runValue(name)));
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    // Nonzero when any check failed.
    return g_failed == 0 ? 0 : 1;
}
