#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRandomGenerator>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "transient_painted_item.h"

namespace orvi {

// One piece of confetti, fixed once made.
struct ConfettiParticle {
    qreal x = 0;     // 0 to 1 of the width
    qreal phase = 0; // radians
    qreal speed = 0;
    qreal size = 0; // logical pixels
    QColor color;
};

// A celebration over a whole screen: when fire turns from false to true (and motion is allowed) it
// asks for a burst, which the view's 1600 ms clock plays through progress 0 to 1. It paints only
// while a burst runs and never takes pointer input. The 60 pieces are made for the first burst,
// from a source seeded by the system, and every later burst reuses them.
class ConfettiPainter : public TransientPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool fire READ fire WRITE setFire NOTIFY fireChanged)
    Q_PROPERTY(bool reducedMotion READ reducedMotion WRITE setReducedMotion NOTIFY reducedMotionChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)
public:
    static constexpr int kCount = 60;
    static constexpr int kDurationMs = 1600;
    // Uniform in [0, 1).
    using Uniform = std::function<double()>;

    explicit ConfettiPainter(QQuickItem *parent = nullptr);

    bool fire() const { return m_fire; }
    void setFire(bool fire);
    bool reducedMotion() const { return m_reducedMotion; }
    void setReducedMotion(bool reduced);
    bool running() const { return m_running; }
    void setRunning(bool running);
    qreal progress() const { return m_progress; }
    void setProgress(qreal t);

    const QList<ConfettiParticle> &particles() const { return m_particles; }
    // For tests: a scripted source in place of the system-seeded one.
    void setUniform(Uniform uniform) { m_uniform = std::move(uniform); }

    // Takes x, phase, speed, size and colour from the source, in that order, for each piece.
    static QList<ConfettiParticle> makeParticles(const Uniform &uniform);
    // Where a piece's centre is at t in an area of this size.
    static QPointF position(const ConfettiParticle &p, qreal t, const QSizeF &area);
    // Its turn, in radians.
    static qreal turn(const ConfettiParticle &p, qreal t);
    static const QRgb kColors[5];

    void paint(QPainter *painter) override;

protected:
    bool showing() const override;

signals:
    void fireChanged();
    void reducedMotionChanged();
    void runningChanged();
    void progressChanged();
    // Fire turned true: the clock starts (again) from 0.
    void burst();

private:
    bool m_fire = false;
    bool m_reducedMotion = false;
    bool m_running = false;
    qreal m_progress = 0;
    QList<ConfettiParticle> m_particles;
    QRandomGenerator m_random{QRandomGenerator::global()->generate()};
    Uniform m_uniform;
};

} // namespace orvi
