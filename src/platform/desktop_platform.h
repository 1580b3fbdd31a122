#pragma once

#include "desktop_capture.h"

#include <memory>

class QWindow;

namespace orvi {

class QuickWindowManager;

// The real platform pieces for the desktop capture service on this system: X11 or Windows hot
// keys (none elsewhere, with the reason), the window, the clipboard, the region capturer and
// the tray.
class DesktopPlatform {
public:
    DesktopPlatform();
    ~DesktopPlatform();

    DesktopCapture::Services services() const;
    // The application's window, once start-up has made it.
    void attachWindow(QWindow *window);

private:
    std::unique_ptr<HotKeyService> m_hotKeys;
    std::unique_ptr<QuickWindowManager> m_windowManager;
    std::unique_ptr<ClipboardReader> m_clipboard;
    std::unique_ptr<RegionCapturer> m_capturer;
    std::unique_ptr<TrayService> m_tray;
};

} // namespace orvi
