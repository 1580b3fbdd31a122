/*
 * Converts colours to CAM16 hue, chroma and lightness J under one fixed viewing environment.
 * makeDefaultViewingConditions derives that environment's constants, defaultViewingConditions
 * caches them in a function-local static, and cam16FromXyz reads them on every conversion.
 * cam16FromArgb chains linearization, the sRGB-to-XYZ matrix and cam16FromXyz.
 */
#include "cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvi::color {

namespace {

constexpr Vec3 kWhitePointD65 = {95.047, 100.0, 108.883};

double lerp(double a, double b, double t) {
    return (1.0 - t) * a + t * b;
}

ViewingConditions makeDefaultViewingConditions() {
    // The adapting luminance is derived from the Y of an L* 50 grey, so it depends on yFromLstar
    // in color_math.
    const double adaptingLuminance = 200.0 / std::numbers::pi * yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;

    const Vec3 white = conesFromXyz(kWhitePointD65);
    // Surround 2 gives f = 1.0; since f ≥ 0.9 the first lerp runs with t = (1.0 − 0.9)·10 = 1, so
    // c = 0.69.
    const double f = 0.8 + surround / 10.0;
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    // The clamp keeps d a fraction, so each rgbD gain lies between 1 (d = 0) and 100 / white[i] (d
    // = 1).
    d = std::clamp(d, 0.0, 1.0);

    ViewingConditions vc;
    vc.c = c;
    vc.nc = f;
    for (int i = 0; i < 3; ++i)
        vc.rgbD[i] = d * (100.0 / white[i]) + 1.0 - d;

    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    vc.fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    vc.n = yFromLstar(backgroundLstar) / kWhitePointD65[1];
    vc.z = 1.48 + std::sqrt(vc.n);
    vc.nbb = 0.725 / std::pow(vc.n, 0.2);

    Vec3 adaptedWhite;
    for (int i = 0; i < 3; ++i) {
        // The white's response goes through the same compression as in cam16FromXyz, so for the
        // white point ac equals aw and J comes out as exactly 100.
        const double factor = std::pow(vc.fl * vc.rgbD[i] * white[i] / 100.0, 0.42);
        adaptedWhite[i] = 400.0 * factor / (factor + 27.13);
    }
    vc.aw = (2.0 * adaptedWhite[0] + adaptedWhite[1] + 0.05 * adaptedWhite[2]) * vc.nbb;
    return vc;
}

} // namespace

const ViewingConditions &defaultViewingConditions() {
    // Initialised once on first call; C++ makes that initialisation thread-safe, and later calls
    // return the same object.
    static const ViewingConditions vc = makeDefaultViewingConditions();
    return vc;
}

Vec3 xyzFromLinrgb(const Vec3 &l) {
    return {0.41233895 * l[0] + 0.35762064 * l[1] + 0.18051042 * l[2],
            0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2],
            0.01932141 * l[0] + 0.11916382 * l[1] + 0.95034478 * l[2]};
}

Vec3 conesFromXyz(const Vec3 &xyz) {
    const auto [x, y, z] = xyz;
    return {0.401288 * x + 0.650173 * y - 0.051461 * z, -0.250268 * x + 1.204414 * y + 0.045854 * z,
            -0.002079 * x + 0.048952 * y + 0.953127 * z};
}

Cam16 cam16FromArgb(uint32_t argb) {
    return cam16FromXyz(xyzFromLinrgb(linrgbFromArgb(argb)));
}

Cam16 cam16FromXyz(const Vec3 &xyz) {
    const ViewingConditions &vc = defaultViewingConditions();
    const Vec3 cones = conesFromXyz(xyz);

    Vec3 adapted;
    for (int i = 0; i < 3; ++i) {
        const double discounted = vc.rgbD[i] * cones[i];
        // A negative base to the power 0.42 would give NaN, so the magnitude is compressed and
        // copysign restores the sign.
        const double factor = std::pow(vc.fl * std::abs(discounted) / 100.0, 0.42);
        adapted[i] = std::copysign(1.0, discounted) * 400.0 * factor / (factor + 27.13);
        // Replaces the negative zero that copysign yields for a −0 input with +0.
        if (discounted == 0) adapted[i] = 0;
    }
    const auto [rA, gA, bA] = adapted;

    // Opponent axes: red-green a, yellow-blue b.
    const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
    const double b = (rA + gA - 2.0 * bA) / 9.0;
    const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
    const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;

    double hue = std::atan2(b, a) * 180.0 / std::numbers::pi;
    if (hue < 0)
        hue += 360.0;
    else if (hue >= 360.0)
        hue -= 360.0;

    const double ac = p2 * vc.nbb;
    // Lightness is the achromatic response relative to white's, raised to c·z; white gives 100 and
    // smaller responses give less.
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);

    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * std::numbers::pi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.nbb;
    const double t = p1 * std::sqrt(a * a + b * b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);

    Cam16 cam;
    cam.hue = hue;
    cam.j = j;
    // Chroma scales alpha by √(J/100): at J = 100 it equals alpha, at J = 25 it is half of alpha.
    cam.chroma = alpha * std::sqrt(j / 100.0);
    return cam;
}

} // namespace orvi::color
