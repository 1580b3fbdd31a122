/*
 * Paints a rounded placeholder box. With shimmer off it is flat in the base colour. With shimmer
 * on, a highlight band sits at a position set from outside through phase. band turns the phase
 * into gradient end points along x, and paint fills the rounded shape base, highlight, base
 * between them.
 */
#include "skeleton_painter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace orvi {

ShimmerPainter::ShimmerPainter(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void ShimmerPainter::setBase(const QColor &color) {
    if (color == m_base) return;
    m_base = color;
    update();
    emit appearanceChanged();
}

void ShimmerPainter::setHighlight(const QColor &color) {
    if (color == m_highlight) return;
    m_highlight = color;
    // While shimmer is off the highlight is not drawn, so no repaint is needed; turning shimmer on
    // repaints anyway.
    if (m_shimmer) update();
    emit appearanceChanged();
}

void ShimmerPainter::setRadius(qreal radius) {
    if (radius == m_radius) return;
    m_radius = radius;
    update();
    emit appearanceChanged();
}

void ShimmerPainter::setShimmer(bool shimmer) {
    if (shimmer == m_shimmer) return;
    m_shimmer = shimmer;
    update();
    emit appearanceChanged();
}

void ShimmerPainter::setPhase(qreal phase) {
    if (phase == m_phase) return;
    m_phase = phase;
    // A still box does not change with the clock.
    if (m_shimmer) update();
    emit phaseChanged();
}

QPair<qreal, qreal> ShimmerPainter::band(qreal phase, qreal width) {
    // Alignment a lies at (a + 1) / 2 of the width.
    const auto at = [width](qreal alignment) { return (alignment + 1) / 2 * width; };
    // For width 200, at(a) is (a + 1) * 100. Phase 0 gives -100 to 100, centred on the left edge;
    // 0.5 gives 0 to 200; 1 gives 100 to 300.
    return {at(2 * phase - 2), at(2 * phase)};
}

void ShimmerPainter::paint(QPainter *painter) {
    QPainterPath shape;
    shape.addRoundedRect(boundingRect(), m_radius, m_radius);
    if (!m_shimmer) {
        painter->fillPath(shape, m_base);
        return;
    }
    const auto [from, to] = band(m_phase, width());
    QLinearGradient gradient(from, 0, to, 0); // beyond its ends it keeps the base colour
    gradient.setColorAt(0, m_base);
    gradient.setColorAt(0.5, m_highlight);
    gradient.setColorAt(1, m_base);
    painter->fillPath(shape, gradient);
}

} // namespace orvi
