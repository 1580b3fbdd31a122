/*
 * Paints a chat bubble as one antialiased path. Three corners take the radius, and one bottom
 * corner takes at most 4 pixels: on the right for the user, on the left otherwise. Each setter
 * ignores an unchanged value and otherwise emits shapeChanged, which schedules a repaint. The fill
 * is the colour, or a fixed two-stop gradient from the top-left to the bottom-right corner when
 * gradient is set.
 */
#include "bubble_shape.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace orvi {

BubbleShape::BubbleShape(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &BubbleShape::shapeChanged, this, [this] { update(); });
}

void BubbleShape::setFromUser(bool v) {
    if (v == m_fromUser) return;
    m_fromUser = v;
    emit shapeChanged();
}

void BubbleShape::setGradient(bool v) {
    if (v == m_gradient) return;
    m_gradient = v;
    emit shapeChanged();
}

void BubbleShape::setColor(const QColor &c) {
    if (c == m_color) return;
    m_color = c;
    emit shapeChanged();
}

void BubbleShape::setRadius(qreal r) {
    if (qFuzzyCompare(r, m_radius)) return;
    m_radius = r;
    emit shapeChanged();
}

void BubbleShape::paint(QPainter *painter) {
    const QRectF box(0, 0, width(), height());
    if (box.isEmpty()) return;
    // The radius is capped at half of each side so opposite arcs cannot overlap: a radius of 18 in
    // a bubble 30 high becomes 15.
    const qreal round = std::min({m_radius, box.width() / 2, box.height() / 2});
    // The near-square corner is never larger than the capped radius, even in a tiny bubble.
    const qreal square = std::min<qreal>(4, round);
    const qreal bottomLeft = m_fromUser ? round : square;
    const qreal bottomRight = m_fromUser ? square : round;

    QPainterPath path;
    path.moveTo(round, 0);
    path.lineTo(box.width() - round, 0);
    // The path runs clockwise from the top edge, and each arc turns by a negative sweep inside a
    // box twice its own corner's radius.
    path.arcTo(box.width() - 2 * round, 0, 2 * round, 2 * round, 90, -90);
    path.lineTo(box.width(), box.height() - bottomRight);
    path.arcTo(box.width() - 2 * bottomRight, box.height() - 2 * bottomRight, 2 * bottomRight,
               2 * bottomRight, 0, -90);
    path.lineTo(bottomLeft, box.height());
    path.arcTo(0, box.height() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft, 270, -90);
    path.lineTo(0, round);
    path.arcTo(0, 0, 2 * round, 2 * round, 180, -90);
    path.closeSubpath();

    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    if (m_gradient) {
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, QColor::fromRgba(0xFF14B8A6));
        fill.setColorAt(1, QColor::fromRgba(0xFF0D9488));
        painter->setBrush(fill);
    } else {
        painter->setBrush(m_color);
    }
    painter->drawPath(path);
}

} // namespace orvi
