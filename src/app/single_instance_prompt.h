#pragma once

#include "single_instance.h"

namespace orvi {

// The small window a start shows when the running instance lives but does not answer: wait
// for it, or quit it. Closing the window leaves, so that no second copy starts beside it.
SingleInstance::SilentChoice askAboutSilentInstance();

} // namespace orvi
