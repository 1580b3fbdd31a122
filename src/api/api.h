#pragma once

#include "json.h"
#include "stores.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace orvi {

class TokenRead;

// The one client of the Orvi service. Every request goes through get/post/put/patch/deleteRequest,
// which share the headers, the time limit, the decoding, the 401 handling and ApiException.
class Api : public QObject {
    Q_OBJECT
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    static constexpr std::chrono::milliseconds kDefaultTimeout{20000};
    // A credential store that does not answer in this time (an unlock prompt left open) is
    // treated as unreadable.
    static constexpr std::chrono::milliseconds kStoreReadLimit{10000};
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
    std::chrono::milliseconds storeReadLimit() const { return m_storeReadLimit; }
    void setStoreReadLimit(std::chrono::milliseconds limit) { m_storeReadLimit = limit; }
    // Writing the token after a sign-in waits this long at most (an unlock prompt again).
    std::chrono::milliseconds storeWriteLimit() const { return m_storeWriteLimit; }
    void setStoreWriteLimit(std::chrono::milliseconds limit) { m_storeWriteLimit = limit; }
    // True when the last sign-in's token could not be written to the secure store and is
    // kept for this run only.
    bool tokenIsSessionOnly() const { return m_sessionOnly; }
    // The service's clock now, in epoch milliseconds: the Date of its latest answer carried
    // forward by a monotonic clock, so that a device clock set wrong or changed meanwhile does
    // not enter. None before an answer with a readable Date.
    std::optional<qint64> serverNowMs() const;
    // An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT") in epoch milliseconds.
    static std::optional<qint64> parseHttpDate(const QByteArray &value);
    // True once per run, the first time a sign-in's token is kept for this run only: the
    // learner hears it once, however often the store stays locked.
    bool takeSessionOnlyNotice() {
        if (!m_sessionOnly || m_sessionOnlyTold) return false;
        m_sessionOnlyTold = true;
        return true;
    }

    QCoro::Task<bool> isLoggedIn();
    QCoro::Task<> logout();
    // The learner's sign-out: tells the service to drop the token (best effort, under the
    // request time limit, not waited for), then logout().
    QCoro::Task<> signOut();
    // Waits for the token until the deadline (a request's own time limit) at most; the store
    // read itself gives up after storeReadLimit().
    QCoro::Task<> loadToken(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    QCoro::Task<> saveToken(Json value);
    Headers headers() const;

    QCoro::Task<Json> get(QString path);
    QCoro::Task<Json> post(QString path, Json body);
    QCoro::Task<Json> put(QString path, Json body);
    QCoro::Task<Json> patch(QString path, Json body);
    QCoro::Task<> deleteRequest(QString path);

    // Server operations. Objects and lists come back as JSON; a wrong shape throws ShapeError.
    // Sign-in operations store the token they receive.
    QCoro::Task<> login(QString email, QString password, QString code);
    QCoro::Task<> registerAccount(QString email, QString password);
    QCoro::Task<> googleLogin(QString idToken, QString code);

    QCoro::Task<Json> getProfile();
    QCoro::Task<> saveProfile(Json profile);
    QCoro::Task<Json> getSettings();
    QCoro::Task<Json> patchSettings(Json changes);
    QCoro::Task<Json> devicesMine();
    QCoro::Task<Json> deviceBind(QString code);
    QCoro::Task<> deviceUnbind(QString deviceId);

    QCoro::Task<Json> ocr(QString imageBase64);
    QCoro::Task<Json> translate(QString text, QString mode);
    QCoro::Task<Json> vocab();
    // The words page by page, newest first: {"items": [...], "total": n or null, "next": the
    // cursor of the following page as text, or null on the last one}. An empty `before` asks for
    // the first page.
    static constexpr int kVocabPageSize = 500;
    QCoro::Task<Json> vocabPage(QString before, int limit = kVocabPageSize);
    QCoro::Task<Json> saveVocab(Json entry);
    QCoro::Task<> deleteVocab(QString id);
    QCoro::Task<Json> dictLookup(QString word);
    QCoro::Task<Json> dictLookupRich(QString word);

    QCoro::Task<Json> stats();
    QCoro::Task<Json> dueCards();
    QCoro::Task<Json> review(QString cardId, QString grade);
    QCoro::Task<Json> exercises(QString level, QString skill);
    QCoro::Task<Json> examList(QString type);
    QCoro::Task<Json> examStart(QString paperId);
    QCoro::Task<Json> examSubmit(QString attemptId, Json answers);
    QCoro::Task<Json> pronounce(QString target, QString transcript);
    QCoro::Task<Json> grammar(QString text);
    QCoro::Task<Json> tutor(Json history, bool voice);

    QCoro::Task<Json> classesMine();
    QCoro::Task<Json> classJoin(QString code);
    QCoro::Task<Json> classDetail(QString classId);
    QCoro::Task<Json> classTests(QString classId);
    QCoro::Task<Json> classMaterials(QString classId);
    QCoro::Task<Json> classTestGet(QString testId);
    QCoro::Task<Json> classTestSubmit(QString testId, Json answers);
    QCoro::Task<Json> courseCatalog();
    QCoro::Task<Json> courseEnroll(QString courseId);
    QCoro::Task<Json> courseDetail(QString courseId);
    QCoro::Task<Json> courseCertificate(QString courseId);
    QCoro::Task<Json> courseLesson(QString lessonId);
    QCoro::Task<Json> courseComments(QString lessonId);
    QCoro::Task<> coursePostComment(QString lessonId, QString text);

    // Turns an answer into JSON or throws ApiException; a 401 also ends the session.
    Json decode(int status, const QByteArray &contentType, const QByteArray &body);

signals:
    // A 401 answer dropped the session.
    void sessionExpired();
    // The learner's words changed on the service: a word was saved (its id; also when it was
    // there already), or a class or a vocabulary lesson added words (an empty id). Every screen
    // that lists words listens to this one signal.
    void wordsSaved(const QString &id);

private:
    struct Answer {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
        quint64 generation = 0; // the session the request was sent in
        bool tooLarge = false;  // stopped while arriving: past kMaxAnswerBytes
    };
    QCoro::Task<Answer> send(QByteArray verb, QString path, std::optional<Json> body);
    Json decodeAnswer(const Answer &answer);
    void startLogout();
    void releaseMemorySoon();
    TokenRead *startTokenRead();
    QCoro::Task<> readStore(QPointer<TokenRead> read);
    QCoro::Task<> migrateToken(QString token);
    void noteServerDate(const QByteArray &value);
    QCoro::Task<> writeStore(QPointer<TokenRead> write, QString token);

    QString m_baseUrl;
    SecureStore *m_secureStore;
    PreferencesStore *m_preferences;
    QNetworkAccessManager *m_network;
    std::optional<QString> m_token;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    std::chrono::milliseconds m_storeReadLimit = kStoreReadLimit;
    std::chrono::milliseconds m_storeWriteLimit = kStoreReadLimit;
    QPointer<TokenRead> m_read; // the store read that callers wait on, until it settles
    bool m_storeBusy = false;   // a store read has not answered yet, even past its limit
    bool m_sessionOnly = false;
    bool m_writeBusy = false; // a token write has not answered yet, even past its limit
    bool m_sessionOnlyTold = false;
    QTimer *m_releaseTimer = nullptr;
    quint64 m_generation = 0; // bumped by every sign-in and sign-out
    std::optional<qint64> m_serverDateMs;
    QElapsedTimer m_sinceServerDate;
};

} // namespace orvi
