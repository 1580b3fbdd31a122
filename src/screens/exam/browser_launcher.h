#pragma once

#include <QUrl>
#include <functional>
#include <memory>

namespace orvi {

// Opens a web page for the learner. Either call may throw when it fails with an error.
class BrowserLauncher {
public:
    virtual ~BrowserLauncher() = default;
    // A browser view inside the application; false when it did not open one.
    virtual bool openInApp(const QUrl &url) = 0;
    // The system's browser; what it reports.
    virtual bool openExternal(const QUrl &url) = 0;

    using Factory = std::function<std::unique_ptr<BrowserLauncher>()>;
    // The desktop launcher unless a test installed its own; an empty factory restores it.
    static std::unique_ptr<BrowserLauncher> make();
    static void setFactory(Factory factory);
};

// The desktop has no browser view inside the application, so openInApp reports "not opened";
// the system browser's refusal (no browser, no handler) is an error, so that the learner is
// told the address to copy.
class DesktopBrowserLauncher : public BrowserLauncher {
public:
    bool openInApp(const QUrl &url) override;
    bool openExternal(const QUrl &url) override;
};

} // namespace orvi
