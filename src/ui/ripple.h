#pragma once

#include <QColor>
#include <QPointF>
#include <QtQml/qqmlregistration.h>

#include "transient_painted_item.h"

namespace orvi {

// A tap ripple: a disc spreading from `center`, cut to the item's rounded shape so that it never
// spills past the corners of the card it sits on.
class Ripple : public TransientPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QPointF center READ center WRITE setCenter NOTIFY rippleChanged)
    Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY rippleChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY rippleChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY rippleChanged)
public:
    explicit Ripple(QQuickItem *parent = nullptr);
    QPointF center() const { return m_center; }
    void setCenter(QPointF center);
    // The disc's radius.
    qreal spread() const { return m_spread; }
    void setSpread(qreal spread);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // The radius that covers the whole item from a given point.
    Q_INVOKABLE qreal reachFrom(QPointF point) const;

    void paint(QPainter *painter) override;

protected:
    bool showing() const override;

signals:
    void rippleChanged();

private:
    QPointF m_center;
    qreal m_spread = 0;
    qreal m_cornerRadius = 0;
    QColor m_color = Qt::transparent;
};

} // namespace orvi
