#pragma once

// Starting at login on Windows: a value under HKCU\Software\Microsoft\Windows\CurrentVersion\Run.
// Qt-free, so that mingw-w64 builds it and Wine tests it on Linux.

#include <optional>
#include <string>

namespace orvi::win {

// The command line stored under the name, or nothing when there is none.
std::optional<std::wstring> runValue(const std::wstring &name);
// Stores the command line; false when the registry refuses.
bool setRunValue(const std::wstring &name, const std::wstring &commandLine);
// Removes the value; true when it is absent afterwards, also when it never was there.
bool removeRunValue(const std::wstring &name);
// The command line that starts the executable in the tray: the path quoted, then --minimized.
std::wstring minimizedCommandLine(const std::wstring &executable);

} // namespace orvi::win
