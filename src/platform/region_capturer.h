#pragma once

#include <QCoroTask>
#include <QString>

namespace orvi {

// Lets the user select a region of the screen and writes it as a PNG file.
class RegionCapturer {
public:
    virtual ~RegionCapturer() = default;
    // True once the selection is written to `path` (a new file, readable by its owner only);
    // false when the user cancelled, in which case no file is made. Throws when it cannot grab
    // the screen or write the file.
    virtual QCoro::Task<bool> captureTo(QString path) = 0;
};

} // namespace orvi
