/*
 * Chooses the web site's base address from a command-line flag, then an environment value, then
 * the origin of a loopback API base, then the built-in address. The built-in address is a
 * compile-time macro, and the build stops when it is not defined.
 */
#include "web_base.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QUrl>

#ifndef ORVI_DEFAULT_WEB_BASE
#error "ORVI_DEFAULT_WEB_BASE must name the built-in web site address"
#endif

namespace orvi {

namespace {
// "http://127.0.0.1:8080" of "http://127.0.0.1:8080/v1", or empty when the host is not this machine.
QString loopbackOrigin(const QString &apiBase) {
    // Strict parsing makes a malformed API base invalid, so it yields no origin.
    const QUrl url(apiBase, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https")) return {};
    const QString host = url.host();
    QHostAddress address;
    // Only the name "localhost" or a literal loopback address counts; other host names are never
    // resolved.
    const bool loopback = host.compare(u"localhost", Qt::CaseInsensitive) == 0 ||
                          (address.setAddress(host) && address.isLoopback());
    if (!loopback) return {};
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}
} // namespace

QString chooseWebBase(const QStringList &arguments, const QString &environment, const QString &builtIn,
                      const QString &apiBase) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // The first flag found wins; a bare "--web-base" that is the last argument has no value
        // and is passed over.
        if (a == u"--web-base" && i + 1 < arguments.size()) return arguments[i + 1];
        // sizeof counts the terminating NUL, so subtracting 1 gives the 11-character prefix the
        // value follows.
        if (a.startsWith(u"--web-base=")) return a.mid(int(sizeof("--web-base=")) - 1);
    }
    // An empty environment value is treated as unset.
    if (!environment.isEmpty()) return environment;
    if (const QString origin = loopbackOrigin(apiBase); !origin.isEmpty()) return origin;
    return builtIn;
}

QString applicationWebBase(const QString &apiBase) {
    return chooseWebBase(QCoreApplication::arguments(), qEnvironmentVariable("ORVI_WEB_BASE"),
                         QStringLiteral(ORVI_DEFAULT_WEB_BASE), apiBase);
}

} // namespace orvi
