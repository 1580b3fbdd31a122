// Conversions between ARGB, linear sRGB and CIE L*, shared by the colour-space code.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

namespace orvi::color {

using Vec3 = std::array<double, 3>;

inline int redOf(uint32_t argb) {
    return static_cast<int>((argb >> 16) & 0xFF);
}
inline int greenOf(uint32_t argb) {
    return static_cast<int>((argb >> 8) & 0xFF);
}
inline int blueOf(uint32_t argb) {
    return static_cast<int>(argb & 0xFF);
}
inline uint32_t argbFromRgb(int r, int g, int b) {
    return 0xFF000000u | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
           static_cast<uint32_t>(b);
}

// An 8-bit sRGB channel as linear light on a 0..100 scale.
double linearized(int channel);
// Linear light (0..100) back to an 8-bit channel, rounded and clamped.
int delinearized(double linear);
uint32_t argbFromLinrgb(const Vec3 &linrgb);
Vec3 linrgbFromArgb(uint32_t argb);

// Relative luminance Y (0..100) of linear sRGB (0..100).
double yFromLinrgb(const Vec3 &linrgb);
double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(uint32_t argb);
// The grey with the given L*.
uint32_t argbFromLstar(double lstar);

// Angle folded into [0, 360).
double sanitizeDegrees(double degrees);
// Rounds halves up, the way the reference tables were produced.
inline double roundHalfUp(double x) {
    return std::floor(x + 0.5);
}

} // namespace orvi::color
