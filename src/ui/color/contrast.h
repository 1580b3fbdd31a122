// WCAG contrast between tones. Tone is L*, so a tone alone fixes relative luminance.
#pragma once

namespace orvi::color {

double ratioOfTones(double toneA, double toneB);
// The tone at least `ratio` lighter (darker) than `tone`, or -1 when the tone range has none.
double lighterTone(double tone, double ratio);
double darkerTone(double tone, double ratio);
// As above, but white (black) when none reaches the ratio.
double lighterToneUnsafe(double tone, double ratio);
double darkerToneUnsafe(double tone, double ratio);

// Tones below 60 read better with light text on them.
bool tonePrefersLightForeground(double tone);
// The tone for text on `backgroundTone` that reaches `ratio`, on the side the background prefers when
// both can.
double foregroundTone(double backgroundTone, double ratio);

} // namespace orvi::color
