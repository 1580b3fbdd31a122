/*
 * Picks the hot-key back end from the Qt platform name and compile-time flags, falling back to
 * NoHotKeys with a reason. It then builds the window manager, clipboard, region capturer and tray,
 * each owned through a unique_ptr. On xcb the window manager gets a callback that reads the X11
 * service's last key-press time; elsewhere that callback stays empty. services() hands out raw
 * pointers that stay valid only while this object lives.
 */
#include "desktop_platform.h"

#include "hot_key_service.h"
#include "overlay_region_capturer.h"
#include "qt_clipboard.h"
#include "qt_tray_service.h"
#include "quick_window_manager.h"

#include <QGuiApplication>

#if defined(ORVI_HAS_X11)
#include "x11_hot_keys.h"
#endif
#if defined(Q_OS_WIN)
#include "win_hot_keys.h"
#endif

namespace orvi {

namespace {
// Where no global hot keys exist (a Wayland compositor, the offscreen platform), registration
// fails with the reason, which the diagnostics line shows.
class NoHotKeys : public HotKeyService {
public:
    explicit NoHotKeys(std::string reason) : m_reason(std::move(reason)) {}
    // The unreachable co_return makes this a coroutine, so the thrown HotKeyError is stored in the
    // returned task and reaches the caller when it awaits the registration, not at the call.
    QCoro::Task<> registerKey(HotKey, std::function<void()>) override {
        throw HotKeyError(m_reason);
        co_return;
    }
    QCoro::Task<> unregisterAll() override { co_return; }

private:
    std::string m_reason;
};
} // namespace

DesktopPlatform::DesktopPlatform() {
    const QString platform = QGuiApplication::platformName();
    std::function<uint32_t()> userTime;
#if defined(ORVI_HAS_X11)
    if (platform == u"xcb") {
        auto hotKeys = std::make_unique<X11HotKeys>();
        X11HotKeys *keys = hotKeys.get();
        // The lambda captures the raw pointer because the unique_ptr moves into m_hotKeys next.
        // Members are destroyed in reverse order of declaration, so the window manager holding
        // this lambda goes before the hot keys it reads.
        userTime = [keys] { return keys->lastPressTime(); };
        m_hotKeys = std::move(hotKeys);
    }
#endif
#if defined(Q_OS_WIN)
    m_hotKeys = std::make_unique<WinHotKeys>();
#endif
    if (!m_hotKeys)
        m_hotKeys =
            std::make_unique<NoHotKeys>("no global hot keys on the " + platform.toStdString() + " platform");
    m_windowManager = std::make_unique<QuickWindowManager>(std::move(userTime));
    m_clipboard = std::make_unique<QtClipboard>();
    m_capturer = std::make_unique<OverlayRegionCapturer>();
    m_tray = std::make_unique<QtTrayService>();
}

DesktopPlatform::~DesktopPlatform() = default;

DesktopCapture::Services DesktopPlatform::services() const {
    return {m_windowManager.get(), m_hotKeys.get(), m_clipboard.get(), m_capturer.get(), m_tray.get()};
}

void DesktopPlatform::attachWindow(QWindow *window) {
    m_windowManager->attach(window);
}

} // namespace orvi
