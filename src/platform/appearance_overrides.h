#pragma once

#include "appearance.h"

namespace orvi {

// The fields set by ORVI_COLOR_SCHEME, ORVI_REDUCED_MOTION and ORVI_TEXT_SCALE; a variable that is
// unset or holds a value we do not understand sets nothing.
AppearanceValues appearanceOverridesFromEnvironment();

// Wraps a reader so that every field present in overrides replaces the system's value.
std::unique_ptr<SystemAppearance> withAppearanceOverrides(std::unique_ptr<SystemAppearance> system,
                                                          AppearanceValues overrides);

} // namespace orvi
