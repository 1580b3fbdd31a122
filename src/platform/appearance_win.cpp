#include "appearance_win.h"
#include "appearance_win_readers.h"

#include <QCoreApplication>
#include <QTimer>

#include <windows.h>

namespace orvi {

namespace {

AppearanceValues readAppearance() {
    return {win::readDarkMode(), win::readReducedMotion(), win::readTextScale()};
}

} // namespace

WindowsAppearance::WindowsAppearance() : m_current(readAppearance()) {
    if (QCoreApplication *app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

WindowsAppearance::~WindowsAppearance() {
    if (QCoreApplication *app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool WindowsAppearance::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) {
    if (eventType != "windows_generic_MSG") return false;
    const MSG *msg = static_cast<const MSG *>(message);
    if (msg->message == WM_SETTINGCHANGE && !m_rereadQueued) {
        // Windows sends the change to every top-level window, often several times in a row: read
        // once, after the burst, and let the windows see the message too.
        m_rereadQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_rereadQueued = false;
            reread();
        });
    }
    return false;
}

void WindowsAppearance::reread() {
    const AppearanceValues next = readAppearance();
    if (next == m_current) return;
    m_current = next;
    emit changed();
}

} // namespace orvi
