/*
 * Reads, writes and deletes one named string value under the current user's Run key with plain
 * Win32 registry calls. Each call opens the key with only the access it needs and closes it before
 * returning. runValue sizes its buffer with a first query, then reads the value into it.
 */
#include "autostart_win.h"

#include <windows.h>

namespace orvi::win {

namespace {
const wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// Larger than any command line Windows starts.
constexpr DWORD kMaxBytes = 64 * 1024;
} // namespace

std::optional<std::wstring> runValue(const std::wstring &name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD type = 0;
    DWORD bytes = 0;
    std::optional<std::wstring> result;
    // This first query asks only for the size. A value of another type, or one larger than
    // kMaxBytes, is treated as absent.
    if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ) && bytes <= kMaxBytes) {
        // The extra character leaves room for a terminator when the stored bytes lack one; for
        // example, 10 bytes give 6 wide characters.
        std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD size = DWORD(text.size() * sizeof(wchar_t));
        if (RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE *>(text.data()),
                             &size) == ERROR_SUCCESS) {
            // The stored text need not end with a terminator; cut at the first one there is.
            text.resize(size / sizeof(wchar_t));
            if (const auto end = text.find(L'\0'); end != std::wstring::npos) text.resize(end);
            result = text;
        }
    }
    RegCloseKey(key);
    return result;
}

bool setRunValue(const std::wstring &name, const std::wstring &commandLine) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // The size counts the terminating null: a 20-character line is stored as 42 bytes.
    const DWORD bytes = DWORD((commandLine.size() + 1) * sizeof(wchar_t));
    const bool ok =
        RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(commandLine.c_str()),
                       bytes) == ERROR_SUCCESS;
    RegCloseKey(key);
    return ok;
}

bool removeRunValue(const std::wstring &name) {
    HKEY key = nullptr;
    const LONG opened = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
    // A Run key that does not exist holds no value, so there is nothing to remove.
    if (opened == ERROR_FILE_NOT_FOUND) return true;
    if (opened != ERROR_SUCCESS) return false;
    const LONG deleted = RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    return deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND;
}

std::wstring minimizedCommandLine(const std::wstring &executable) {
    // A Windows path cannot hold a double quote, so quoting it whole is enough.
    return L"\"" + executable + L"\" --minimized";
}

} // namespace orvi::win
