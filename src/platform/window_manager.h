#pragma once

#include <QCoroTask>
#include <QObject>

namespace orvi {

// The application window as the desktop capture service and the tray drive it. Calls that the
// window manager answers are tasks; a failure is an exception whose text says why.
class WindowManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Ends once the window system can take the calls below.
    virtual QCoro::Task<> waitUntilReady() = 0;
    virtual QCoro::Task<> show() = 0;
    virtual QCoro::Task<> hide() = 0;
    // Brings the window to the front with the keyboard focus.
    virtual QCoro::Task<> focus() = 0;
    virtual bool isVisible() const = 0;
    virtual QCoro::Task<> setAlwaysOnTop(bool on) = 0;
    // While prevented, the close button only reports closeRequested().
    virtual void setPreventClose(bool prevent) = 0;
    virtual bool isPreventClose() const = 0;
    // Closes the window for good, which ends the application.
    virtual void destroy() = 0;

signals:
    void closeRequested();
};

} // namespace orvi
