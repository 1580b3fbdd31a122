/*
 * Lets QTest print AppearanceValues in failure messages, one field at a time with "-" for a field
 * left unset, and registers the type for data columns.
 */
#pragma once

#include "appearance.h"

#include <QTest>

namespace orvi {

// Readable QCOMPARE failures, e.g. "dark=true reduced=- scale=1.25".
inline char *toString(const AppearanceValues &values) {
    const auto flag = [](std::optional<bool> v) { return v ? (*v ? "true" : "false") : "-"; };
    const QByteArray scale = values.textScale ? QByteArray::number(*values.textScale) : QByteArray("-");
    return qstrdup(QByteArray("dark=") + flag(values.dark) + " reduced=" + flag(values.reducedMotion) +
                   " scale=" + scale);
}

} // namespace orvi

Q_DECLARE_METATYPE(orvi::AppearanceValues)
