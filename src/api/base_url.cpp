/*
 * Picks the server's base address and vets it. chooseBaseUrl only selects a source. baseUrlProblem
 * returns a Vietnamese message for an address that is malformed, or that is plain HTTP to a
 * non-loopback host, or that uses any other non-HTTPS scheme.
 */
#include "base_url.h"

#include <QHostAddress>
#include <QUrl>

namespace orvi {

std::optional<QString> baseUrlProblem(const QString &baseUrl) {
    const QUrl url(baseUrl, QUrl::StrictMode);
    // StrictMode rejects malformed input; a relative address such as "api" has no host and fails
    // as well.
    if (!url.isValid() || url.host().isEmpty())
        return QStringLiteral("Địa chỉ máy chủ không hợp lệ: %1").arg(baseUrl);
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") return std::nullopt;
    if (scheme == u"http") {
        const QString host = url.host();
        QHostAddress address;
        if (host.compare(u"localhost", Qt::CaseInsensitive) == 0 ||
            (address.setAddress(host) && address.isLoopback()))
            return std::nullopt;
        return QStringLiteral("Địa chỉ máy chủ phải dùng HTTPS (chỉ máy này mới được dùng HTTP): %1")
            .arg(baseUrl);
    }
    return QStringLiteral("Địa chỉ máy chủ phải dùng HTTPS: %1").arg(baseUrl);
}

QString chooseBaseUrl(const QStringList &arguments, const QString &environment, const QString &builtIn) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        // The first matching argument wins; a trailing --api-base with no value is skipped and the
        // search goes on.
        if (a == u"--api-base" && i + 1 < arguments.size()) return arguments[i + 1];
        // sizeof counts the terminating NUL, so subtracting one gives the prefix's 11 characters;
        // "--api-base=" with nothing after it yields an empty address.
        if (a.startsWith(u"--api-base=")) return a.mid(int(sizeof("--api-base=")) - 1);
    }
    // An empty environment value counts as unset.
    if (!environment.isEmpty()) return environment;
    return builtIn;
}

} // namespace orvi
