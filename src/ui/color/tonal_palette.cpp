#include "tonal_palette.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace orvi::color {

namespace {

// A binary search over whole tones. Tone 50 is where the gamut is widest on average, so the search
// leans towards it; the chroma available is taken to rise to one peak and fall after it.
Hct findKeyColor(double hue, double chroma) {
    constexpr int kPivotTone = 50;
    // More than any sRGB colour has, so the solver answers with the gamut's edge.
    constexpr double kBeyondGamut = 200.0;
    // Lets a tone whose best falls short by a rounding hair still count as reaching the chroma.
    constexpr double kSlack = 0.01;

    std::array<double, 101> maxChroma;
    maxChroma.fill(std::numeric_limits<double>::quiet_NaN());
    auto maxChromaAt = [&](int tone) {
        double &slot = maxChroma[static_cast<size_t>(tone)];
        if (std::isnan(slot)) slot = Hct::from(hue, kBeyondGamut, tone).chroma();
        return slot;
    };

    int lower = 0;
    int upper = 100;
    while (lower < upper) {
        const int mid = (lower + upper) / 2;
        if (maxChromaAt(mid) >= chroma - kSlack) {
            // Both halves hold tones that reach the chroma; keep the one nearer the pivot.
            if (std::abs(lower - kPivotTone) < std::abs(upper - kPivotTone)) {
                upper = mid;
            } else {
                if (lower == mid) return Hct::from(hue, chroma, lower);
                lower = mid;
            }
        } else if (maxChromaAt(mid) < maxChromaAt(mid + 1)) {
            // Not enough here: climb towards the peak.
            lower = mid + 1;
        } else {
            upper = mid;
        }
    }
    return Hct::from(hue, chroma, lower);
}

} // namespace

TonalPalette::TonalPalette(double hue, double chroma, Hct keyColor)
    : m_hue(hue), m_chroma(chroma), m_keyColor(keyColor) {}

TonalPalette TonalPalette::fromHueAndChroma(double hue, double chroma) {
    return TonalPalette(hue, chroma, findKeyColor(hue, chroma));
}

TonalPalette TonalPalette::fromArgb(uint32_t argb) {
    const Hct hct = Hct::fromArgb(argb);
    return TonalPalette(hct.hue(), hct.chroma(), hct);
}

} // namespace orvi::color
