#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace orvi {

// A chat bubble's background: rounded corners but for a nearly square one at the bottom on the
// speaker's side, filled with a colour or with the brand gradient (top left to bottom right).
// Qt 6.4's Rectangle rounds all four corners alike and has no diagonal gradient.
class BubbleShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool fromUser READ fromUser WRITE setFromUser NOTIFY shapeChanged)
    Q_PROPERTY(bool gradient READ gradient WRITE setGradient NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY shapeChanged)
public:
    explicit BubbleShape(QQuickItem *parent = nullptr);
    bool fromUser() const { return m_fromUser; }
    void setFromUser(bool v);
    bool gradient() const { return m_gradient; }
    void setGradient(bool v);
    QColor color() const { return m_color; }
    void setColor(const QColor &c);
    qreal radius() const { return m_radius; }
    void setRadius(qreal r);
    void paint(QPainter *painter) override;

signals:
    void shapeChanged();

private:
    bool m_fromUser = false;
    bool m_gradient = false;
    QColor m_color = Qt::transparent;
    qreal m_radius = 18;
};

} // namespace orvi
