#pragma once

#include "json.h"
#include "stores.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace orvi {

// The one client of the Orvi service. Every request goes through get/post/put/patch/deleteRequest,
// which share the headers, the time limit, the decoding, the 401 handling and ApiException.
class Api : public QObject {
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    static constexpr std::chrono::milliseconds kDefaultTimeout{20000};
    static inline const QString kTokenKey = QStringLiteral("do_dizer");

    Api(QString baseUrl, SecureStore *secureStore, PreferencesStore *preferences, QObject *parent = nullptr);
    ~Api() override;

    // The process-wide client, made in main (tests install their own).
    static Api *instance();
    static void setInstance(Api *api);

    const QString &baseUrl() const { return m_baseUrl; }
    bool hasToken() const { return m_token.has_value(); }
    std::chrono::milliseconds requestTimeout() const { return m_timeout; }
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }
    // True when the last sign-in's token could not be written to the secure store and is
    // kept for this run only.
    bool tokenIsSessionOnly() const { return m_sessionOnly; }

    QCoro::Task<bool> isLoggedIn();
    QCoro::Task<> logout();
    QCoro::Task<> loadToken();
    QCoro::Task<> saveToken(Json value);
    Headers headers() const;

    QCoro::Task<Json> get(QString path);
    QCoro::Task<Json> post(QString path, Json body);
    QCoro::Task<Json> put(QString path, Json body);
    QCoro::Task<Json> patch(QString path, Json body);
    QCoro::Task<> deleteRequest(QString path);

    // Turns an answer into JSON or throws ApiException; a 401 also ends the session.
    Json decode(int status, const QByteArray &contentType, const QByteArray &body);

signals:
    // A 401 answer dropped the session.
    void sessionExpired();

private:
    struct Answer {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
    };
    QCoro::Task<Answer> send(QByteArray verb, QString path, std::optional<Json> body);
    void startLogout();

    QString m_baseUrl;
    SecureStore *m_secureStore;
    PreferencesStore *m_preferences;
    QNetworkAccessManager *m_network;
    std::optional<QString> m_token;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    bool m_sessionOnly = false;
};

} // namespace orvi
