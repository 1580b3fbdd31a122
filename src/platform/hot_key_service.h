#pragma once

#include <QCoroTask>
#include <QUuid>
#include <Qt>
#include <functional>
#include <stdexcept>

namespace orvi {

// A system-wide key combination: it acts whichever application has the focus.
struct HotKey {
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers;
    QUuid id; // a fresh version-4 identifier per registration
};

// Registration failed; the text says why ("already taken by another program").
class HotKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Global hot keys: X11 key grabs, RegisterHotKey on Windows.
class HotKeyService {
public:
    virtual ~HotKeyService() = default;
    // Throws HotKeyError (or another exception) when the combination cannot be had.
    virtual QCoro::Task<> registerKey(HotKey key, std::function<void()> onKeyDown) = 0;
    // Frees every combination this application holds.
    virtual QCoro::Task<> unregisterAll() = 0;
};

} // namespace orvi
