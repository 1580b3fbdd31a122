// CAM16 colour appearance under the one viewing environment the app uses: sRGB's D65 white, a mid-grey
// (L* 50) background, average surround, adapting luminance of a dim room.
#pragma once

#include "color_math.h"

#include <cstdint>

namespace orvi::color {

struct ViewingConditions {
    double n = 0;   // background luminance relative to white
    double aw = 0;  // achromatic response of white
    double nbb = 0; // background induction factor (also used for ncb)
    double c = 0;   // surround impact
    double nc = 0;  // chromatic induction
    double fl = 0;  // luminance-level adaptation
    double z = 0;   // base exponent of lightness
    Vec3 rgbD{};    // degree-of-adaptation gains per cone
};

// Computed once, on first use.
const ViewingConditions &defaultViewingConditions();

struct Cam16 {
    double hue = 0; // degrees, [0, 360)
    double chroma = 0;
    double j = 0; // lightness
};

Cam16 cam16FromArgb(uint32_t argb);
Cam16 cam16FromXyz(const Vec3 &xyz);

// Linear sRGB (0..100) to CIE XYZ (0..100).
Vec3 xyzFromLinrgb(const Vec3 &linrgb);

// CAM16's cone-space matrix (M16), applied to XYZ.
Vec3 conesFromXyz(const Vec3 &xyz);

} // namespace orvi::color
