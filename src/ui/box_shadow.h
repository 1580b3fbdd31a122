#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace orvi {

// The shadow of a rounded box as an image of `imageSize` device pixels: the box (device pixels,
// inside the image) filled, blurred by a Gaussian of σ = `sigma`, tinted with `color`
// (premultiplied).
QImage renderBoxShadow(QSize imageSize, const QRectF &box, qreal radius, qreal sigma, const QColor &color);

// A soft shadow behind a rounded box, drawn without shaders so the software renderer shows it.
// The blur radius is a Gaussian's 2σ, as design tools and CSS mean it. The item must hold the
// whole fall-off: fill the box and grow by `extent` on every side (anchors.margins: -extent).
//
// A box larger than its corners and fall-off is drawn in nine pieces from the shadow of a small
// box: its middle row and column are flat, so they stretch. Shadows of the same look share one
// texture in a window, so a card's shadow costs a few nodes whatever its size.
class BoxShadow : public QQuickItem {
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

signals:
    void shadowChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QColor m_color = Qt::transparent;
    qreal m_radius = 18;
    qreal m_blur = 24;
    qreal m_offsetY = 6;
};

} // namespace orvi
