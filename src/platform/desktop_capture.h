#pragma once

#include <QCoroTask>

namespace orvi {

class Api;

// The desktop side of the application: window manager, tray and global hot keys.
class DesktopCapture {
public:
    // Prepares the desktop integration. Start-up waits for it only so long.
    static QCoro::Task<> init(Api *api);
    // Runs when the capture popup closes.
    static void dismiss();
};

// The platform's start-up hook; on the desktop it has nothing to do.
QCoro::Task<> platformStartupHook();

} // namespace orvi
