#pragma once

#include "stores.h"

#include <QSettings>

namespace orvi {

// Preferences in the platform's settings store (registry on Windows, an ini file on Linux).
class SettingsPreferences : public PreferencesStore {
public:
    SettingsPreferences();
    QString value(const QString &key) const override;
    bool contains(const QString &key) const override;
    void setValue(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    mutable QSettings m_settings;
};

} // namespace orvi
