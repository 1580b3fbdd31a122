#include "contrast.h"

#include "color_math.h"

#include <algorithm>
#include <cmath>

namespace orvi::color {

namespace {

// Added to a computed L* so the colour still meets the ratio after it is rounded to 8-bit sRGB.
constexpr double kRoundingMargin = 0.4;
// How far short of the asked ratio floating-point error may leave a result.
constexpr double kRatioTolerance = 0.04;

double ratioOfYs(double y1, double y2) {
    const double lighter = std::max(y1, y2);
    const double darker = lighter == y2 ? y1 : y2;
    return (lighter + 5.0) / (darker + 5.0);
}

} // namespace

double ratioOfTones(double toneA, double toneB) {
    return ratioOfYs(yFromLstar(std::clamp(toneA, 0.0, 100.0)), yFromLstar(std::clamp(toneB, 0.0, 100.0)));
}

double lighterTone(double tone, double ratio) {
    if (tone < 0 || tone > 100) return -1;
    const double darkY = yFromLstar(tone);
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double reached = ratioOfYs(lightY, darkY);
    if (reached < ratio && std::abs(reached - ratio) > kRatioTolerance) return -1;
    const double result = lstarFromY(lightY) + kRoundingMargin;
    if (result < 0 || result > 100) return -1;
    return result;
}

double darkerTone(double tone, double ratio) {
    if (tone < 0 || tone > 100) return -1;
    const double lightY = yFromLstar(tone);
    const double darkY = (lightY + 5.0) / ratio - 5.0;
    const double reached = ratioOfYs(lightY, darkY);
    if (reached < ratio && std::abs(reached - ratio) > kRatioTolerance) return -1;
    const double result = lstarFromY(darkY) - kRoundingMargin;
    if (result < 0 || result > 100) return -1;
    return result;
}

double lighterToneUnsafe(double tone, double ratio) {
    const double lighter = lighterTone(tone, ratio);
    return lighter < 0 ? 100.0 : lighter;
}

double darkerToneUnsafe(double tone, double ratio) {
    const double darker = darkerTone(tone, ratio);
    return darker < 0 ? 0.0 : darker;
}

bool tonePrefersLightForeground(double tone) {
    return roundHalfUp(tone) < 60.0;
}

double foregroundTone(double backgroundTone, double ratio) {
    const double lighter = lighterToneUnsafe(backgroundTone, ratio);
    const double darker = darkerToneUnsafe(backgroundTone, ratio);
    const double lighterRatio = ratioOfTones(lighter, backgroundTone);
    const double darkerRatio = ratioOfTones(darker, backgroundTone);
    if (tonePrefersLightForeground(backgroundTone)) {
        // When neither side reaches the ratio and they fall short alike, stay with the preferred side.
        const bool negligible =
            std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        return lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible ? lighter : darker;
    }
    return darkerRatio >= ratio || darkerRatio >= lighterRatio ? darker : lighter;
}

} // namespace orvi::color
