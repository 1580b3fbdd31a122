#pragma once

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>

namespace orvi {

// One running application per desktop session. The first start holds a lock file and listens on
// a local socket; a later start hands its arguments to it and leaves. The lock is a file with the
// holder's process id, so a holder that crashed is recognised and replaced.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Silent: another start holds the lock and lives, but did not answer in time.
    enum class Role { Primary, HandedOver, Silent };
    // What the learner chose about a running instance that does not answer.
    enum class SilentChoice { Wait, QuitIt, Leave };
    // How long a start waits for the running one to answer, in all.
    static constexpr std::chrono::milliseconds kAnswerWait{3000};

    // The name of the session's socket: the user, the display (or Windows session) and the
    // settings folder, so that tests on their own displays and homes never meet each other.
    static QString keyFor(const QString &user, const QString &session, const QString &settingsFolder);
    // The key for this process's environment.
    static QString currentKey();

    explicit SingleInstance(QString key, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running instance, or hands the arguments to the one that runs, waiting at
    // most answerWait() for it; Silent when it lives but does not answer.
    Role start(const QStringList &arguments);
    // start(), asking `ask` each time the running one is silent: waiting tries again, quitting
    // ends that process and takes its place. Never a second copy beside one that lives:
    // HandedOver also when the learner chose to leave.
    Role settle(const QStringList &arguments, const std::function<SilentChoice()> &ask);

    std::chrono::milliseconds answerWait() const { return m_answerWait; }
    void setAnswerWait(std::chrono::milliseconds wait) { m_answerWait = wait; }
    // The process that holds the lock (0 when none is known).
    qint64 holderPid() const;
    // Ends the holder: asked to quit, then killed when it has not gone within `grace`.
    bool stopHolder(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

signals:
    // A later start asked this one to come forward, with its arguments.
    void activated(const QStringList &arguments);

private:
    bool handOver(const QStringList &arguments, const QDeadlineTimer &deadline);
    void receive();

    QString m_key;
    QString m_socketName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
    std::chrono::milliseconds m_answerWait = kAnswerWait;
};

} // namespace orvi
