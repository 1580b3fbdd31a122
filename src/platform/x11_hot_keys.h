#pragma once

#include "hot_key_service.h"

#include <QAbstractNativeEventFilter>
#include <QList>
#include <QObject>
#include <cstdint>

namespace orvi {

// Global hot keys on X11: a passive grab of the combination on the root window, once for each
// state of CapsLock and NumLock, since X matches modifiers exactly.
class X11HotKeys : public QObject, public HotKeyService, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    X11HotKeys();
    ~X11HotKeys() override;

    QCoro::Task<> registerKey(HotKey key, std::function<void()> onKeyDown) override;
    QCoro::Task<> unregisterAll() override;

    // The server time of the last hot-key press: the window manager grants the focus to a request
    // that carries the time of the user's action.
    uint32_t lastPressTime() const { return m_lastPress; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    struct Grab {
        uint8_t keycode;
        uint16_t modifiers;
        QUuid id;
        std::function<void()> onKeyDown;
    };
    uint16_t numLockMask() const;
    void ungrab(const Grab &grab);

    QList<Grab> m_grabs;
    uint32_t m_lastPress = 0;
    uint32_t m_lastRelease = 0;
    uint8_t m_held = 0;
};

} // namespace orvi
