#include "box_shadow.h"

#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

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

// What a shadow's texture is made from, in device pixels; equal keys give equal images.
struct ShadowKey {
    QQuickWindow *window = nullptr;
    QSize image;
    QRectF box;
    qreal radius = 0, sigma = 0;
    QRgb color = 0;
    auto tie() const {
        return std::make_tuple(window, image.width(), image.height(), box.x(), box.y(), box.width(),
                               box.height(), radius, sigma, color);
    }
    bool operator<(const ShadowKey &o) const { return tie() < o.tie(); }
    bool operator==(const ShadowKey &o) const { return tie() == o.tie(); }
};

// One texture per look and window, alive while a shadow draws it. Windows render on threads of
// their own, hence the lock; a texture goes with the last node that holds it, on its render thread.
class ShadowTextures {
public:
    std::shared_ptr<QSGTexture> get(const ShadowKey &key) {
        QMutexLocker lock(&m_mutex);
        auto it = m_textures.find(key);
        if (it != m_textures.end())
            if (auto texture = it->second.lock()) return texture;
        for (auto i = m_textures.begin(); i != m_textures.end();)
            i = i->second.expired() ? m_textures.erase(i) : std::next(i);
        const QImage image =
            renderBoxShadow(key.image, key.box, key.radius, key.sigma, QColor::fromRgba(key.color));
        std::shared_ptr<QSGTexture> texture(key.window->createTextureFromImage(image));
        m_textures[key] = texture;
        return texture;
    }

private:
    QMutex m_mutex;
    std::map<ShadowKey, std::weak_ptr<QSGTexture>> m_textures;
};

ShadowTextures &shadowTextures() {
    static ShadowTextures textures;
    return textures;
}

// A piece of the texture (texture pixels) and where it goes (item units).
struct Patch {
    QRectF source, target;
};

class ShadowNode : public QSGNode {
public:
    std::shared_ptr<QSGTexture> texture;
    ShadowKey key;
    QRectF rect;
};

} // namespace

QImage renderBoxShadow(QSize imageSize, const QRectF &box, qreal radius, qreal sigma, const QColor &color) {
    QImage coverage(imageSize, QImage::Format_Alpha8);
    coverage.fill(0);
    {
        QPainter p(&coverage);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(box, radius, radius);
        p.fillPath(path, Qt::black);
    }
    const int w = imageSize.width(), h = imageSize.height();
    std::vector<float> mask(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar *row = coverage.constScanLine(y);
        for (int x = 0; x < w; ++x)
            mask[size_t(y) * size_t(w) + size_t(x)] = row[x] / 255.0f;
    }
    gaussianBlur(mask, w, h, sigma);

    QImage tinted(imageSize, QImage::Format_ARGB32_Premultiplied);
    const float r = float(color.redF()), g = float(color.greenF()), b = float(color.blueF());
    const float a = float(color.alphaF());
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(tinted.scanLine(y));
        const float *cover = mask.data() + size_t(y) * size_t(w);
        for (int x = 0; x < w; ++x) {
            const float alpha = std::clamp(cover[x], 0.0f, 1.0f) * a;
            row[x] = qRgba(int(std::lround(r * alpha * 255)), int(std::lround(g * alpha * 255)),
                           int(std::lround(b * alpha * 255)), int(std::lround(alpha * 255)));
        }
    }
    return tinted;
}

BoxShadow::BoxShadow(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
}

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

void BoxShadow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
}

QSGNode *BoxShadow::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    const qreal dpr = window()->effectiveDevicePixelRatio();
    const qreal e = extent();
    const int wd = int(std::lround(width() * dpr)), hd = int(std::lround(height() * dpr));
    const int margin = int(std::ceil(e * dpr));
    if (m_color.alpha() == 0 || wd - 2 * margin <= 0 || hd - 2 * margin <= 0) {
        delete old;
        return nullptr;
    }
    const qreal sigma = std::max<qreal>(0, m_blur) / 2 * dpr;
    const qreal offset = m_offsetY * dpr;
    const qreal radius = std::clamp<qreal>(m_radius * dpr, 0, (std::min(wd, hd) - 2 * margin) / 2.0);

    // The small box: its corners and their fall-off, with a flat run of 4 pixels between them.
    // Its middle two rows and columns, well inside that run, are the ones stretched.
    const int reach = int(std::ceil(radius + 3 * sigma)) + 1;
    const int model = 2 * reach + 4;
    ShadowKey key{window(), {}, {}, radius, sigma, m_color.rgba()};
    QList<Patch> patches;
    if (wd - 2 * margin >= model && hd - 2 * margin >= model) {
        key.image = QSize(2 * margin + model, 2 * margin + model);
        key.box = QRectF(margin, margin + offset, model, model);
        const int left = margin + reach + 1;
        const int top = margin + int(std::floor(offset)) + reach + 1;
        const std::array<std::pair<int, int>, 3> cols{
            {{0, left}, {left, left + 2}, {left + 2, key.image.width()}}};
        const std::array<std::pair<int, int>, 3> rows{
            {{0, top}, {top, top + 2}, {top + 2, key.image.height()}}};
        const int right = key.image.width() - left - 2, bottom = key.image.height() - top - 2;
        const std::array<std::pair<int, int>, 3> colTo{{{0, left}, {left, wd - right}, {wd - right, wd}}};
        const std::array<std::pair<int, int>, 3> rowTo{{{0, top}, {top, hd - bottom}, {hd - bottom, hd}}};
        for (size_t r = 0; r < 3; ++r)
            for (size_t c = 0; c < 3; ++c) {
                const QRectF source(cols[c].first, rows[r].first, cols[c].second - cols[c].first,
                                    rows[r].second - rows[r].first);
                const QRectF target(colTo[c].first / dpr, rowTo[r].first / dpr,
                                    (colTo[c].second - colTo[c].first) / dpr,
                                    (rowTo[r].second - rowTo[r].first) / dpr);
                if (!source.isEmpty() && !target.isEmpty()) patches.append({source, target});
            }
    } else {
        // Too small to have a flat middle: the whole shadow at its size.
        key.image = QSize(wd, hd);
        key.box = QRectF(margin, margin + offset, wd - 2 * margin, hd - 2 * margin);
        patches.append({QRectF(QPointF(0, 0), QSizeF(key.image)), QRectF(0, 0, wd / dpr, hd / dpr)});
    }

    // Any change makes the node again, pieces set up before they join the tree: the software
    // renderer reads a piece as it is added, and pieces changed in place (another rectangle or
    // texture) went on drawing at their old size there.
    auto *node = static_cast<ShadowNode *>(old);
    if (node && node->key == key && node->rect == boundingRect()) return node;
    std::shared_ptr<QSGTexture> texture = shadowTextures().get(key); // before the old node lets go
    delete old;
    node = new ShadowNode;
    node->texture = std::move(texture);
    node->key = key;
    node->rect = boundingRect();
    for (const Patch &patch : patches) {
        QSGImageNode *piece = window()->createImageNode();
        piece->setOwnsTexture(false);
        piece->setFiltering(QSGTexture::Linear);
        piece->setTexture(node->texture.get());
        piece->setSourceRect(patch.source);
        piece->setRect(patch.target);
        node->appendChildNode(piece);
    }
    return node;
}

} // namespace orvi
