/*
 * Paints the progress ring and supplies the numbers and text shown with it. RingPainter strokes
 * the full track circle, then, if progress is above zero, a clockwise arc from the top in a
 * conical gradient, never more than one turn. StreakRingModel stores done, goal and streak, raises
 * one signal for any change, and works out progress and the three texts from them each time they
 * are read.
 */
#include "ring_painter.h"

#include <QConicalGradient>
#include <QPainter>
#include <algorithm>

namespace orvi {

RingPainter::RingPainter(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void RingPainter::setProgress(qreal progress) {
    if (progress == m_progress) return;
    m_progress = progress;
    update();
    emit progressChanged();
}

void RingPainter::setTrackColor(const QColor &color) {
    if (color == m_trackColor) return;
    m_trackColor = color;
    update();
    emit trackColorChanged();
}

qreal RingPainter::radiusFor(const QSizeF &size) {
    // Insetting by the stroke width keeps the whole stroke inside the item: 100 by 80 gives (80 -
    // 12) / 2 = 34.
    return (std::min(size.width(), size.height()) - kStroke) / 2;
}

void RingPainter::paint(QPainter *painter) {
    const QPointF c = boundingRect().center();
    const qreal r = radiusFor(size());
    // An item no wider than the stroke leaves no room, so nothing is drawn, not even the track.
    if (r <= 0) return;
    const QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    QPen pen(m_trackColor, kStroke, Qt::SolidLine, Qt::RoundCap);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(circle);
    if (m_progress <= 0) return;

    // Qt's conical gradient runs counter-clockwise from its angle; the ring's colours run clockwise
    // from the top, so the stops are laid out mirrored, starting at 90 degrees (the top).
    QConicalGradient sweep(c, 90);
    sweep.setColorAt(0, QColor::fromRgba(0xFF14B8A6));
    sweep.setColorAt(1.0 / 3, QColor::fromRgba(0xFF06B6D4));
    sweep.setColorAt(2.0 / 3, QColor::fromRgba(0xFF0D9488));
    sweep.setColorAt(1, QColor::fromRgba(0xFF14B8A6));
    pen.setBrush(sweep);
    painter->setPen(pen);
    // Values above 1 draw one full circle; 0.25 gives 0.25 * 5760 = 1440 sixteenths, a quarter
    // turn.
    const qreal turn = std::min<qreal>(m_progress, 1);
    // Angles in sixteenths of a degree, counter-clockwise: negative runs clockwise.
    painter->drawArc(circle, 90 * 16, -int(std::lround(turn * 360 * 16)));
}

void StreakRingModel::setDone(int done) {
    if (done == m_done) return;
    m_done = done;
    emit changed();
}

void StreakRingModel::setGoal(int goal) {
    if (goal == m_goal) return;
    m_goal = goal;
    emit changed();
}

void StreakRingModel::setStreak(int streak) {
    if (streak == m_streak) return;
    m_streak = streak;
    emit changed();
}

qreal StreakRingModel::progressOf(int done, int goal) {
    // A zero or negative goal reads as no progress, so there is no division by zero. Otherwise 7
    // of 5 clamps to 1 and -2 of 5 clamps to 0.
    if (goal <= 0) return 0;
    return std::clamp(qreal(done) / goal, qreal(0), qreal(1));
}

QString StreakRingModel::streakText() const {
    return QStringLiteral("🔥%1").arg(m_streak);
}

QString StreakRingModel::countText() const {
    return QStringLiteral("%1/%2").arg(m_done).arg(m_goal);
}

QString StreakRingModel::label() const {
    // The three arguments fill %1, %2 and %3 in order: done, goal, then streak.
    return QStringLiteral("Tiến độ hôm nay %1 trên %2 thẻ, chuỗi %3 ngày")
        .arg(m_done)
        .arg(m_goal)
        .arg(m_streak);
}

} // namespace orvi
