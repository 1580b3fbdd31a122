/*
 * Builds launchers through a replaceable factory kept in a function-local static, falling back to
 * the desktop launcher when the factory is empty.
 */
#include "browser_launcher.h"

#include <QDesktopServices>
#include <stdexcept>

namespace orvi {

namespace {
BrowserLauncher::Factory &factory() {
    static BrowserLauncher::Factory f;
    return f;
}
} // namespace

std::unique_ptr<BrowserLauncher> BrowserLauncher::make() {
    if (factory()) return factory()();
    return std::make_unique<DesktopBrowserLauncher>();
}

void BrowserLauncher::setFactory(Factory f) {
    factory() = std::move(f);
}

bool DesktopBrowserLauncher::openInApp(const QUrl &) {
    return false;
}

bool DesktopBrowserLauncher::openExternal(const QUrl &url) {
    // Failure throws instead of returning false, so this override only ever returns true.
    if (!QDesktopServices::openUrl(url)) throw std::runtime_error("no browser opened the page");
    return true;
}

} // namespace orvi
