#include "hct.h"

#include "cam16.h"
#include "color_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace orvi::color {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Mat3 = std::array<Vec3, 3>;

Vec3 multiply(const Mat3 &m, const Vec3 &v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Mat3 inverse(const Mat3 &m) {
    const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    return {Vec3{c00 / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
                 (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det},
            Vec3{c01 / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
                 (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det},
            Vec3{c02 / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
                 (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det}};
}

// Everything about the fixed viewing conditions that the solver's inner loops would otherwise recompute.
struct SolverConstants {
    // Linear sRGB (0..100) to cone responses with the adaptation gains and F_L/100 folded in, so that
    // only the compressive nonlinearity remains per colour.
    Mat3 scaledFromLinrgb;
    Mat3 linrgbFromScaled;
    double chromaToT = 0; // 1 / (1.64 - 0.29^n)^0.73
    double jExponent = 0; // 1 / (c z)
    // The linear values at which an 8-bit channel's rounding flips: the (k + 0.5)/255 encodings.
    std::array<double, 255> roundingPlanes;
};

SolverConstants makeSolverConstants() {
    const ViewingConditions &vc = defaultViewingConditions();
    SolverConstants k;
    for (int column = 0; column < 3; ++column) {
        Vec3 unit{};
        unit[column] = 1.0;
        const Vec3 cones = conesFromXyz(xyzFromLinrgb(unit));
        for (int row = 0; row < 3; ++row)
            k.scaledFromLinrgb[row][column] = cones[row] * vc.rgbD[row] * vc.fl / 100.0;
    }
    k.linrgbFromScaled = inverse(k.scaledFromLinrgb);
    k.chromaToT = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    k.jExponent = 1.0 / vc.c / vc.z;
    for (int i = 0; i < 255; ++i) {
        const double encoded = (i + 0.5) / 255.0;
        k.roundingPlanes[i] = encoded <= 0.040449936 ? encoded / 12.92 * 100.0
                                                     : std::pow((encoded + 0.055) / 1.055, 2.4) * 100.0;
    }
    return k;
}

const SolverConstants &constants() {
    static const SolverConstants k = makeSolverConstants();
    return k;
}

double sanitizeRadians(double angle) {
    return std::fmod(angle + 4.0 * kTwoPi, kTwoPi);
}

double compress(double scaled) {
    const double p = std::pow(std::abs(scaled), 0.42);
    return (scaled > 0 ? 1.0 : scaled < 0 ? -1.0 : 0.0) * 400.0 * p / (p + 27.13);
}

double uncompress(double adapted) {
    const double magnitude = std::abs(adapted);
    const double base = std::max(0.0, 27.13 * magnitude / (400.0 - magnitude));
    return (adapted > 0 ? 1.0 : adapted < 0 ? -1.0 : 0.0) * std::pow(base, 1.0 / 0.42);
}

// CAM16 hue angle of a linear sRGB colour, in radians (−π, π].
double hueOf(const Vec3 &linrgb) {
    const Vec3 scaled = multiply(constants().scaledFromLinrgb, linrgb);
    const double r = compress(scaled[0]);
    const double g = compress(scaled[1]);
    const double b = compress(scaled[2]);
    return std::atan2((r + g - 2.0 * b) / 9.0, (11.0 * r - 12.0 * g + b) / 11.0);
}

// Newton's method on CAM16 lightness J: the colour with the given hue and chroma whose luminance is y.
// Y grows roughly as J², which gives the step. Fails when an iterate leaves the gamut, which is where
// the requested chroma is (or looks) out of reach.
std::optional<uint32_t> solveByLightness(double hueRadians, double chroma, double y) {
    const ViewingConditions &vc = defaultViewingConditions();
    const SolverConstants &k = constants();

    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.nbb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);

    double j = std::sqrt(y) * 11.0;
    for (int iteration = 0; iteration < 5; ++iteration) {
        const double jNormalized = j / 100.0;
        const double alpha = chroma == 0 || j == 0 ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * k.chromaToT, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, k.jExponent);
        const double p2 = ac / vc.nbb;
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const double rA = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double gA = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double bA = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 linrgb = multiply(k.linrgbFromScaled, {uncompress(rA), uncompress(gA), uncompress(bA)});
        if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return std::nullopt;

        const double fnj = yFromLinrgb(linrgb);
        if (fnj <= 0) return std::nullopt;
        if (iteration == 4 || std::abs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return std::nullopt;
            return argbFromLinrgb(linrgb);
        }
        j -= (fnj - y) * j / (2.0 * fnj);
    }
    return std::nullopt;
}

int roundingCell(double linear) {
    const auto &planes = constants().roundingPlanes;
    return static_cast<int>(std::upper_bound(planes.begin(), planes.end(), linear) - planes.begin());
}

bool sameRounding(const Vec3 &a, const Vec3 &b) {
    for (int i = 0; i < 3; ++i)
        if (roundingCell(a[i]) != roundingCell(b[i])) return false;
    return true;
}

// The colour on the sRGB gamut's surface with the given luminance and hue: the most chromatic one.
// The plane of constant Y cuts the RGB cube in a convex polygon whose corners lie on the cube's edges;
// the hue circle runs round it, so the two corners either side of the target hue bound the edge to search.
uint32_t solveOnBoundary(double y, double targetHue) {
    constexpr Vec3 kY = {0.2126, 0.7152, 0.0722};
    std::optional<Vec3> left, right;
    double leftOffset = -1, rightOffset = kTwoPi + 1, leftHue = 0, rightHue = 0;
    for (int free = 0; free < 3; ++free) {
        const int first = (free + 1) % 3;
        const int second = (free + 2) % 3;
        for (int corner = 0; corner < 4; ++corner) {
            Vec3 vertex{};
            vertex[first] = corner & 1 ? 100.0 : 0.0;
            vertex[second] = corner & 2 ? 100.0 : 0.0;
            vertex[free] = (y - vertex[first] * kY[first] - vertex[second] * kY[second]) / kY[free];
            if (vertex[free] < 0 || vertex[free] > 100) continue;
            const double hue = hueOf(vertex);
            const double offset = sanitizeRadians(hue - targetHue);
            if (offset > leftOffset) {
                leftOffset = offset;
                left = vertex;
                leftHue = hue;
            }
            if (offset < rightOffset) {
                rightOffset = offset;
                right = vertex;
                rightHue = hue;
            }
        }
    }
    if (!left || !right) return argbFromLstar(lstarFromY(y));

    // Narrow the edge until no channel's rounding changes along what is left of it. Hue varies smoothly
    // along the edge, so false position (Illinois variant) gets there in a few steps where halving
    // would take a dozen or more.
    const Vec3 from = *left;
    const Vec3 span = {right->at(0) - from[0], right->at(1) - from[1], right->at(2) - from[2]};
    auto pointAt = [&](double s) {
        return Vec3{from[0] + s * span[0], from[1] + s * span[1], from[2] + s * span[2]};
    };
    // Angles are measured from the left end's hue, upwards, so they grow along the edge even when it
    // spans more than half the circle; the offset is then negative before the target, positive past it.
    const double targetAngle = sanitizeRadians(targetHue - leftHue);
    auto offsetOf = [&](double hue) { return sanitizeRadians(hue - leftHue) - targetAngle; };
    double lo = 0, hi = 1;
    double loOffset = offsetOf(leftHue), hiOffset = offsetOf(rightHue);
    int lastMoved = 0;
    for (int step = 0; step < 64 && !sameRounding(pointAt(lo), pointAt(hi)); ++step) {
        double s = lo - loOffset * (hi - lo) / (hiOffset - loOffset);
        if (!(s > lo && s < hi)) s = (lo + hi) / 2.0;
        const double offset = offsetOf(hueOf(pointAt(s)));
        if (offset > 0) {
            hi = s;
            hiOffset = offset;
            if (lastMoved > 0) loOffset /= 2.0;
            lastMoved = 1;
        } else {
            lo = s;
            loOffset = offset;
            if (lastMoved < 0) hiOffset /= 2.0;
            lastMoved = -1;
        }
    }
    return argbFromLinrgb(pointAt((lo + hi) / 2.0));
}

} // namespace

uint32_t solveHct(double hue, double chroma, double tone) {
    // Black, white and greys have no hue to honour.
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) return argbFromLstar(tone);
    const double hueRadians = sanitizeDegrees(hue) / 180.0 * std::numbers::pi;
    const double y = yFromLstar(tone);
    if (const auto exact = solveByLightness(hueRadians, chroma, y)) return *exact;
    return solveOnBoundary(y, hueRadians);
}

Hct Hct::fromArgb(uint32_t argb) {
    const Cam16 cam = cam16FromArgb(argb);
    Hct hct;
    hct.m_argb = argb;
    hct.m_hue = cam.hue;
    hct.m_chroma = cam.chroma;
    hct.m_tone = lstarFromArgb(argb);
    return hct;
}

Hct Hct::from(double hue, double chroma, double tone) {
    return fromArgb(solveHct(hue, chroma, tone));
}

} // namespace orvi::color
