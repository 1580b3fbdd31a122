#pragma once

// Plain Win32 and no Qt, so that a cross compiler and Wine can check it on Linux.

#include <functional>
#include <string>
#include <vector>

namespace orvi::win {

// Global hot keys through RegisterHotKey on a message-only window of the calling thread. Its
// WM_HOTKEY messages arrive through that thread's message loop (Qt's event loop dispatches them).
class HotKeyWindow {
public:
    static constexpr unsigned long kAlreadyRegistered = 1409; // ERROR_HOTKEY_ALREADY_REGISTERED

    explicit HotKeyWindow(std::function<void(int id)> onHotKey);
    ~HotKeyWindow();
    HotKeyWindow(const HotKeyWindow &) = delete;
    HotKeyWindow &operator=(const HotKeyWindow &) = delete;

    // 0 when the window could be made, else the system's error code.
    unsigned long creationError() const { return m_creationError; }
    // Registers the chord under `id`: 0 on success, else the system's error code
    // (kAlreadyRegistered when another program holds it).
    unsigned long add(int id, bool control, bool shift, bool alt, unsigned virtualKey, bool logo = false);
    void remove(int id);
    void removeAll();

    // The reason for a diagnostics line: "Ctrl+Shift+T is already taken by another program".
    static std::string describe(unsigned long error, const std::string &chord);

    // Called by the window procedure on WM_HOTKEY.
    void fire(int id) const;

private:
    void *m_window = nullptr;
    unsigned long m_creationError = 0;
    std::function<void(int)> m_onHotKey;
    std::vector<int> m_ids;
};

} // namespace orvi::win
