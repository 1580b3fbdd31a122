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

namespace orvi {

namespace {

constexpr int kHandOverTries = 30;
constexpr int kConnectMs = 300;
constexpr int kAnswerMs = 2000;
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
    for (int i = 0; i < kHandOverTries; ++i) {
        if (m_lock->tryLock(0)) {
            // A socket left by a crashed holder would make listen fail.
            QLocalServer::removeServer(m_socketName);
            if (!m_server.listen(m_socketName))
                qWarning("orvi: no single-instance socket: %s", qPrintable(m_server.errorString()));
            return Role::Primary;
        }
        if (handOver(arguments)) return Role::HandedOver;
        // The holder may still be starting, before it listens.
        QThread::msleep(100);
    }
    qWarning("orvi: the running instance does not answer; starting anyway");
    return Role::Primary;
}

bool SingleInstance::handOver(const QStringList &arguments) {
    QLocalSocket socket;
    socket.connectToServer(m_socketName);
    if (!socket.waitForConnected(kConnectMs)) return false;
    QByteArray message = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact);
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(kAnswerMs)) return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(kAnswerMs)) return false;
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
