#include "box_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace orvi {

namespace {

// Widths of three box blurs whose variances add up to σ²: their convolution is within a percent
// or two of the Gaussian, at a cost that does not grow with the radius.
std::array<int, 3> boxWidths(double sigma) {
    constexpr int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const int upper = lower + 2;
    const double mIdeal =
        (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int m = int(std::lround(mIdeal));
    std::array<int, 3> widths{};
    for (int i = 0; i < n; ++i)
        widths[size_t(i)] = i < m ? lower : upper;
    return widths;
}

// One box blur along rows (stride 1) or columns (stride w); outside the image counts as empty.
void boxPass(const float *in, float *out, int count, int lines, int step, int lineStep, int width) {
    const int r = width / 2;
    const float scale = 1.0f / float(width);
    for (int line = 0; line < lines; ++line) {
        const float *src = in + line * lineStep;
        float *dst = out + line * lineStep;
        float sum = 0;
        for (int i = 0; i <= std::min(r, count - 1); ++i)
            sum += src[i * step];
        for (int i = 0; i < count; ++i) {
            dst[i * step] = sum * scale;
            if (i + r + 1 < count) sum += src[(i + r + 1) * step];
            if (i - r >= 0) sum -= src[(i - r) * step];
        }
    }
}

void gaussianBlur(std::vector<float> &data, int w, int h, double sigma) {
    if (sigma < 0.5) return;
    std::vector<float> tmp(data.size());
    for (int width : boxWidths(sigma)) {
        if (width < 2) continue;
        boxPass(data.data(), tmp.data(), w, h, 1, w, width);
        boxPass(tmp.data(), data.data(), h, w, w, 1, width);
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

qreal BoxShadow::extent() const {
    return std::ceil(1.5 * std::max<qreal>(0, m_blur) + std::abs(m_offsetY));
}

void BoxShadow::renderMask(const QSize &size) {
    const qreal e = extent();
    const QRectF box = QRectF(e, e, width() - 2 * e, height() - 2 * e).translated(0, m_offsetY);
    QImage coverage(size, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(box, m_radius, m_radius);
        p.fillPath(path, Qt::black);
    }
    const int w = size.width(), h = size.height();
    m_mask.assign(size_t(w) * size_t(h), 0.0f);
    for (int y = 0; y < h; ++y) {
        const uchar *row = coverage.constScanLine(y);
        for (int x = 0; x < w; ++x)
            m_mask[size_t(y) * size_t(w) + size_t(x)] = row[x] / 255.0f;
    }
    gaussianBlur(m_mask, w, h, m_blur / 2);
    m_maskSize = size;
    m_maskRadius = m_radius;
    m_maskBlur = m_blur;
    m_maskOffset = m_offsetY;
}

void BoxShadow::paint(QPainter *painter) {
    if (m_color.alpha() == 0 || width() <= 0 || height() <= 0) return;
    const qreal e = extent();
    if (width() - 2 * e <= 0 || height() - 2 * e <= 0) return;
    const QSize size(int(std::ceil(width())), int(std::ceil(height())));
    if (size != m_maskSize || m_radius != m_maskRadius || m_blur != m_maskBlur || m_offsetY != m_maskOffset)
        renderMask(size);
    // The tinted image is not kept: the item holds what was painted, and paints again only when
    // the shadow changes. Kept, it cost every card on every open tab 4 bytes a pixel.
    QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
    const float r = float(m_color.redF()), g = float(m_color.greenF()), b = float(m_color.blueF());
    const float a = float(m_color.alphaF());
    for (int y = 0; y < size.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        const float *cover = m_mask.data() + size_t(y) * size_t(size.width());
        for (int x = 0; x < size.width(); ++x) {
            const float alpha = std::clamp(cover[x], 0.0f, 1.0f) * a;
            row[x] = qRgba(int(std::lround(r * alpha * 255)), int(std::lround(g * alpha * 255)),
                           int(std::lround(b * alpha * 255)), int(std::lround(alpha * 255)));
        }
    }
    painter->drawImage(QPointF(0, 0), tinted);
}

} // namespace orvi
