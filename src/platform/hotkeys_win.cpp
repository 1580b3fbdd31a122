/*
 * Wraps RegisterHotKey around one hidden message-only window. The constructor registers a window
 * class once per process, creates the window and stores this object's address in its user data.
 * The window procedure then routes WM_HOTKEY back through fire to the stored callback. add and
 * remove keep m_ids in step with the system's registrations, so removeAll and the destructor
 * release exactly those ids. Failures come back as Win32 error codes, and describe turns one into
 * a diagnostics line.
 */
#include "hotkeys_win.h"

#include <windows.h>

#include <algorithm>

namespace orvi::win {

namespace {
const wchar_t kClass[] = L"OrviHotKeyWindow";

LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

ATOM registerClass(WNDPROC procedure) {
    // Cached in a static so a second HotKeyWindow reuses the class; a failed registration leaves
    // it 0, so the next call tries again.
    static ATOM atom = 0;
    if (atom) return atom;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClass;
    atom = RegisterClassExW(&wc);
    return atom;
}
} // namespace

namespace {
LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HOTKEY) {
        // The user data is set only after CreateWindowExW returns, so a WM_HOTKEY arriving before
        // that finds null and is dropped.
        if (auto *self = reinterpret_cast<const HotKeyWindow *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            self->fire(int(wParam));
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}
} // namespace

void HotKeyWindow::fire(int id) const {
    if (m_onHotKey) m_onHotKey(id);
}

HotKeyWindow::HotKeyWindow(std::function<void(int id)> onHotKey) : m_onHotKey(std::move(onHotKey)) {
    if (!registerClass(&procedure) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        m_creationError = GetLastError();
        return;
    }
    // Message-only: never shown, never in the task bar, and still given WM_HOTKEY.
    HWND hwnd = CreateWindowExW(0, kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) {
        m_creationError = GetLastError();
        return;
    }
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_window = hwnd;
}

HotKeyWindow::~HotKeyWindow() {
    removeAll();
    if (m_window) DestroyWindow(static_cast<HWND>(m_window));
}

unsigned long HotKeyWindow::add(int id, bool control, bool shift, bool alt, unsigned virtualKey, bool logo) {
    // Without a window, this reports why creation failed, falling back to
    // ERROR_INVALID_WINDOW_HANDLE when no code was captured.
    if (!m_window) return m_creationError ? m_creationError : ERROR_INVALID_WINDOW_HANDLE;
    // MOD_NOREPEAT: a held chord fires once, not with the keyboard's repeat.
    UINT modifiers = MOD_NOREPEAT;
    if (control) modifiers |= MOD_CONTROL;
    if (shift) modifiers |= MOD_SHIFT;
    if (alt) modifiers |= MOD_ALT;
    if (logo) modifiers |= MOD_WIN;
    if (!RegisterHotKey(static_cast<HWND>(m_window), id, modifiers, virtualKey)) return GetLastError();
    m_ids.push_back(id);
    return 0;
}

void HotKeyWindow::remove(int id) {
    const auto it = std::find(m_ids.begin(), m_ids.end(), id);
    if (it == m_ids.end()) return;
    UnregisterHotKey(static_cast<HWND>(m_window), id);
    m_ids.erase(it);
}

void HotKeyWindow::removeAll() {
    for (int id : m_ids)
        UnregisterHotKey(static_cast<HWND>(m_window), id);
    m_ids.clear();
}

std::string HotKeyWindow::describe(unsigned long error, const std::string &chord) {
    if (error == kAlreadyRegistered) return chord + " is already taken by another program";
    return "RegisterHotKey refused " + chord + " (error " + std::to_string(error) + ")";
}

} // namespace orvi::win
