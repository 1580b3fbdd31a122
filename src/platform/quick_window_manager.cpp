#include "quick_window_manager.h"

#include "reply_awaiter.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <chrono>

#if defined(ORVI_HAS_X11)
#include "x11_support.h"
#endif

namespace orvi {

using namespace std::chrono_literals;

namespace {
// How long a call waits to see the window manager act; it does not fail when it does not.
constexpr auto kSettle = 1000ms;
} // namespace

QuickWindowManager::QuickWindowManager(std::function<uint32_t()> userTime, QObject *parent)
    : WindowManager(parent), m_userTime(std::move(userTime)) {}

QuickWindowManager::~QuickWindowManager() {
    if (m_window) m_window->removeEventFilter(this);
}

void QuickWindowManager::attach(QWindow *window) {
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    if (m_window) m_window->installEventFilter(this);
    setPreventClose(m_preventClose);
}

bool QuickWindowManager::onX11() const {
#if defined(ORVI_HAS_X11)
    return QGuiApplication::platformName() == u"xcb" && x11::connection();
#else
    return false;
#endif
}

QCoro::Task<> QuickWindowManager::waitUntilReady() {
#if defined(ORVI_HAS_X11)
    // Checked once rather than polled: a session without an EWMH window manager rarely gets one
    // a moment later, and start-up should not wait for it.
    if (onX11())
        if (const QString problem = x11::windowManagerProblem(); !problem.isEmpty())
            throw std::runtime_error(problem.toStdString());
#endif
    co_return;
}

QCoro::Task<> QuickWindowManager::show() {
    QPointer<QWindow> w = m_window;
    if (!w) co_return;
    if (w->windowStates() & Qt::WindowMinimized) w->setWindowStates(w->windowStates() & ~Qt::WindowMinimized);
    const bool wasShown = w->isExposed();
    // Back where the learner left it: shown again, a window with no position of its own is placed
    // afresh by the window manager (on X11 at the top of the screen, over the panel's strut).
    if (m_placement && !w->isVisible() &&
        !(w->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        w->resize(m_placement->size());
        w->setFramePosition(m_placement->topLeft());
    }
    w->show();
    w->raise();
    if (!wasShown) co_await SignalWithin(this, &QuickWindowManager::exposed, w->isExposed(), kSettle);
}

QCoro::Task<> QuickWindowManager::hide() {
    if (m_window) {
        if (m_window->isVisible()) m_placement = QRect(m_window->framePosition(), m_window->size());
        m_window->hide();
    }
    co_return;
}

QCoro::Task<> QuickWindowManager::focus() {
    QPointer<QWindow> w = m_window;
    if (!w) co_return;
    w->raise();
#if defined(ORVI_HAS_X11)
    if (onX11()) {
        // Source 1 (an application) with the time of the press that asked for it; the window that
        // has the focus now goes as the requester's current window.
        const uint32_t time = m_userTime ? m_userTime() : 0;
        x11::sendToWindowManager(xcb_window_t(w->winId()), x11::atom("_NET_ACTIVE_WINDOW"),
                                 {1, time ? time : uint32_t(XCB_CURRENT_TIME), 0, 0, 0});
    } else {
        w->requestActivate();
    }
#else
    w->requestActivate();
#endif
    co_await SignalWithin(w.data(), &QWindow::activeChanged, w->isActive(), kSettle);
}

bool QuickWindowManager::isVisible() const {
    return m_window && m_window->isVisible() && !(m_window->windowStates() & Qt::WindowMinimized);
}

QCoro::Task<> QuickWindowManager::setAlwaysOnTop(bool on) {
    m_above = on;
    QPointer<QWindow> w = m_window;
    if (!w) co_return;
#if defined(ORVI_HAS_X11)
    if (onX11()) {
        const auto id = xcb_window_t(w->winId());
        const xcb_atom_t above = x11::atom("_NET_WM_STATE_ABOVE");
        if (w->isVisible()) {
            x11::sendToWindowManager(id, x11::atom("_NET_WM_STATE"), {on ? 1u : 0u, above, 0, 1, 0});
            x11::sync();
        } else {
            // Unmapped: the window manager reads the property when the window maps, and Qt keeps
            // states it did not set itself.
            x11::setStateProperty(id, above, on);
        }
        co_return;
    }
#endif
    // Elsewhere (Windows) the flag only changes the z-order, without a new native window.
    w->setFlag(Qt::WindowStaysOnTopHint, on);
    co_return;
}

void QuickWindowManager::setPreventClose(bool prevent) {
    m_preventClose = prevent;
    // A window hidden in the tray is the last window; the application must keep running.
    if (qGuiApp) QGuiApplication::setQuitOnLastWindowClosed(!prevent);
}

void QuickWindowManager::destroy() {
    m_destroying = true;
    if (m_window) m_window->close();
    // exit() rather than quit(): quit asks the windows again, and one might still refuse.
    QCoreApplication::exit(0);
}

bool QuickWindowManager::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window && event->type() == QEvent::Expose && m_window->isExposed()) emit exposed();
    if (watched == m_window && event->type() == QEvent::Close && m_preventClose && !m_destroying) {
        event->ignore();
        emit closeRequested();
        return true;
    }
    return WindowManager::eventFilter(watched, event);
}

} // namespace orvi
