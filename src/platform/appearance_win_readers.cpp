/*
 * Reads the current user's dark-mode choice, animation switch and text scale with plain Win32
 * registry and system-parameter calls. Each reader returns an optional, so a value that cannot be
 * read is reported as unknown rather than guessed. The registry readers share one helper that
 * sorts each lookup into found, absent or unusable, and each reader maps absent to the Windows
 * default.
 */
#include "appearance_win_readers.h"

#include <windows.h>

namespace orvi::win {

namespace {

enum class Lookup { Found, Absent, Unusable };

struct DwordLookup {
    Lookup lookup;
    DWORD value = 0;
};

// RRF_RT_REG_DWORD makes RegGetValueW refuse a value of any other type, which lands in Unusable; a
// missing key or value counts as Absent.
DwordLookup readUserDword(const wchar_t *key, const wchar_t *name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status == ERROR_SUCCESS) return {Lookup::Found, value};
    if (status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND) return {Lookup::Absent};
    return {Lookup::Unusable}; // another type, or no access
}

} // namespace

std::optional<bool> readDarkMode() {
    const DwordLookup light = readUserDword(
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", L"AppsUseLightTheme");
    switch (light.lookup) {
    case Lookup::Found:
        return light.value == 0;
    case Lookup::Absent:
        return false;
    case Lookup::Unusable:
        break;
    }
    return std::nullopt;
}

std::optional<bool> readReducedMotion() {
    BOOL animate = TRUE;
    if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0)) return std::nullopt;
    return !animate;
}

std::optional<double> readTextScale() {
    const DwordLookup percent = readUserDword(L"Software\\Microsoft\\Accessibility", L"TextScaleFactor");
    switch (percent.lookup) {
    case Lookup::Found:
        // For example, 150 gives 1.5, while 90 or 300 gives nothing.
        if (percent.value < 100 || percent.value > 225) return std::nullopt;
        return percent.value / 100.0;
    case Lookup::Absent:
        return 1.0;
    case Lookup::Unusable:
        break;
    }
    return std::nullopt;
}

} // namespace orvi::win
