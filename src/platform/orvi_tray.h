#pragma once

#include "tray_service.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

namespace orvi {

class DesktopCapture;
class WindowManager;

// The tray icon and its menu: open the window, the two translate actions, quit. Once set up, the
// window's close button hides the window in the tray, so that the hot keys keep working.
class OrviTray : public QObject {
    Q_OBJECT
public:
    static inline const QString kToolTip = QStringLiteral("Orvi — Dịch mọi lúc");
    static inline const QString kAsset = QStringLiteral("assets/tray_icon.ico");

    OrviTray(DesktopCapture *capture, TrayService *tray, WindowManager *windowManager);

    // Icon, tooltip, menu, listeners and close prevention; a failure leaves trayOk false and
    // "tray: {error}" in lastError, and never leaves this task.
    QCoro::Task<> setup();
    // Turns off close prevention, removes the icon and closes the window, which ends the
    // application.
    QCoro::Task<> quit();

    // The menu, its labels naming the two actions' combinations.
    static QList<TrayMenuEntry> menu(const QString &clipboardKeys = QStringLiteral("Ctrl+Shift+T"),
                                     const QString &screenKeys = QStringLiteral("Ctrl+Shift+S"));
    // Builds the menu again after the hot keys changed; nothing before setup.
    void refreshMenu();
    // The icon's absolute path: next to the executable on Windows, in the resources elsewhere.
    static QString bundledAsset();
    // The Windows form: the executable's folder (up to its last backslash) and the asset's path.
    static QString assetBeside(const QString &nativeExecutablePath);

    void onMenuItemChosen(const QString &key);
    void onCloseRequested();

private:
    QCoro::Task<> rebuildMenu();

    QPointer<DesktopCapture> m_capture;
    TrayService *m_tray;
    WindowManager *m_windowManager;
    bool m_set = false;
};

} // namespace orvi
