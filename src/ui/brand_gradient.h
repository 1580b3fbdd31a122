#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace orvi {

// A box filled with the brand gradient, teal at the top-left to deep teal (and cyan, with three
// stops) at the bottom-right, with optional rounded corners.
class BrandGradient : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool threeStops READ threeStops WRITE setThreeStops NOTIFY shapeChanged)
    Q_PROPERTY(qreal bottomRadius READ bottomRadius WRITE setBottomRadius NOTIFY shapeChanged)
public:
    explicit BrandGradient(QQuickItem *parent = nullptr);
    bool threeStops() const { return m_threeStops; }
    void setThreeStops(bool three);
    qreal bottomRadius() const { return m_bottomRadius; }
    void setBottomRadius(qreal radius);
    void paint(QPainter *painter) override;

signals:
    void shapeChanged();

private:
    bool m_threeStops = true;
    qreal m_bottomRadius = 0;
};

} // namespace orvi
