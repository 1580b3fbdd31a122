/*
 * Renders a subclass's QPainter drawing into a fresh premultiplied image whenever the scene graph
 * asks. It uploads that image as the texture of a single image node. While showing() is false, or
 * the size rounds to zero pixels, it deletes the node instead. A size change schedules such a
 * repaint.
 */
#include "transient_painted_item.h"

#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <cmath>

namespace orvi {

TransientPaintedItem::TransientPaintedItem(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

void TransientPaintedItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
}

QSGNode *TransientPaintedItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    const qreal dpr = window()->effectiveDevicePixelRatio();
    // Rounds up so a fractional edge still gets a pixel: 100.5 units at ratio 2 gives 201 pixels.
    const QSize pixels(int(std::ceil(width() * dpr)), int(std::ceil(height() * dpr)));
    if (!showing() || pixels.isEmpty()) {
        delete old;
        return nullptr;
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, antialiasing());
        paint(&painter);
    }
    auto *node = static_cast<QSGImageNode *>(old);
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
    }
    node->setTexture(window()->createTextureFromImage(image)); // the node drops the one before
    node->setRect(QRectF(0, 0, width(), height()));
    return node;
}

} // namespace orvi
