#include "win_hot_keys.h"

#include "hotkeys_win.h"

#include <QMetaObject>
#include <QTimer>

namespace orvi {

WinHotKeys::WinHotKeys()
    : m_window(std::make_unique<win::HotKeyWindow>([this](int id) {
          // Out of the window procedure first: the action reads the clipboard.
          if (auto handler = m_handlers.value(id)) QTimer::singleShot(0, handler);
      })) {}

WinHotKeys::~WinHotKeys() = default;

QCoro::Task<> WinHotKeys::registerKey(HotKey key, std::function<void()> onKeyDown) {
    if (key.key < Qt::Key_A || key.key > Qt::Key_Z) throw HotKeyError("only letters can be hot keys");
    const int id = m_next++;
    // Virtual-key codes of letters are their upper-case ASCII codes, as Qt's key values are.
    const unsigned long error = m_window->add(id, key.modifiers.testFlag(Qt::ControlModifier),
                                              key.modifiers.testFlag(Qt::ShiftModifier),
                                              key.modifiers.testFlag(Qt::AltModifier), unsigned(key.key));
    if (error) {
        std::string chord;
        if (key.modifiers & Qt::ControlModifier) chord += "Ctrl+";
        if (key.modifiers & Qt::ShiftModifier) chord += "Shift+";
        if (key.modifiers & Qt::AltModifier) chord += "Alt+";
        chord += char(key.key);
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
