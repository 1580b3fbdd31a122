#pragma once

#include <QUrl>

namespace orvi {

// Hands an address to the desktop: the browser for web links, the default viewer for a file the
// learner has just saved. Tests install a fake that records what it was given.
class LinkOpener {
public:
    virtual ~LinkOpener() = default;
    virtual bool open(const QUrl &url) = 0;

    // The process-wide opener: the desktop's unless a test installed its own.
    static LinkOpener *instance();
    static void setInstance(LinkOpener *opener);

    // Only http and https addresses leave the application as links; file:, javascript: and the
    // rest are never opened from a lesson.
    static bool isWebAddress(const QUrl &url);
};

} // namespace orvi
