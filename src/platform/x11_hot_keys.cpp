#include "x11_hot_keys.h"

#include "x11_support.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cstdlib>
#include <memory>
#include <xcb/xcb_keysyms.h>

namespace orvi {

namespace {
constexpr uint32_t kNumLockKeysym = 0xff7f; // XK_Num_Lock

std::string chord(const HotKey &key) {
    std::string text;
    if (key.modifiers & Qt::ControlModifier) text += "Ctrl+";
    if (key.modifiers & Qt::ShiftModifier) text += "Shift+";
    if (key.modifiers & Qt::AltModifier) text += "Alt+";
    if (key.modifiers & Qt::MetaModifier) text += "Meta+";
    if ((key.key >= Qt::Key_A && key.key <= Qt::Key_Z) || (key.key >= Qt::Key_0 && key.key <= Qt::Key_9))
        text += char(key.key);
    else if (key.key >= Qt::Key_F1 && key.key <= Qt::Key_F12)
        text += "F" + std::to_string(key.key - Qt::Key_F1 + 1);
    else
        text += "key " + std::to_string(int(key.key));
    return text;
}

uint16_t xModifiers(Qt::KeyboardModifiers m) {
    uint16_t out = 0;
    if (m & Qt::ShiftModifier) out |= XCB_MOD_MASK_SHIFT;
    if (m & Qt::ControlModifier) out |= XCB_MOD_MASK_CONTROL;
    if (m & Qt::AltModifier) out |= XCB_MOD_MASK_1;
    if (m & Qt::MetaModifier) out |= XCB_MOD_MASK_4;
    return out;
}

// Letters, digits and F1-F12: all the hot keys the learner may choose.
uint32_t keysymOf(Qt::Key key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return uint32_t('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return uint32_t('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return 0xffbe + uint32_t(key - Qt::Key_F1); // XK_F1..
    return 0;
}

uint8_t keycodeOf(xcb_connection_t *c, uint32_t keysym) {
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(c);
    if (!symbols) return 0;
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, keysym);
    const uint8_t code = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    return code;
}
} // namespace

X11HotKeys::X11HotKeys() {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeys::~X11HotKeys() {
    if (auto *app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    for (const Grab &g : m_grabs)
        ungrab(g);
}

uint16_t X11HotKeys::numLockMask() const {
    xcb_connection_t *c = x11::connection();
    const uint8_t numLock = keycodeOf(c, kNumLockKeysym);
    if (!numLock) return 0;
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr), &std::free);
    if (!map) return 0;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(map.get());
    const int perModifier = map->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier)
        for (int i = 0; i < perModifier; ++i)
            if (codes[modifier * perModifier + i] == numLock) return uint16_t(1u << modifier);
    return 0;
}

QCoro::Task<> X11HotKeys::registerKey(HotKey key, std::function<void()> onKeyDown) {
    if (x11::isWaylandSession())
        throw HotKeyError("a Wayland session: X11 key grabs only fire while an X11 window has the focus");
    xcb_connection_t *c = x11::connection();
    if (!c) throw HotKeyError("not an X11 session");
    const uint8_t keycode = keycodeOf(c, keysymOf(key.key));
    if (!keycode) throw HotKeyError("no key on this keyboard gives " + chord(key));
    const uint16_t modifiers = xModifiers(key.modifiers);
    const uint16_t numLock = numLockMask();

    QList<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (numLock) variants << numLock << uint16_t(numLock | XCB_MOD_MASK_LOCK);
    QList<xcb_void_cookie_t> cookies;
    for (uint16_t extra : variants)
        cookies << xcb_grab_key_checked(c, 0, x11::root(), modifiers | extra, keycode, XCB_GRAB_MODE_ASYNC,
                                        XCB_GRAB_MODE_ASYNC);
    QList<uint16_t> held;
    int failure = 0;
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t *error = xcb_request_check(c, cookies[i])) {
            failure = error->error_code;
            std::free(error);
        } else {
            held << uint16_t(modifiers | variants[i]);
        }
    }
    if (failure) {
        // All or nothing: a half-held combination would fire only with some lock keys on.
        for (uint16_t m : held)
            xcb_ungrab_key(c, keycode, x11::root(), m);
        xcb_flush(c);
        if (failure == XCB_ACCESS) throw HotKeyError(chord(key) + " is already taken by another program");
        throw HotKeyError("the X server refused " + chord(key) + " (X error " + std::to_string(failure) +
                          ")");
    }
    m_grabs.append({keycode, modifiers, key.id, std::move(onKeyDown)});
    co_return;
}

void X11HotKeys::ungrab(const Grab &grab) {
    xcb_connection_t *c = x11::connection();
    if (!c) return;
    const uint16_t numLock = numLockMask();
    for (uint16_t extra :
         {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK), numLock, uint16_t(numLock | XCB_MOD_MASK_LOCK)})
        xcb_ungrab_key(c, grab.keycode, x11::root(), grab.modifiers | extra);
    xcb_flush(c);
}

QCoro::Task<> X11HotKeys::unregisterAll() {
    const QList<Grab> grabs = std::exchange(m_grabs, {});
    for (const Grab &g : grabs)
        ungrab(g);
    co_return;
}

bool X11HotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "xcb_generic_event_t" || m_grabs.isEmpty()) return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event); // a release has the same layout
    // The release of a held hot key counts wherever it lands: a window of ours that grabbed the
    // keyboard meanwhile (the selection overlay shows while the keys are still down) gets it, and
    // missing it would take the next press for a repeat.
    if (type == XCB_KEY_RELEASE && m_held && press->detail == m_held) {
        m_held = 0;
        m_lastRelease = press->time;
        return false;
    }
    if (press->event != x11::root()) return false;
    const uint16_t relevant = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
    for (const Grab &g : m_grabs) {
        if (g.keycode != press->detail) continue;
        if (type == XCB_KEY_RELEASE) {
            m_held = 0;
            m_lastRelease = press->time;
            break;
        }
        if (g.modifiers != (press->state & relevant)) continue;
        // A held key repeats: as presses alone, or as release and press with one time stamp.
        const bool repeat = m_held == g.keycode || press->time == m_lastRelease;
        m_held = g.keycode;
        if (repeat) break;
        m_lastPress = press->time;
        // Out of the event filter first: the action reads the clipboard, which waits for events.
        QMetaObject::invokeMethod(this, g.onKeyDown, Qt::QueuedConnection);
        break;
    }
    // Qt sees the press too, so that its idea of the user's last action is this key.
    return false;
}

} // namespace orvi
