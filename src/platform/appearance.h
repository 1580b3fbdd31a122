#pragma once

#include <QObject>

#include <memory>
#include <optional>

namespace orvi {

// What the operating system says about its look; an empty field means the system did not say.
struct AppearanceValues {
    std::optional<bool> dark;
    std::optional<bool> reducedMotion;
    std::optional<double> textScale; // raw system factor, 1.0 = normal; the theme clamps it
    friend bool operator==(const AppearanceValues &, const AppearanceValues &) = default;
};

// The system's appearance settings, live: changed() fires after current() has taken a new value.
class SystemAppearance : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual AppearanceValues current() const = 0;

signals:
    void changed();
};

// The reader for this platform, with ORVI_COLOR_SCHEME (dark|light), ORVI_REDUCED_MOTION (1|0) and
// ORVI_TEXT_SCALE (a number) taking precedence over what the system says. Call it after the
// application object exists.
std::unique_ptr<SystemAppearance> makeSystemAppearance();

} // namespace orvi
