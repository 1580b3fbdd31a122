#include "web_base.h"

#include <QCoreApplication>

#ifndef ORVI_DEFAULT_WEB_BASE
#error "ORVI_DEFAULT_WEB_BASE must name the built-in web site address"
#endif

namespace orvi {

QString chooseWebBase(const QStringList &arguments, const QString &environment, const QString &builtIn) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == u"--web-base" && i + 1 < arguments.size()) return arguments[i + 1];
        if (a.startsWith(u"--web-base=")) return a.mid(int(sizeof("--web-base=")) - 1);
    }
    if (!environment.isEmpty()) return environment;
    return builtIn;
}

QString applicationWebBase() {
    return chooseWebBase(QCoreApplication::arguments(), qEnvironmentVariable("ORVI_WEB_BASE"),
                         QStringLiteral(ORVI_DEFAULT_WEB_BASE));
}

} // namespace orvi
