#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace orvi {

// A soft shadow behind a rounded box, drawn without shaders so the software renderer shows it.
// The blur radius is a Gaussian's 2σ, as design tools and CSS mean it. The item must hold the
// whole fall-off: fill the box and grow by `extent` on every side (anchors.margins: -extent).
class BoxShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shadowChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shadowChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY shadowChanged)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY shadowChanged)
    Q_PROPERTY(qreal extent READ extent NOTIFY shadowChanged)
public:
    explicit BoxShadow(QQuickItem *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    qreal blur() const { return m_blur; }
    void setBlur(qreal b);
    qreal offsetY() const { return m_offsetY; }
    void setOffsetY(qreal y);
    // How far the shadow reaches beyond the box: three σ of fall-off plus the offset.
    qreal extent() const;
    void paint(QPainter *painter) override;

signals:
    void shadowChanged();

private:
    void renderMask(const QSize &size);

    QColor m_color = Qt::transparent;
    qreal m_radius = 18;
    qreal m_blur = 24;
    qreal m_offsetY = 6;

    // The blurred coverage is kept per geometry; only the tint is redone when the colour moves.
    std::vector<float> m_mask;
    QSize m_maskSize;
    qreal m_maskRadius = -1, m_maskBlur = -1, m_maskOffset = 0;
};

} // namespace orvi
