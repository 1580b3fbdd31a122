#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

namespace orvi::test {

// A scriptable HTTP/1.1 server on 127.0.0.1 with a port the system picks. Answers are
// scripted per "METHOD path" (the path with its query first, then without it); every request
// is recorded for assertions.
class FakeServer : public QObject {
    Q_OBJECT
public:
    struct Reply {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers{{"Content-Type", "application/json"}};
        QByteArray body;
        int delayMs = 0;
        bool neverAnswer = false;
        bool closeConnection = false; // drop the connection without answering
        bool endless = false;         // no length: the body again and again, until the client hangs up
    };
    struct Request {
        QByteArray method;
        QByteArray target;                     // path with query, exactly as sent
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    };

    explicit FakeServer(QObject *parent = nullptr);
    ~FakeServer() override;

    quint16 port() const { return m_server.serverPort(); }
    // "http://127.0.0.1:{port}/v1"
    QString baseUrl() const;

    void on(const QByteArray &method, const QByteArray &path, Reply reply);
    // Shorthand for a JSON answer.
    void onJson(const QByteArray &method, const QByteArray &path, int status, const QByteArray &json);
    void setFallback(Reply reply) { m_fallback = std::move(reply); }

    const QList<Request> &requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived();

private:
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);

    QTcpServer m_server;
    QHash<QByteArray, Reply> m_replies;
    Reply m_fallback{404, {{"Content-Type", "application/json"}}, R"({"error":"not_found"})"};
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
};

// A loopback base address where nothing listens: connections to it are refused.
QString refusedBaseUrl();

} // namespace orvi::test
