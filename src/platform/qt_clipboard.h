#pragma once

#include "clipboard_reader.h"

namespace orvi {

// The clipboard through Qt (the CLIPBOARD selection on X11, not the mouse selection).
class QtClipboard : public ClipboardReader {
public:
    std::optional<QString> text() override;
};

} // namespace orvi
