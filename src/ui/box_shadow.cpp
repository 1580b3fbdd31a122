#include "box_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace orvi {

namespace {
// Three box blurs approximate a Gaussian; done once per size and colour.
void boxBlurAlpha(QImage &image, int radius) {
    if (radius < 1) return;
    const int w = image.width(), h = image.height();
    std::vector<int> line(size_t(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < w; ++x)
                line[size_t(x)] = qAlpha(row[x]);
            int sum = 0;
            for (int x = -radius; x <= radius; ++x)
                sum += line[size_t(std::clamp(x, 0, w - 1))];
            for (int x = 0; x < w; ++x) {
                row[x] = qRgba(0, 0, 0, sum / (2 * radius + 1));
                sum += line[size_t(std::min(x + radius + 1, w - 1))] - line[size_t(std::max(x - radius, 0))];
            }
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y)
                line[size_t(y)] = qAlpha(reinterpret_cast<QRgb *>(image.scanLine(y))[x]);
            int sum = 0;
            for (int y = -radius; y <= radius; ++y)
                sum += line[size_t(std::clamp(y, 0, h - 1))];
            for (int y = 0; y < h; ++y) {
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = qRgba(0, 0, 0, sum / (2 * radius + 1));
                sum += line[size_t(std::min(y + radius + 1, h - 1))] - line[size_t(std::max(y - radius, 0))];
            }
        }
    }
}
} // namespace

BoxShadow::BoxShadow(QQuickItem *parent) : QQuickPaintedItem(parent) {}

#define ORVI_SETTER(name, member, type)                                                                      \
    void BoxShadow::name(type v) {                                                                           \
        if (member == v) return;                                                                             \
        member = v;                                                                                          \
        update();                                                                                            \
        emit shadowChanged();                                                                                \
    }
ORVI_SETTER(setColor, m_color, const QColor &)
ORVI_SETTER(setRadius, m_radius, qreal)
ORVI_SETTER(setBlur, m_blur, qreal)
ORVI_SETTER(setOffsetY, m_offsetY, qreal)
#undef ORVI_SETTER

void BoxShadow::paint(QPainter *painter) {
    if (m_color.alpha() == 0 || width() <= 0 || height() <= 0) return;
    // The item is the box grown by the blur on every side; the box sits inside, moved by the offset.
    const int pad = int(std::ceil(m_blur));
    const QSize size(int(std::ceil(width())), int(std::ceil(height())));
    const QRectF box(pad, pad, width() - 2 * pad, height() - 2 * pad);
    if (box.width() <= 0 || box.height() <= 0) return;
    if (size != m_cacheSize || m_color != m_cacheColor) {
        QImage mask(size, QImage::Format_ARGB32);
        mask.fill(Qt::transparent);
        {
            QPainter p(&mask);
            p.setRenderHint(QPainter::Antialiasing);
            QPainterPath path;
            path.addRoundedRect(box, m_radius, m_radius);
            p.fillPath(path, Qt::black);
        }
        boxBlurAlpha(mask, std::max(1, pad / 3));
        QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        QPainter p(&tinted);
        p.drawImage(0, 0, mask);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(tinted.rect(), m_color);
        p.end();
        m_cache = tinted;
        m_cacheSize = size;
        m_cacheColor = m_color;
    }
    painter->drawImage(QPointF(0, m_offsetY), m_cache);
}

} // namespace orvi
