#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace orvi {

// A soft shadow behind a rounded box, drawn without shaders so the software renderer shows it.
// Size it as the box grown by the blur on every side (anchors.margins: -blur).
class BoxShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shadowChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shadowChanged)
    Q_PROPERTY(qreal blur READ blur WRITE setBlur NOTIFY shadowChanged)
    Q_PROPERTY(qreal offsetY READ offsetY WRITE setOffsetY NOTIFY shadowChanged)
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
    void paint(QPainter *painter) override;

signals:
    void shadowChanged();

private:
    QColor m_color = Qt::transparent;
    qreal m_radius = 18;
    qreal m_blur = 24;
    qreal m_offsetY = 6;
    QImage m_cache;
    QSize m_cacheSize;
    QColor m_cacheColor;
};

} // namespace orvi
