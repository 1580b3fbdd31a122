/*
 * Computes WCAG 2 contrast from sRGB relative luminance, and finds the smallest move of a
 * background toward black or white that lets ink, blended over it at a given opacity, reach a
 * target ratio by bisection.
 */
#include "readable_color.h"

#include <algorithm>
#include <cmath>

namespace orvi::exam {

namespace {

double linear(double channel) {
    // The sRGB transfer curve, from a gamma-encoded channel in 0..1 to linear light.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c) {
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// Per-channel interpolation in gamma-encoded space: t = 0 gives `from`, t = 1 gives `to`; the
// result is opaque.
QColor mix(const QColor &from, const QColor &to, double t) {
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                            float(from.greenF() + (to.greenF() - from.greenF()) * t),
                            float(from.blueF() + (to.blueF() - from.blueF()) * t));
}

} // namespace

double contrastRatio(const QColor &a, const QColor &b) {
    const double la = luminance(a), lb = luminance(b);
    // Black on white gives 1.05 / 0.05 = 21, and equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableUnder(const QColor &background, const QColor &ink, double ratio, double inkOpacity) {
    const QColor bg = background.toRgb(), fg = ink.toRgb();
    // Ink at partial opacity is modelled as the background mixed toward the ink, so contrast is
    // measured against the pixel actually drawn.
    auto reaches = [&](const QColor &b) { return contrastRatio(mix(b, fg, inkOpacity), b) >= ratio; };
    if (reaches(bg)) return bg;
    // Towards black under light ink, towards white under dark ink; the least step that reaches
    // the ratio, found by halving (contrast grows steadily along the way).
    const QColor end = luminance(fg) > luminance(bg) ? QColor(Qt::black) : QColor(Qt::white);
    double lo = 0, hi = 1;
    // Twenty-four halvings leave hi within 2^-24 of the threshold; if even pure black or white
    // falls short, hi stays 1 and the end colour is returned.
    for (int i = 0; i < 24; ++i) {
        const double mid = (lo + hi) / 2;
        (reaches(mix(bg, end, mid)) ? hi : lo) = mid;
    }
    return mix(bg, end, hi);
}

} // namespace orvi::exam
