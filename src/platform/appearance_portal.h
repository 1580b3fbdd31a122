#pragma once

#include "appearance.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QHash>
#include <QVariant>

class QDBusServiceWatcher;

namespace orvi {

// GNOME's settings as the desktop portal publishes them (org.freedesktop.portal.Settings), kept
// current through its SettingChanged signal. With no bus or no portal it reports nothing.
class PortalAppearance : public SystemAppearance {
    Q_OBJECT
public:
    explicit PortalAppearance(QDBusConnection bus = QDBusConnection::sessionBus());
    AppearanceValues current() const override { return m_current; }

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void readAll();
    // The setting's value, an invalid QVariant when the portal has none, nothing when no portal answers.
    std::optional<QVariant> read(const QString &group, const QString &key);
    void update();
    AppearanceValues fromSettings() const;

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    QHash<QString, QVariant> m_settings; // "group\nkey" -> value, only the keys we use
    bool m_readOneMissing = false;       // portals before version 2 only have Read
    AppearanceValues m_current;
};

} // namespace orvi
