/*
 * Runs the confetti burst: setFire makes the pieces once and emits burst, the view then drives
 * running and progress, and paint draws every piece from progress alone, since position and turn
 * depend only on a piece and t.
 */
#include "confetti_painter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvi {

// makeParticles picks among these five with equal odds.
const QRgb ConfettiPainter::kColors[5] = {0xFF14B8A6, 0xFF0D9488, 0xFF06B6D4, 0xFF10B981, 0xFFF59E0B};

ConfettiPainter::ConfettiPainter(QQuickItem *parent) : TransientPaintedItem(parent) {
    setAntialiasing(true);
    // Taps go to what lies underneath.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

// fireChanged goes out on every change, but a burst needs a change to true after the component is
// complete, with motion allowed; while motion is reduced, no pieces are made.
void ConfettiPainter::setFire(bool fire) {
    if (fire == m_fire) return;
    m_fire = fire;
    emit fireChanged();
    // Being true from the start celebrates nothing; only a change to true does.
    if (!fire || !isComponentComplete() || m_reducedMotion) return;
    // Made for the first burst, drawn at once; later bursts reuse them.
    if (m_particles.isEmpty()) {
        // Used only when no scripted source has been set.
        const Uniform system = [this] { return m_random.generateDouble(); };
        m_particles = makeParticles(m_uniform ? m_uniform : system);
    }
    emit burst();
}

void ConfettiPainter::setReducedMotion(bool reduced) {
    if (reduced == m_reducedMotion) return;
    m_reducedMotion = reduced;
    emit reducedMotionChanged();
}

// Repaints on both edges, so starting shows the first frame and stopping lets paint draw nothing.
void ConfettiPainter::setRunning(bool running) {
    if (running == m_running) return;
    m_running = running;
    update();
    emit runningChanged();
}

// Outside a burst, progress changes only update the value, with no repaint.
void ConfettiPainter::setProgress(qreal t) {
    if (t == m_progress) return;
    m_progress = t;
    if (m_running) update();
    emit progressChanged();
}

QList<ConfettiParticle> ConfettiPainter::makeParticles(const Uniform &uniform) {
    QList<ConfettiParticle> particles;
    particles.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
        ConfettiParticle p;
        p.x = uniform();
        p.phase = uniform() * 2 * std::numbers::pi;
        // Speed falls between 0.6 and 1.5, size between 5 and 12 logical pixels.
        p.speed = 0.6 + uniform() * 0.9;
        p.size = 5 + uniform() * 7;
        // The min guards a source that returns exactly 1.
        p.color = QColor::fromRgba(kColors[std::min(4, int(uniform() * 5))]);
        particles.append(p);
    }
    return particles;
}

QPointF ConfettiPainter::position(const ConfettiParticle &p, qreal t, const QSizeF &area) {
    const qreal w = area.width();
    const qreal h = area.height();
    // Sways up to 18 pixels sideways and falls from 0.1 of the height above the top at t = 0 to
    // (1.2 × speed − 0.1) of the height at t = 1: 0.62 for the slowest piece, 1.7 for the fastest.
    return {p.x * w + 18 * std::sin(6 * t + p.phase), p.speed * t * 1.2 * h - 0.1 * h};
}

qreal ConfettiPainter::turn(const ConfettiParticle &p, qreal t) {
    // Eight radians over a whole burst, starting from the piece's own phase.
    return p.phase + 8 * t;
}

bool ConfettiPainter::showing() const {
    return m_running;
}

void ConfettiPainter::paint(QPainter *painter) {
    if (!m_running) return;
    const qreal t = m_progress;
    // Fades linearly: full at t = 0, gone at t = 1 and beyond, where nothing is drawn.
    const qreal opacity = std::clamp<qreal>(1 - t, 0, 1);
    if (opacity <= 0) return;
    const QSizeF area = size();
    painter->setPen(Qt::NoPen);
    QColor color;
    for (const ConfettiParticle &p : std::as_const(m_particles)) {
        color = p.color;
        color.setAlphaF(float(opacity));
        QTransform at;
        const QPointF origin = position(p, t, area);
        at.translate(origin.x(), origin.y());
        at.rotateRadians(turn(p, t));
        painter->setTransform(at);
        // A rectangle twice as wide as tall, centred on the piece's position and rotated about it.
        painter->fillRect(QRectF(-p.size / 2, -p.size / 4, p.size, p.size / 2), color);
    }
    // Leaves the painter untransformed for whatever draws next.
    painter->resetTransform();
}

} // namespace orvi
