/*
 * Drives the tray icon for the desktop capture service. setup sets the icon, tooltip and menu,
 * then wires tray clicks and menu choices to the capture service and turns the window's close
 * button into a hide. The menu keys show, clip, shot and quit are what onMenuItemChosen matches
 * on. m_set lets refreshMenu rebuild the menu only after a successful setup. m_capture is a
 * QPointer, so each use checks it.
 */
#include "orvi_tray.h"

#include "bounded_wait.h"
#include "desktop_capture.h"
#include "window_manager.h"

#include <QCoreApplication>
#include <QDir>

namespace orvi {

OrviTray::OrviTray(DesktopCapture *capture, TrayService *tray, WindowManager *windowManager)
    : m_capture(capture), m_tray(tray), m_windowManager(windowManager) {}

QList<TrayMenuEntry> OrviTray::menu(const QString &clipboardKeys, const QString &screenKeys) {
    return {
        {QStringLiteral("show"), QStringLiteral("Mở Orvi")},
        {{}, {}, true},
        {QStringLiteral("clip"), QStringLiteral("Dịch clipboard  (%1)").arg(clipboardKeys)},
        {QStringLiteral("shot"), QStringLiteral("Chụp & dịch màn hình  (%1)").arg(screenKeys)},
        {{}, {}, true},
        {QStringLiteral("quit"), QStringLiteral("Thoát Orvi")},
    };
}

QString OrviTray::assetBeside(const QString &nativeExecutablePath) {
    // Example: C:\Apps\Orvi\orvi.exe is cut at its last backslash to C:\Apps\Orvi, then the asset
    // path with backslashes is appended, giving C:\Apps\Orvi\assets\tray_icon.ico. A path with no
    // backslash gives the asset path with a leading backslash.
    const qsizetype cut = nativeExecutablePath.lastIndexOf(u'\\');
    const QString dir = cut < 0 ? QString() : nativeExecutablePath.left(cut);
    return dir + u'\\' + QString(kAsset).replace(u'/', u'\\');
}

QString OrviTray::bundledAsset() {
#ifdef Q_OS_WIN
    return assetBeside(QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
#else
    return QStringLiteral(":/orvi/assets/tray_icon.png");
#endif
}

QCoro::Task<> OrviTray::setup() {
    // The QPointer detects this object being deleted while rebuildMenu is awaited; after that, no
    // member may be touched.
    QPointer self(this);
    try {
        if (!m_tray) throw std::runtime_error("no system tray on this platform");
        if (!m_windowManager) throw std::runtime_error("no window manager");
        m_tray->setIcon(bundledAsset());
        m_tray->setToolTip(kToolTip);
        co_await rebuildMenu();
        if (!self) co_return;
        m_set = true;
        connect(m_tray, &TrayService::leftClicked, this, [this] {
            if (m_capture) m_capture->showWindow();
        });
        connect(m_tray, &TrayService::rightClicked, this, [this] { m_tray->popUpMenu(); });
        connect(m_tray, &TrayService::menuItemChosen, this, &OrviTray::onMenuItemChosen);
        // Set only after the menu and listeners are in place, so a failure above leaves the close
        // button closing the window normally.
        m_windowManager->setPreventClose(true);
        connect(m_windowManager, &WindowManager::closeRequested, this, &OrviTray::onCloseRequested);
        if (m_capture) m_capture->setTrayOk(true);
    } catch (...) {
        if (self && m_capture)
            m_capture->setLastError(QStringLiteral("tray: ") + describeFailure(std::current_exception()));
    }
}

QCoro::Task<> OrviTray::rebuildMenu() {
    if (m_capture)
        m_tray->setMenu(menu(DesktopCapture::comboText(m_capture->clipboardKeys()),
                             DesktopCapture::comboText(m_capture->screenKeys())));
    else
        m_tray->setMenu(menu());
    co_return;
}

void OrviTray::refreshMenu() {
    if (m_set && m_tray) detach(rebuildMenu());
}

void OrviTray::onMenuItemChosen(const QString &key) {
    if (!m_capture) return;
    if (key == u"show")
        m_capture->showWindow();
    else if (key == u"clip")
        m_capture->translateClipboard();
    else if (key == u"shot")
        m_capture->translateScreen();
    else if (key == u"quit")
        quit();
}

void OrviTray::onCloseRequested() {
    // quit turns close prevention off before destroying the window, so its close request is not
    // turned back into a hide.
    if (m_windowManager->isPreventClose()) detach(m_windowManager->hide());
}

QCoro::Task<> OrviTray::quit() {
    try {
        m_windowManager->setPreventClose(false);
        m_tray->remove();
    } catch (...) {
    }
    m_windowManager->destroy();
    co_return;
}

} // namespace orvi
