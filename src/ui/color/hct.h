// HCT: CAM16 hue and chroma paired with CIE L* as tone.
#pragma once

#include <cstdint>

namespace orvi::color {

class Hct {
public:
    static Hct fromArgb(uint32_t argb);
    // The sRGB colour nearest the request: exact hue and tone, and the requested chroma when the gamut has
    // room for it, otherwise the most chroma the hue has at that tone. The stored values are the ones the
    // resulting colour really has.
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    double tone() const { return m_tone; }
    uint32_t toArgb() const { return m_argb; }

private:
    Hct() = default;

    uint32_t m_argb = 0xFF000000;
    double m_hue = 0;
    double m_chroma = 0;
    double m_tone = 0;
};

// The solver behind Hct::from, returning ARGB without the round trip back to HCT.
uint32_t solveHct(double hue, double chroma, double tone);

} // namespace orvi::color
