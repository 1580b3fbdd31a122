#pragma once

#include <QString>
#include <optional>

namespace orvi {

// The system clipboard's plain text.
class ClipboardReader {
public:
    virtual ~ClipboardReader() = default;
    // None when the clipboard holds no text.
    virtual std::optional<QString> text() = 0;
};

} // namespace orvi
