#pragma once

#include <QObject>
#include <QString>

namespace orvi {

// Starting with the system, minimised into the tray: an XDG autostart entry on Linux, a Run value
// of the user's registry on Windows. Off unless the learner turns it on.
class Autostart : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ isEnabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(QString error READ error NOTIFY enabledChanged)
public:
    // The executable defaults to this process's own.
    explicit Autostart(QObject *parent = nullptr, QString executable = {});

    bool isEnabled() const;
    // Writes or removes the entry; on failure the state stays and error() says why, in Vietnamese.
    void setEnabled(bool on);
    QString error() const { return m_error; }

    // The XDG entry's path: $XDG_CONFIG_HOME/autostart/orvi.desktop (~/.config by default).
    static QString desktopEntryPath();
    // The Exec line's value for the executable: quoted and escaped as desktop entries require.
    static QString execLine(const QString &executable);

signals:
    void enabledChanged();

private:
    QString m_executable;
    QString m_error;
};

} // namespace orvi
