#pragma once

#include "appearance.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QHash>
#include <QVariant>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace orvi {

// GNOME's settings as the desktop portal publishes them (org.freedesktop.portal.Settings), kept
// current through its SettingChanged signal. With no bus or no portal it reports nothing.
// Every read is asynchronous: current() starts with what is known (nothing, at first) and
// changed() follows once the portal has answered.
class PortalAppearance : public SystemAppearance {
    Q_OBJECT
public:
    explicit PortalAppearance(QDBusConnection bus = QDBusConnection::sessionBus());
    AppearanceValues current() const override { return m_current; }

signals:
    // A round of reads has ended, with answers or without; changed() came first if anything did.
    void settled();

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void readAll();
    void read(const QString &group, const QString &key);
    void onReadFinished(QDBusPendingCallWatcher *call, const QString &group, const QString &key, bool readOne,
                        quint64 round);
    void finishRead();
    void update();
    AppearanceValues fromSettings() const;

    QDBusConnection m_bus;
    QDBusServiceWatcher *m_watcher = nullptr;
    QHash<QString, QVariant> m_settings; // "group\nkey" -> value, only the keys we use
    bool m_readOneMissing = false;       // portals before version 2 only have Read
    quint64 m_round = 0;                 // answers to an older round of reads are dropped
    int m_pending = 0;                   // reads of this round still unanswered
    AppearanceValues m_current;
};

} // namespace orvi
