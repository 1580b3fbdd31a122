#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvi {

// The width classes of a window, narrowest first.
class Responsive : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    enum WindowClass { Compact, Medium, Expanded, Large };
    Q_ENUM(WindowClass)

    // Below 600 compact, below 840 medium, below 1240 expanded, else (and for NaN) large.
    Q_INVOKABLE static WindowClass classOf(qreal width);
    // "WindowClass.compact" and so on.
    Q_INVOKABLE static QString name(WindowClass windowClass);
};

} // namespace orvi
