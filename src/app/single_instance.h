#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace orvi {

// One running application per desktop session. The first start holds a lock file and listens on
// a local socket; a later start hands its arguments to it and leaves. The lock is a file with the
// holder's process id, so a holder that crashed is recognised and replaced.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role { Primary, HandedOver };

    // The name of the session's socket: the user, the display (or Windows session) and the
    // settings folder, so that tests on their own displays and homes never meet each other.
    static QString keyFor(const QString &user, const QString &session, const QString &settingsFolder);
    // The key for this process's environment.
    static QString currentKey();

    explicit SingleInstance(QString key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running instance, or hands the arguments to the one that runs. When the
    // running one holds the lock but never answers, this start runs on its own rather than
    // never starting.
    Role start(const QStringList &arguments);

signals:
    // A later start asked this one to come forward, with its arguments.
    void activated(const QStringList &arguments);

private:
    bool handOver(const QStringList &arguments);
    void receive();

    QString m_key;
    QString m_socketName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};

} // namespace orvi
