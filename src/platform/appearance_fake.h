/*
 * FakeAppearance stores the values it is given, and its setters emit changed() only on a real
 * change, as the platform readers do.
 */
#pragma once

#include "appearance.h"

namespace orvi {

// A settable appearance for tests; each setter signals only when the value really changes.
class FakeAppearance : public SystemAppearance {
public:
    explicit FakeAppearance(AppearanceValues values = {}) : m_values(values) {}
    AppearanceValues current() const override { return m_values; }

    void setDark(std::optional<bool> dark) { set(m_values.dark, dark); }
    void setReducedMotion(std::optional<bool> reduced) { set(m_values.reducedMotion, reduced); }
    void setTextScale(std::optional<double> scale) { set(m_values.textScale, scale); }
    void setValues(const AppearanceValues &values) {
        if (values == m_values) return;
        m_values = values;
        emit changed();
    }

private:
    // Optionals compare by presence too, so setting a field from false to nullopt counts as a
    // change and signals.
    template <typename T> void set(std::optional<T> &field, std::optional<T> value) {
        if (field == value) return;
        field = value;
        emit changed();
    }

    AppearanceValues m_values;
};

} // namespace orvi
