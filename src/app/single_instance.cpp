#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <cerrno>

#if !defined(Q_OS_WIN)
#include <csignal>
#include <sys/types.h>
#endif

namespace orvi {

namespace {

constexpr int kConnectMs = 300;
constexpr qsizetype kMaxMessage = 64 * 1024;

// Where the lock and, outside Windows, the socket live: the user's runtime folder (private to
// the user) when there is one.
QString runtimeFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty()) dir = QDir::tempPath();
    return dir;
}

} // namespace

QString SingleInstance::keyFor(const QString &user, const QString &session, const QString &settingsFolder) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString &part : {user, session, QDir::cleanPath(settingsFolder)}) {
        hash.addData(part.toUtf8());
        hash.addData(QByteArrayView("\0", 1));
    }
    return QStringLiteral("orvi-") + QString::fromLatin1(hash.result().toHex().left(24));
}

QString SingleInstance::currentKey() {
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty()) user = qEnvironmentVariable("USERNAME");
    QString session = qEnvironmentVariable("DISPLAY");
    if (session.isEmpty()) session = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (session.isEmpty()) session = qEnvironmentVariable("SESSIONNAME");
    session += u'|' + QGuiApplication::platformName();
    const QString settings = QFileInfo(QSettings().fileName()).absolutePath();
    return keyFor(user, session, settings);
}

SingleInstance::SingleInstance(QString key, QObject *parent) : QObject(parent), m_key(std::move(key)) {
#if defined(Q_OS_WIN)
    // Named pipes have no folder; the key already holds the user and the session.
    m_socketName = m_key;
#else
    m_socketName = runtimeFolder() + u'/' + m_key + QStringLiteral(".socket");
#endif
    m_lock = std::make_unique<QLockFile>(runtimeFolder() + u'/' + m_key + QStringLiteral(".lock"));
    // Never stale by age: a running instance may hold it for weeks. A dead holder is still
    // recognised by its process id.
    m_lock->setStaleLockTime(0);
    // Only this user's processes may hand over their arguments.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::receive);
}

SingleInstance::~SingleInstance() {
    m_server.close();
    if (m_lock->isLocked()) m_lock->unlock();
}

SingleInstance::Role SingleInstance::start(const QStringList &arguments) {
    const QDeadlineTimer deadline(m_answerWait);
    for (;;) {
        if (m_lock->tryLock(0)) {
            // A socket left by a crashed holder would make listen fail.
            QLocalServer::removeServer(m_socketName);
            if (!m_server.listen(m_socketName))
                qWarning("orvi: no single-instance socket: %s", qPrintable(m_server.errorString()));
            return Role::Primary;
        }
        if (m_lock->error() != QLockFile::LockFailedError) {
            // No lock can be had here at all (a folder we may not write): run, as before locks.
            qWarning("orvi: no single-instance lock; starting on its own");
            return Role::Primary;
        }
        if (handOver(arguments, deadline)) return Role::HandedOver;
        if (deadline.hasExpired()) break;
        // The holder may still be starting, before it listens.
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(100, deadline.remainingTime())));
    }
    // The lock of a holder that died is taken above: this one lives.
    return Role::Silent;
}

SingleInstance::Role SingleInstance::settle(const QStringList &arguments,
                                            const std::function<SilentChoice()> &ask) {
    for (;;) {
        const Role role = start(arguments);
        if (role != Role::Silent) return role;
        switch (ask()) {
        case SilentChoice::Wait:
            break;
        case SilentChoice::QuitIt:
            if (!stopHolder()) qWarning("orvi: the running instance could not be ended");
            break;
        case SilentChoice::Leave:
            return Role::HandedOver;
        }
    }
}

qint64 SingleInstance::holderPid() const {
    qint64 pid = 0;
    QString host, app;
    if (!m_lock->getLockInfo(&pid, &host, &app)) return 0;
    return pid;
}

bool SingleInstance::stopHolder(std::chrono::milliseconds grace) {
#if defined(Q_OS_WIN)
    Q_UNUSED(grace);
    return false;
#else
    const qint64 pid = holderPid();
    if (pid <= 0 || pid == QCoreApplication::applicationPid()) return false;
    const auto gone = [pid] { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; };
    // A stopped process takes its TERM only once it runs again.
    ::kill(pid_t(pid), SIGTERM);
    ::kill(pid_t(pid), SIGCONT);
    const QDeadlineTimer deadline(grace);
    while (!gone() && !deadline.hasExpired())
        QThread::msleep(20);
    if (!gone()) ::kill(pid_t(pid), SIGKILL);
    const QDeadlineTimer killed(std::chrono::milliseconds(2000));
    while (!gone() && !killed.hasExpired())
        QThread::msleep(20);
    return gone();
#endif
}

bool SingleInstance::handOver(const QStringList &arguments, const QDeadlineTimer &deadline) {
    const auto left = [&deadline] { return int(std::max<qint64>(1, deadline.remainingTime())); };
    QLocalSocket socket;
    socket.connectToServer(m_socketName);
    if (!socket.waitForConnected(std::min(kConnectMs, left()))) return false;
    QByteArray message = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(left())) return false;
    while (!socket.canReadLine())
        if (deadline.hasExpired() || !socket.waitForReadyRead(left())) return false;
    return socket.readLine().trimmed() == "ok";
}

void SingleInstance::receive() {
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                // One short line is all a start sends; anything longer is not one of ours.
                if (socket->bytesAvailable() > kMaxMessage) socket->abort();
                return;
            }
            const QJsonDocument doc = QJsonDocument::fromJson(socket->readLine(kMaxMessage));
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            QStringList arguments;
            for (const QJsonValue &v : doc.array())
                arguments << v.toString();
            emit activated(arguments);
        });
    }
}

} // namespace orvi
