/*
 * Sorts a window width into one of four width classes and gives each class a fixed string name;
 * both functions are static and keep no state.
 */
#include "responsive.h"

namespace orvi {

Responsive::WindowClass Responsive::classOf(qreal width) {
    // Written so that NaN falls through to the widest class.
    if (width < 600) return Compact;
    // For example, 700 fails the first test and passes this one, so it is Medium.
    if (width < 840) return Medium;
    if (width < 1240) return Expanded;
    return Large;
}

QString Responsive::name(WindowClass windowClass) {
    switch (windowClass) {
    case Compact:
        return QStringLiteral("WindowClass.compact");
    case Medium:
        return QStringLiteral("WindowClass.medium");
    case Expanded:
        return QStringLiteral("WindowClass.expanded");
    case Large:
        return QStringLiteral("WindowClass.large");
    }
    // Reached only for an integer outside the four enum values, which gets an empty string.
    return {};
}

} // namespace orvi
