#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace orvi {

namespace exam {

// WCAG 2 contrast of two opaque colours, 1 to 21.
double contrastRatio(const QColor &a, const QColor &b);
// The background moved away from the ink (darker under light ink, lighter under dark ink), as
// little as it takes for the ink, drawn at `inkOpacity` over it, to reach `ratio`; unchanged when
// it already does.
QColor readableUnder(const QColor &background, const QColor &ink, double ratio, double inkOpacity = 1.0);

} // namespace exam

// readableUnder for the views: ExamColors.readableUnder(Theme.colors.primary, ink, 4.5, 0.85).
class ExamColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QColor readableUnder(const QColor &background, const QColor &ink, double ratio,
                                     double inkOpacity = 1.0) const {
        return exam::readableUnder(background, ink, ratio, inkOpacity);
    }
};

} // namespace orvi
