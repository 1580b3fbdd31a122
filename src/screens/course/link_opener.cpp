/*
 * Picks the process-wide opener: the one installed through setInstance if any, else a static
 * desktop opener backed by QDesktopServices.
 */
#include "link_opener.h"

#include <QDesktopServices>

namespace orvi {

namespace {

class DesktopLinkOpener : public LinkOpener {
public:
    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

LinkOpener *g_opener = nullptr;

} // namespace

LinkOpener *LinkOpener::instance() {
    static DesktopLinkOpener desktop;
    // setInstance(nullptr) falls back to the desktop opener.
    return g_opener ? g_opener : &desktop;
}

void LinkOpener::setInstance(LinkOpener *opener) {
    g_opener = opener;
}

bool LinkOpener::isWebAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    // The scheme is lowercased, so "HTTPS" passes; a host is required, so "http:foo" fails.
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

} // namespace orvi
