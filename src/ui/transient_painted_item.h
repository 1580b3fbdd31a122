#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QPainter;

namespace orvi {

// A painted item that holds an image only while it has something to show. A QQuickPaintedItem
// keeps an image of its whole size from its first frame for as long as it lives, even when it
// paints nothing; a tap ripple on every card and a confetti layer over a screen would each hold
// one all the time. This one paints a fresh image on every update while `showing()` is true and
// drops it when it turns false (the subclass calls update() then).
class TransientPaintedItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit TransientPaintedItem(QQuickItem *parent = nullptr);
    // Paints in item units; the image is the item's size at the window's pixel ratio.
    virtual void paint(QPainter *painter) = 0;

protected:
    virtual bool showing() const = 0;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
};

} // namespace orvi
