/*
 * Serves scripted HTTP/1.1 answers to loopback clients. The constructor listens on a port the
 * system picks and hands each accepted socket's data to onReadyRead. onReadyRead buffers bytes per
 * socket, cuts out each complete request by its Content-Length, records it, signals, and passes it
 * to answer. answer picks a scripted Reply, or m_fallback when none matches, and writes it at once
 * or after its delay. Sockets and their buffers are dropped on disconnect, and the destructor
 * detaches and deletes any socket still open.
 */
#include "fake_server.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace orvi::test {

namespace {
// Gives the reason phrase for the status line; any code not listed gets the generic word "Status".
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}
} // namespace

FakeServer::FakeServer(QObject *parent) : QObject(parent) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // Takes every pending connection, since one newConnection signal can cover several.
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // Drops the socket's partial-request buffer before the socket itself is deleted
                // later.
                m_buffers.remove(socket);
                socket->deleteLater();
            });
        }
    });
    if (!m_server.listen(QHostAddress::LocalHost, 0)) qFatal("FakeServer could not listen on 127.0.0.1");
}

FakeServer::~FakeServer() {
    // Sockets die with the listening server after our members are gone: unhook them first.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>()) {
        socket->disconnect(this);
        delete socket;
    }
}

QString FakeServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/v1").arg(port());
}

void FakeServer::on(const QByteArray &method, const QByteArray &path, Reply reply) {
    m_replies.insert(method + ' ' + path, std::move(reply));
}

void FakeServer::onJson(const QByteArray &method, const QByteArray &path, int status,
                        const QByteArray &json) {
    Reply r;
    r.status = status;
    r.body = json;
    on(method, path, r);
}

void FakeServer::onReadyRead(QTcpSocket *socket) {
    // operator[] creates an empty buffer the first time a socket sends data.
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // Loops because one read can hold several requests; each pass consumes one and returns once
    // the remainder is incomplete.
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                       lines[i].mid(colon + 1).trimmed());
        }
        // A request without Content-Length is treated as having an empty body.
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // With the blank line starting at offset 40 and Content-Length 10, the request is complete
        // only once 54 bytes are buffered (40 + 4 + 10).
        if (buffer.size() < headerEnd + 4 + length) return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        m_requests.append(request);
        emit requestReceived();
        answer(socket, request);
    }
}

void FakeServer::answer(QTcpSocket *socket, const Request &request) {
    const QByteArray target = request.target;
    // The target cut at its first '?', so "/v1/items?page=2" gives "/v1/items".
    const QByteArray path = target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'));
    // Scripts name paths under /v1 without the prefix or with it; accept both.
    auto find = [&](const QByteArray &p) -> const Reply * {
        // For "/v1/items" this tries "/v1/items" and then "/items"; the empty second candidate for
        // other paths is skipped.
        for (const QByteArray &candidate : {p, p.startsWith("/v1/") ? p.mid(3) : QByteArray()}) {
            auto it = m_replies.constFind(request.method + ' ' + candidate);
            if (!candidate.isEmpty() && it != m_replies.cend()) return &it.value();
        }
        return nullptr;
    };
    const Reply *found = find(target);
    if (!found) found = find(path);
    // Taken as a copy, so a delayed send still has its reply if the script changes m_replies
    // meanwhile.
    const Reply reply = found ? *found : m_fallback;
    // The client is left waiting on an open connection.
    if (reply.neverAnswer) return;
    // The socket may be deleted on disconnect before a delayed send runs; the guard then turns
    // send into a no-op.
    QPointer<QTcpSocket> guard(socket);
    auto send = [guard, reply] {
        if (!guard) return;
        if (reply.closeConnection) {
            guard->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
        for (const auto &[name, value] : reply.headers)
            out += name + ": " + value + "\r\n";
        if (reply.endless) {
            guard->write(out + "Connection: close\r\n\r\n");
            // Keeps about a megabyte queued, so the answer flows as fast as the client takes it.
            auto more = [guard, body = reply.body] {
                while (guard && guard->state() == QAbstractSocket::ConnectedState &&
                       guard->bytesToWrite() < (1 << 20))
                    guard->write(body);
            };
            // Each bytesWritten tops the queue back up toward 1 MiB; writing stops once the socket
            // leaves the connected state.
            QObject::connect(guard.data(), &QTcpSocket::bytesWritten, guard.data(), more);
            more();
            return;
        }
        out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n";
        out += reply.body;
        guard->write(out);
    };
    // Using the socket as the timer's context cancels the delayed send if the socket is destroyed
    // first.
    if (reply.delayMs > 0)
        QTimer::singleShot(reply.delayMs, socket, send);
    else
        send();
}

QString refusedBaseUrl() {
    // Binding port 0 lets the system pick a free port; closing the probe leaves nothing listening
    // there.
    QTcpServer probe; // a port that was just free
    if (!probe.listen(QHostAddress::LocalHost, 0)) qFatal("no free loopback port");
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/v1").arg(port);
}

} // namespace orvi::test
