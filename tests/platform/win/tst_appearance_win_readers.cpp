// The Win32 appearance readers against the real registry and SystemParametersInfo, run under Wine
// (or on Windows). Every value touched is put back at the end. Prints "N passed, N failed".

#include "appearance_win_readers.h"

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

// Counts kept by expect and runCases; main's exit code depends only on g_failed, so skipped cases
// count as neither.
int g_passed = 0;
int g_failed = 0;

// Wine's exit codes after a crash cannot be trusted, and its crash dialog would wait forever.
LONG WINAPI onCrash(EXCEPTION_POINTERS *info) {
    // Exit code 3 keeps a crash apart from exit code 1, which main returns for failed checks.
    std::fprintf(stderr, "crash: exception 0x%08lx\n", info->ExceptionRecord->ExceptionCode);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

std::string show(const std::optional<bool> &value) {
    // An empty optional prints "nothing", so a reader that gave no answer can't be mistaken for
    // false.
    return value ? (*value ? "true" : "false") : "nothing";
}
std::string show(const std::optional<double> &value) {
    if (!value) return "nothing";
    char text[32];
    // %g prints 2.25 as "2.25" and 1.0 as "1".
    std::snprintf(text, sizeof text, "%g", *value);
    return text;
}

template <typename T>
void expect(const std::string &what, const std::optional<T> &actual, const std::optional<T> &expected) {
    // Two empty optionals compare equal, so a case expecting nullopt passes only when the reader
    // also returns nothing.
    if (actual == expected) {
        ++g_passed;
        return;
    }
    ++g_failed;
    std::printf("FAIL %s: got %s, expected %s\n", what.c_str(), show(actual).c_str(), show(expected).c_str());
}

// Subkey paths and value names, always used under HKEY_CURRENT_USER.
const wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
const wchar_t kLightTheme[] = L"AppsUseLightTheme";
const wchar_t kAccessibility[] = L"Software\\Microsoft\\Accessibility";
const wchar_t kTextScale[] = L"TextScaleFactor";

// What a case stores in the registry before reading.
struct Stored {
    // NoKey removes the whole key and Absent removes only the value. Dword, Qword and Text write
    // number in that form; number is ignored for NoKey and Absent.
    enum Kind { NoKey, Absent, Dword, Text, Qword } kind;
    DWORD number = 0;
};

// The user's own value, so that a run on a real Windows leaves the settings as they were.
struct SavedValue {
    const wchar_t *key;
    const wchar_t *name;
    bool present = false;
    DWORD type = 0;
    std::vector<BYTE> data;

    // The first call only learns the size and the second fills the buffer. present stays false if
    // the value is missing or the second read fails.
    SavedValue(const wchar_t *key, const wchar_t *name) : key(key), name(name) {
        DWORD size = 0;
        if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type, nullptr, &size) != ERROR_SUCCESS)
            return;
        data.resize(size);
        present = RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_ANY, &type, data.data(), &size) ==
                  ERROR_SUCCESS;
    }
    void restore() const {
        // A value that wasn't there before the run is deleted, so values created by the cases
        // don't stay behind.
        if (!present) {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
            return;
        }
        RegSetKeyValueW(HKEY_CURRENT_USER, key, name, type, data.data(), static_cast<DWORD>(data.size()));
    }
};

