/*
 * Stores string preferences in a QSettings under one organisation and application name, and syncs
 * after every write or removal, so each change reaches permanent storage before the call returns.
 */
#include "settings_preferences.h"

namespace orvi {

SettingsPreferences::SettingsPreferences() : m_settings(QStringLiteral("Orvi"), QStringLiteral("Orvi")) {}

QString SettingsPreferences::value(const QString &key) const {
    return m_settings.value(key).toString();
}
bool SettingsPreferences::contains(const QString &key) const {
    return m_settings.contains(key);
}

void SettingsPreferences::setValue(const QString &key, const QString &value) {
    m_settings.setValue(key, value);
    m_settings.sync();
}

void SettingsPreferences::remove(const QString &key) {
    m_settings.remove(key);
    m_settings.sync();
}

} // namespace orvi
