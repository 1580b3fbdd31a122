#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace orvi {

// A placeholder box with a bright band sweeping across it: a horizontal gradient base, highlight,
// base from alignment 2v - 2 to 2v (v = phase, -1 the left edge, +1 the right edge), so the band
// sits on the left edge at v = 0 and on the right edge at v = 1. Without shimmer it is a still
// box in the base colour.
class ShimmerPainter : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor base READ base WRITE setBase NOTIFY appearanceChanged)
    Q_PROPERTY(QColor highlight READ highlight WRITE setHighlight NOTIFY appearanceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY appearanceChanged)
    Q_PROPERTY(bool shimmer READ shimmer WRITE setShimmer NOTIFY appearanceChanged)
    Q_PROPERTY(qreal phase READ phase WRITE setPhase NOTIFY phaseChanged)
public:
    explicit ShimmerPainter(QQuickItem *parent = nullptr);

    QColor base() const { return m_base; }
    void setBase(const QColor &color);
    QColor highlight() const { return m_highlight; }
    void setHighlight(const QColor &color);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool shimmer() const { return m_shimmer; }
    void setShimmer(bool shimmer);
    qreal phase() const { return m_phase; }
    void setPhase(qreal phase);

    // The gradient's start and end on the x axis for a box of this width.
    static QPair<qreal, qreal> band(qreal phase, qreal width);

    void paint(QPainter *painter) override;

signals:
    void appearanceChanged();
    void phaseChanged();

private:
    QColor m_base = Qt::lightGray;
    QColor m_highlight = Qt::white;
    qreal m_radius = 18;
    bool m_shimmer = true;
    qreal m_phase = 0;
};

} // namespace orvi
