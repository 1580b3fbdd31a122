#pragma once

#include "window_manager.h"

#include <QPointer>
#include <QRect>
#include <QWindow>
#include <functional>
#include <optional>

namespace orvi {

// The window manager calls on the application's window. The window comes later than the
// service (start-up makes it last): calls before attach() do nothing, and close prevention is
// applied once the window is there. On X11 it speaks EWMH to the window manager itself:
// always-on-top through _NET_WM_STATE messages (toggling Qt's stays-on-top flag would make a new
// native window and remap it) and the focus through _NET_ACTIVE_WINDOW with the time of the
// user's hot-key press, which focus-stealing prevention accepts.
class QuickWindowManager : public WindowManager {
    Q_OBJECT
public:
    // userTime gives the X server time of the user's last hot-key press (0 when unknown).
    explicit QuickWindowManager(std::function<uint32_t()> userTime = {}, QObject *parent = nullptr);
    ~QuickWindowManager() override;

    void attach(QWindow *window);
    QWindow *window() const { return m_window; }

    QCoro::Task<> waitUntilReady() override;
    QCoro::Task<> show() override;
    QCoro::Task<> hide() override;
    QCoro::Task<> focus() override;
    bool isVisible() const override;
    QCoro::Task<> setAlwaysOnTop(bool on) override;
    void setPreventClose(bool prevent) override;
    bool isPreventClose() const override { return m_preventClose; }
    void destroy() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void exposed();

private:
    bool onX11() const;

    QPointer<QWindow> m_window;
    std::function<uint32_t()> m_userTime;
    bool m_preventClose = false;
    bool m_above = false;
    bool m_destroying = false;
    // The frame's top left and the window's size when it was last hidden.
    std::optional<QRect> m_placement;
};

} // namespace orvi
