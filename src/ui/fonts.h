#pragma once

namespace orvi {

// Registers the bundled Be Vietnam Pro faces and makes the family the application default.
void loadFonts();

} // namespace orvi
