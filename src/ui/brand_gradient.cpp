/*
 * Fills the item with a diagonal linear gradient, top-left to bottom-right, clipped to a path with
 * square top corners and rounded bottom ones. Each setter returns early on an unchanged value,
 * otherwise schedules a repaint and emits shapeChanged. paint rebuilds the gradient and the path
 * from the current width and height every time, so resizing needs nothing extra.
 */
#include "brand_gradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace orvi {

BrandGradient::BrandGradient(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void BrandGradient::setThreeStops(bool three) {
    if (three == m_threeStops) return;
    m_threeStops = three;
    update();
    emit shapeChanged();
}

void BrandGradient::setBottomRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_bottomRadius)) return;
    m_bottomRadius = radius;
    update();
    emit shapeChanged();
}

void BrandGradient::paint(QPainter *painter) {
    const QRectF box(0, 0, width(), height());
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(0xFF14B8A6));
    if (m_threeStops) {
        gradient.setColorAt(0.5, QColor::fromRgba(0xFF0D9488));
        gradient.setColorAt(1, QColor::fromRgba(0xFF06B6D4));
    } else {
        gradient.setColorAt(1, QColor::fromRgba(0xFF0D9488));
    }
    QPainterPath path;
    // The radius is capped at half the width and half the height so the two bottom curves never
    // overlap; a 40×20 box asking for 18 gets r = 10.
    const qreal r = std::min({m_bottomRadius, box.width() / 2, box.height() / 2});
    path.moveTo(box.topLeft());
    path.lineTo(box.topRight());
    path.lineTo(box.right(), box.bottom() - r);
    // Each quadratic uses the box corner as its control point, so it bends from one side into the
    // other; with r = 0 it collapses onto the corner.
    path.quadTo(box.bottomRight(), QPointF(box.right() - r, box.bottom()));
    path.lineTo(box.left() + r, box.bottom());
    path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - r));
    path.closeSubpath();
    painter->setPen(Qt::NoPen);
    painter->fillPath(path, gradient);
}

} // namespace orvi
