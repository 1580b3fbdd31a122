#pragma once

#include <QString>
#include <QStringList>

namespace orvi {

// The web site's base address from, in order: "--web-base URL" / "--web-base=URL",
// ORVI_WEB_BASE, then, when the API base is on a loopback host (the development service serves
// the practice pages too), that base's origin, else the built-in value. Like the API's, it must
// be HTTPS unless it is loopback.
QString chooseWebBase(const QStringList &arguments, const QString &environment, const QString &builtIn,
                      const QString &apiBase = {});
// chooseWebBase for this process and its API base.
QString applicationWebBase(const QString &apiBase);

} // namespace orvi
