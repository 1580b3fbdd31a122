/*
 * Chooses this platform's appearance reader and wraps it in the environment overrides when any are
 * set. OverriddenAppearance keeps the combined values cached in m_current. It re-emits changed()
 * only when a system change alters that combination.
 */
#include "appearance.h"
#include "appearance_overrides.h"

#if defined(Q_OS_WIN)
#include "appearance_win.h"
#elif defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include "appearance_portal.h"
#endif

#include <cmath>

namespace orvi {

namespace {

// Where there is nothing to read, nothing is reported and the theme keeps its defaults.
class [[maybe_unused]] SilentAppearance : public SystemAppearance {
public:
    AppearanceValues current() const override { return {}; }
};

class OverriddenAppearance : public SystemAppearance {
public:
    OverriddenAppearance(std::unique_ptr<SystemAppearance> system, AppearanceValues overrides)
        : m_system(std::move(system)), m_overrides(overrides), m_current(combine()) {
        connect(m_system.get(), &SystemAppearance::changed, this, [this] {
            // A system change hidden by an override is no change for the application.
            const AppearanceValues next = combine();
            if (next == m_current) return;
            m_current = next;
            emit changed();
        });
    }
    AppearanceValues current() const override { return m_current; }

private:
    AppearanceValues combine() const {
        AppearanceValues values = m_system->current();
        // Presence is tested, not truth: an override of dark = false still replaces a system true.
        if (m_overrides.dark) values.dark = m_overrides.dark;
        if (m_overrides.reducedMotion) values.reducedMotion = m_overrides.reducedMotion;
        if (m_overrides.textScale) values.textScale = m_overrides.textScale;
        return values;
    }

    std::unique_ptr<SystemAppearance> m_system;
    AppearanceValues m_overrides;
    AppearanceValues m_current;
};

QString environment(const char *name) {
    // Trimmed and lowercased, so " Dark " matches "dark".
    return qEnvironmentVariable(name).trimmed().toLower();
}

} // namespace

AppearanceValues appearanceOverridesFromEnvironment() {
    AppearanceValues values;
    const QString scheme = environment("ORVI_COLOR_SCHEME");
    if (scheme == QLatin1String("dark"))
        values.dark = true;
    else if (scheme == QLatin1String("light"))
        values.dark = false;

    const QString reduced = environment("ORVI_REDUCED_MOTION");
    if (reduced == QLatin1String("1"))
        values.reducedMotion = true;
    else if (reduced == QLatin1String("0"))
        values.reducedMotion = false;

    bool ok = false;
    const double scale = environment("ORVI_TEXT_SCALE").toDouble(&ok); // always a '.' decimal point
    // Zero, negative values, "inf" and "nan" are rejected. For example "1.25" gives 1.25, while
    // "abc" sets nothing.
    if (ok && std::isfinite(scale) && scale > 0) values.textScale = scale;
    return values;
}

std::unique_ptr<SystemAppearance> withAppearanceOverrides(std::unique_ptr<SystemAppearance> system,
                                                          AppearanceValues overrides) {
    // With no override set, the reader is returned unwrapped.
    if (overrides == AppearanceValues{}) return system;
    return std::make_unique<OverriddenAppearance>(std::move(system), overrides);
}

std::unique_ptr<SystemAppearance> makeSystemAppearance() {
#if defined(Q_OS_WIN)
    std::unique_ptr<SystemAppearance> system = std::make_unique<WindowsAppearance>();
#elif defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Without a session bus there is no portal to ask; asking anyway would autolaunch a bus.
    std::unique_ptr<SystemAppearance> system;
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        system = std::make_unique<SilentAppearance>();
    else
        system = std::make_unique<PortalAppearance>();
#else
    std::unique_ptr<SystemAppearance> system = std::make_unique<SilentAppearance>();
#endif
    // The environment is read once, here. Later changes to it are not seen.
    return withAppearanceOverrides(std::move(system), appearanceOverridesFromEnvironment());
}

} // namespace orvi
