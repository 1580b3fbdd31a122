/*
 * Registers global hot keys on Windows through a win::HotKeyWindow. Each registration gets a fresh
 * small integer id, stored against the key's UUID and its handler. The window's callback looks up
 * the handler by that id and queues it on the event loop.
 */
#include "win_hot_keys.h"

#include "hotkeys_win.h"

#include <QMetaObject>
#include <QTimer>
#include <string>

namespace orvi {

WinHotKeys::WinHotKeys()
    : m_window(std::make_unique<win::HotKeyWindow>([this](int id) {
          // Out of the window procedure first: the action reads the clipboard.
          if (auto handler = m_handlers.value(id)) QTimer::singleShot(0, handler);
      })) {}

WinHotKeys::~WinHotKeys() = default;

QCoro::Task<> WinHotKeys::registerKey(HotKey key, std::function<void()> onKeyDown) {
    // Virtual-key codes of letters and digits are their ASCII codes, as Qt's key values are;
    // F1-F12 start at VK_F1.
    unsigned virtualKey = 0;
    std::string name;
    if ((key.key >= Qt::Key_A && key.key <= Qt::Key_Z) || (key.key >= Qt::Key_0 && key.key <= Qt::Key_9)) {
        virtualKey = unsigned(key.key);
        name = char(key.key);
    } else if (key.key >= Qt::Key_F1 && key.key <= Qt::Key_F12) {
        // The F keys are consecutive from 0x70: Qt::Key_F5 is four past Key_F1, which gives
        // virtual key 0x74 and the name "F5".
        virtualKey = 0x70 + unsigned(key.key - Qt::Key_F1);
        name = "F" + std::to_string(key.key - Qt::Key_F1 + 1);
    } else {
        throw HotKeyError("only letters, digits and F1-F12 can be hot keys");
    }
    // The id is taken before add, so a failed registration still uses one up. Ids are never
    // reused, even after unregisterAll.
    const int id = m_next++;
    const unsigned long error = m_window->add(
        id, key.modifiers.testFlag(Qt::ControlModifier), key.modifiers.testFlag(Qt::ShiftModifier),
        key.modifiers.testFlag(Qt::AltModifier), virtualKey, key.modifiers.testFlag(Qt::MetaModifier));
    // The chord names the keys in the error text, for example "Ctrl+Shift+F5".
    if (error) {
        std::string chord;
        if (key.modifiers & Qt::ControlModifier) chord += "Ctrl+";
        if (key.modifiers & Qt::ShiftModifier) chord += "Shift+";
        if (key.modifiers & Qt::AltModifier) chord += "Alt+";
        if (key.modifiers & Qt::MetaModifier) chord += "Win+";
        chord += name;
        throw HotKeyError(win::HotKeyWindow::describe(error, chord));
    }
    m_ids.insert(id, key.id);
    m_handlers.insert(id, std::move(onKeyDown));
    co_return;
}

QCoro::Task<> WinHotKeys::unregisterAll() {
    m_window->removeAll();
    m_ids.clear();
    m_handlers.clear();
    co_return;
}

} // namespace orvi
