/*
 * Converts between 8-bit sRGB channels, linear light on a 0..100 scale, relative luminance Y and
 * CIE L*. linearized reads a 256-entry table built on first use, and delinearized applies the sRGB
 * encoding, rounds halves up and clamps. L* and Y convert through labF and labInvF, which switch
 * between a cube root and a linear segment at kEpsilon.
 */
#include "color_math.h"

#include <algorithm>
#include <cmath>

namespace orvi::color {

namespace {

// CIE constants for L*: the cube-root segment starts at (6/29)^3.
constexpr double kEpsilon = 216.0 / 24389.0;
// Slope of the linear segment near black: there labF makes L* = kKappa · Y/100.
constexpr double kKappa = 24389.0 / 27.0;

// Luminance weights of linear sRGB, the middle row of the sRGB-to-XYZ matrix.
constexpr Vec3 kYFromLinrgb = {0.2126, 0.7152, 0.0722};

double labF(double t) {
    return t > kEpsilon ? std::cbrt(t) : (kKappa * t + 16.0) / 116.0;
}

double labInvF(double ft) {
    const double ft3 = ft * ft * ft;
    // Example: L* 50 gives ft = 66/116 ≈ 0.569, whose cube ≈ 0.184 is above kEpsilon, so Y ≈ 18.4.
    return ft3 > kEpsilon ? ft3 : (116.0 * ft - 16.0) / kKappa;
}

double linearizedUncached(int channel) {
    const double normalized = channel / 255.0;
    // Below this the sRGB curve is linear: channel 10 gives 10/255/12.92·100 ≈ 0.30.
    if (normalized <= 0.040449936) return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

struct LinearTable {
    std::array<double, 256> values;
    LinearTable() {
        for (int i = 0; i < 256; ++i)
            values[i] = linearizedUncached(i);
    }
};

} // namespace

double linearized(int channel) {
    // Built on first use: 256 powers once instead of three per colour conversion.
    static const LinearTable table;
    // The clamp keeps out-of-range channels inside the table: 300 reads entry 255 and −4 reads
    // entry 0.
    return table.values[static_cast<size_t>(std::clamp(channel, 0, 255))];
}

int delinearized(double linear) {
    const double normalized = linear / 100.0;
    const double encoded =
        normalized <= 0.0031308 ? normalized * 12.92 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    // Linear 100 encodes to 1.0 and gives 255; slightly larger or negative inputs are clamped to
    // 255 or 0.
    return static_cast<int>(std::clamp(roundHalfUp(encoded * 255.0), 0.0, 255.0));
}

uint32_t argbFromLinrgb(const Vec3 &linrgb) {
    return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

Vec3 linrgbFromArgb(uint32_t argb) {
    return {linearized(redOf(argb)), linearized(greenOf(argb)), linearized(blueOf(argb))};
}

double yFromLinrgb(const Vec3 &linrgb) {
    return kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
}

double yFromLstar(double lstar) {
    return 100.0 * labInvF((lstar + 16.0) / 116.0);
}

double lstarFromY(double y) {
    return labF(y / 100.0) * 116.0 - 16.0;
}

double lstarFromArgb(uint32_t argb) {
    return lstarFromY(yFromLinrgb(linrgbFromArgb(argb)));
}

uint32_t argbFromLstar(double lstar) {
    // The luminance weights sum to 1, so a grey's linear channel value equals its Y and can be
    // encoded directly.
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

double sanitizeDegrees(double degrees) {
    // fmod keeps the dividend's sign, so −30 stays −30 and is then lifted to 330; 720 becomes 0.
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees += 360.0;
    return degrees;
}

} // namespace orvi::color