// Removing the whole key is only done where it holds nothing but our value.
bool keyHoldsOnly(const wchar_t *key) {
    HKEY handle;
    // A key that can't be opened counts as empty, so a NoKey case still goes ahead when the key is
    // already gone.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS) return true;
    DWORD subkeys = 0, values = 0;
    const bool ok = RegQueryInfoKeyW(handle, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                                     nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
    RegCloseKey(handle);
    // values <= 1 allows the single value under test and nothing else.
    return ok && subkeys == 0 && values <= 1;
}

// Returns false when the case cannot be set up here.
bool store(const wchar_t *key, const wchar_t *name, const Stored &stored) {
    switch (stored.kind) {
    case Stored::NoKey:
        // Refusing here makes runCases report a skip, not a failure, rather than wipe other
        // settings under the key.
        if (!keyHoldsOnly(key)) return false;
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
        RegDeleteKeyW(HKEY_CURRENT_USER, key);
        return true;
    case Stored::Absent: {
        const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, key, name);
        // ERROR_FILE_NOT_FOUND already means the value is absent, which is the state this case
        // wants.
        return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
    }
    default:
        break;
    }
    HKEY handle;
    // Opens or creates the key, which is needed after an earlier NoKey case deleted it.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    LSTATUS status = ERROR_SUCCESS;
    if (stored.kind == Stored::Dword) {
        status = RegSetValueExW(handle, name, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&stored.number),
                                sizeof stored.number);
    } else if (stored.kind == Stored::Qword) {
        // Widened to 64 bits so the value is stored as an 8-byte REG_QWORD, a type the readers are
        // expected to turn down.
        const ULONGLONG wide = stored.number;
        status =
            RegSetValueExW(handle, name, 0, REG_QWORD, reinterpret_cast<const BYTE *>(&wide), sizeof wide);
    } else {
        // The number is stored as decimal text. For example, 150 becomes L"150", which is (3 + 1)
        // * 2 = 8 bytes with the terminating null.
        const std::wstring text = std::to_wstring(stored.number);
        status = RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

template <typename T> struct Case {
    const char *name;
    Stored stored;
    std::optional<T> expected;
};

template <typename T, typename Read>
void runCases(const char *group, const wchar_t *key, const wchar_t *name, const std::vector<Case<T>> &cases,
              Read read) {
    // The cases run in order on the same value, each setup overwriting the last, and read is
    // called right after its store.
    for (const Case<T> &c : cases) {
        const std::string what = std::string(group) + ": " + c.name;
        if (!store(key, name, c.stored)) {
            // Only a NoKey case that failed to set up is a skip; any other setup failure is
            // counted as a failure.
            if (c.stored.kind == Stored::NoKey) {
                std::printf("skip %s: the key holds other settings\n", what.c_str());
                continue;
            }
            ++g_failed;
            std::printf("FAIL %s: could not write the registry\n", what.c_str());
            continue;
        }
        expect(what, read(), c.expected);
    }
}

void darkMode() {
    // AppsUseLightTheme 0 is dark and reads as true. Any other DWORD, or no key or value, reads as
    // light, and a value of the wrong type reads as nothing.
    runCases<bool>("dark mode", kPersonalize, kLightTheme,
                   {
                       {"no key is the light default", {Stored::NoKey}, false},
                       {"no value is the light default", {Stored::Absent}, false},
                       {"0 asks for dark", {Stored::Dword, 0}, true},
                       {"1 asks for light", {Stored::Dword, 1}, false},
                       {"any other number is light", {Stored::Dword, 2}, false},
                       {"text instead of a number", {Stored::Text, 0}, std::nullopt},
                       {"64-bit number", {Stored::Qword, 0}, std::nullopt},
                   },
                   orvi::win::readDarkMode);
}

void textScale() {
    // The DWORD is a percentage divided by 100, so 150 gives 1.5. Only 100 to 225 are accepted:
    // 99, 226 and 0 read as nothing, as do values of the wrong type.
    runCases<double>("text scale", kAccessibility, kTextScale,
                     {
                         {"no key is normal size", {Stored::NoKey}, 1.0},
                         {"no value is normal size", {Stored::Absent}, 1.0},
                         {"100 percent", {Stored::Dword, 100}, 1.0},
                         {"150 percent", {Stored::Dword, 150}, 1.5},
                         {"225 percent, the largest", {Stored::Dword, 225}, 2.25},
                         {"below the slider", {Stored::Dword, 99}, std::nullopt},
                         {"above the slider", {Stored::Dword, 226}, std::nullopt},
                         {"zero", {Stored::Dword, 0}, std::nullopt},
                         {"text instead of a number", {Stored::Text, 150}, std::nullopt},
                         {"64-bit number", {Stored::Qword, 150}, std::nullopt},
                     },
                     orvi::win::readTextScale);
}

void reducedMotion() {
    // Kept so the user's animation setting can be put back after both cases.
    BOOL original = TRUE;
    // If the setting can't even be read, the whole group counts as one failure and no case runs.
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &original, 0)) {
        ++g_failed;
        std::printf("FAIL reduced motion: SPI_GETCLIENTAREAANIMATION does not answer here\n");
        return;
    }
    const struct {
        const char *name;
        BOOL animate;
        bool reduced;
    } cases[] = {{"animations off", FALSE, true}, {"animations on", TRUE, false}};
    for (const auto &c : cases) {
        const std::string what = std::string("reduced motion: ") + c.name;
        // For this action the BOOL itself goes in the pointer argument, hence the cast of the
        // value rather than its address.
        if (!SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0, reinterpret_cast<PVOID>(INT_PTR(c.animate)),
                                   0)) {
            ++g_failed;
            std::printf("FAIL %s: SPI_SETCLIENTAREAANIMATION failed (%lu)\n", what.c_str(), GetLastError());
            continue;
        }
        expect(what, orvi::win::readReducedMotion(), std::optional<bool>(c.reduced));
    }
    // Puts the original setting back; with flags 0, nothing is broadcast or written to the
    // profile.
    SystemParametersInfoW(SPI_SETCLIENTAREAANIMATION, 0, reinterpret_cast<PVOID>(INT_PTR(original)), 0);
}

} // namespace

int main() {
    SetUnhandledExceptionFilter(onCrash);
    // No crash or critical-error dialog, so a run can't hang waiting for input.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);

    // Snapshots are taken before any case overwrites the values, and restored only after all three
    // groups have run.
    const SavedValue saved[] = {{kPersonalize, kLightTheme}, {kAccessibility, kTextScale}};
    darkMode();
    textScale();
    reducedMotion();
    for (const SavedValue &value : saved)
        value.restore();

    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    std::fflush(stdout);
    // Exits 0 only when no check failed; skips don't count as failures.
    return g_failed == 0 ? 0 : 1;
}
