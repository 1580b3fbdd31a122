#pragma once

#include <QString>
#include <QStringList>

namespace orvi {

// The web site's base address from, in order: "--web-base URL" / "--web-base=URL",
// ORVI_WEB_BASE, the built-in value. Like the API's, it must be HTTPS unless it is loopback.
QString chooseWebBase(const QStringList &arguments, const QString &environment, const QString &builtIn);
// chooseWebBase for this process.
QString applicationWebBase();

} // namespace orvi
