#pragma once

// Plain Win32 and no Qt, so that a cross compiler and Wine can check it on Linux.

#include <optional>

namespace orvi::win {

// HKCU ...\Themes\Personalize\AppsUseLightTheme: 0 asks apps to be dark; absent means the light default.
std::optional<bool> readDarkMode();

// Windows' "Animation effects" switch (SPI_GETCLIENTAREAANIMATION): off asks for reduced motion.
std::optional<bool> readReducedMotion();

// HKCU ...\Accessibility\TextScaleFactor, the "Text size" slider in percent (100 to 225); absent
// means 100. A value outside the slider's range is not one Windows wrote, so it is not reported.
std::optional<double> readTextScale();

} // namespace orvi::win
