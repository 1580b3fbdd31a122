/*
 * Paints a disc of a given radius around a point and clips it to the item's rounded rectangle.
 * Each setter repaints and raises the single shared change signal. reachFrom gives the radius at
 * which the disc covers the whole item, and showing tells the base class whether anything would be
 * painted.
 */
#include "ripple.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace orvi {

Ripple::Ripple(QQuickItem *parent) : TransientPaintedItem(parent) {
    setAntialiasing(true);
}

void Ripple::setCenter(QPointF center) {
    if (center == m_center) return;
    m_center = center;
    update();
    emit rippleChanged();
}

void Ripple::setSpread(qreal spread) {
    if (spread == m_spread) return;
    m_spread = spread;
    update();
    emit rippleChanged();
}

void Ripple::setCornerRadius(qreal radius) {
    if (radius == m_cornerRadius) return;
    m_cornerRadius = radius;
    update();
    emit rippleChanged();
}

void Ripple::setColor(const QColor &color) {
    if (color == m_color) return;
    m_color = color;
    update();
    emit rippleChanged();
}

qreal Ripple::reachFrom(QPointF p) const {
    // The farthest corner sets the reach. From (10, 20) in a 100 by 50 item, dx is 90 and dy is
    // 30, so the radius is about 94.9.
    const qreal dx = std::max(p.x(), width() - p.x());
    const qreal dy = std::max(p.y(), height() - p.y());
    return std::hypot(dx, dy);
}

// A spent ripple (spread back at 0) holds no image.
bool Ripple::showing() const {
    return m_spread > 0 && m_color.alpha() > 0;
}

void Ripple::paint(QPainter *painter) {
    // A transparent colour paints nothing visible, so it returns early just as a zero spread does.
    if (m_spread <= 0 || m_color.alpha() == 0) return;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0, 0, width(), height()), m_cornerRadius, m_cornerRadius);
    QPainterPath disc;
    disc.addEllipse(m_center, m_spread, m_spread);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(shape.intersected(disc), m_color);
}

} // namespace orvi
