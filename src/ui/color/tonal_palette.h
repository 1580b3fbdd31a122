// A hue and chroma held fixed while tone varies from black (0) to white (100).
#pragma once

#include "hct.h"

#include <cstdint>

namespace orvi::color {

class TonalPalette {
public:
    // The key colour is searched for: the tone nearest 50 that can carry the chroma.
    static TonalPalette fromHueAndChroma(double hue, double chroma);
    // Hue and chroma of the colour, which is also the key colour.
    static TonalPalette fromArgb(uint32_t argb);

    double hue() const { return m_hue; }
    double chroma() const { return m_chroma; }
    // The colour that represents the palette, closest in chroma to the palette's own.
    const Hct &keyColor() const { return m_keyColor; }
    uint32_t tone(double tone) const { return solveHct(m_hue, m_chroma, tone); }

private:
    TonalPalette(double hue, double chroma, Hct keyColor);

    double m_hue;
    double m_chroma;
    Hct m_keyColor;
};

} // namespace orvi::color
