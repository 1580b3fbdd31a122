/*
 * Paints a named SVG icon from the resource tree as a single-colour square centred in the item.
 * Each repaint rasterises a cached renderer into an offscreen image at device-pixel size, then
 * recolours it with the tint. The setters only store the value, repaint and notify, and size also
 * sets the implicit size.
 */
#include "icon_item.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

namespace orvi {

namespace {
QString pathOf(const QString &name) {
    return QStringLiteral(":/icons/%1.svg").arg(name);
}

// Parsed once per icon; painting only rasterises.
QSvgRenderer *rendererFor(const QString &name) {
    // Keyed by name and never emptied, so each icon's renderer is built once and then shared by
    // every IconItem.
    static QHash<QString, QSvgRenderer *> cache;
    auto it = cache.constFind(name);
    if (it != cache.cend()) return *it;
    auto *renderer = new QSvgRenderer(pathOf(name));
    cache.insert(name, renderer);
    return renderer;
}
} // namespace

IconItem::IconItem(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setImplicitSize(m_size, m_size);
    setAntialiasing(true);
}

bool IconItem::exists(const QString &name) {
    return QFile::exists(pathOf(name));
}

void IconItem::setName(const QString &name) {
    if (name == m_name) return;
    m_name = name;
    update();
    emit nameChanged();
}

void IconItem::setColor(const QColor &color) {
    if (color == m_color) return;
    m_color = color;
    update();
    emit colorChanged();
}

void IconItem::setSize(qreal size) {
    if (qFuzzyCompare(size, m_size)) return;
    m_size = size;
    setImplicitSize(size, size);
    update();
    emit sizeChanged();
}

void IconItem::paint(QPainter *painter) {
    if (m_name.isEmpty() || !exists(m_name)) return;
    const qreal side = std::min(width(), height());
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up and never below 1, so the raster is never empty: side 24 at ratio 1.5 gives 36
    // pixels, side 0.4 at ratio 1 gives 1.
    const int px = std::max(1, int(std::ceil(side * dpr)));
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        rendererFor(m_name)->render(&p, QRectF(0, 0, px, px));
        // SourceIn keeps the alpha already drawn and takes the fill's colour, so the tint lands
        // only where the SVG painted.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), m_color);
    }
    image.setDevicePixelRatio(dpr);
    painter->drawImage(QPointF((width() - side) / 2, (height() - side) / 2), image);
}

} // namespace orvi
