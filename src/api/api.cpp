#include "api.h"

#include "answer_bounds.h"
#include "api_exception.h"
#include "reply_awaiter.h"
#include "token_read.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimeZone>
#include <QTimer>
#include <QUrl>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace orvi {

namespace {

Api *g_instance = nullptr;

enum class Charset { Utf8, Latin1, Ascii };

// The charset an answer's Content-Type declares, by the client's rules.
Charset charsetOf(const QByteArray &contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray param = parts[i].trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq < 0 || param.left(eq).trimmed().toLower() != "charset") continue;
        QByteArray value = param.mid(eq + 1).trimmed().toLower();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        static const QByteArrayList utf8{"utf-8", "utf8"};
        static const QByteArrayList latin1{"iso-8859-1", "iso8859-1",  "iso_8859-1", "latin1",
                                           "latin-1",    "l1",         "cp819",      "ibm819",
                                           "iso-ir-100", "csisolatin1"};
        static const QByteArrayList ascii{"us-ascii", "ascii", "ansi_x3.4-1968", "iso646-us",
                                          "csascii",  "us",    "iso-ir-6",       "cp367"};
        if (utf8.contains(value)) return Charset::Utf8;
        if (latin1.contains(value)) return Charset::Latin1;
        if (ascii.contains(value)) return Charset::Ascii;
        return Charset::Latin1;
    }
    return mediaType == "application/json" ? Charset::Utf8 : Charset::Latin1;
}

// The body as UTF-8 text, or nullopt when its bytes are malformed for the charset.
std::optional<std::string> utf8Text(const QByteArray &body, Charset charset) {
    switch (charset) {
    case Charset::Utf8: {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder(body);
        if (decoder.hasError()) return std::nullopt;
        return body.startsWith("\xEF\xBB\xBF") ? body.mid(3).toStdString() : body.toStdString();
    }
    case Charset::Ascii:
        for (char c : body)
            if (static_cast<unsigned char>(c) > 0x7F) return std::nullopt;
        return body.toStdString();
    case Charset::Latin1:
        return QString::fromLatin1(body).toStdString();
    }
    return std::nullopt;
}

// Whether every text (keys too) and list of the value stays within the client's bounds. The
// value is at most kMaxJsonNesting deep, so the walk cannot run out of stack.
bool sizesWithin(const Json &value) {
    switch (value.type()) {
    case Json::value_t::string:
        return value.get_ref<const std::string &>().size() <= kMaxAnswerText;
    case Json::value_t::array:
        if (value.size() > kMaxAnswerList) return false;
        for (const Json &item : value)
            if (!sizesWithin(item)) return false;
        return true;
    case Json::value_t::object:
        for (auto it = value.begin(); it != value.end(); ++it)
            if (it.key().size() > kMaxAnswerText || !sizesWithin(it.value())) return false;
        return true;
    default:
        return true;
    }
}

// Ends the session in the background; a failure to clear the stores is not the caller's concern.
QCoro::Task<> logoutDetached(QPointer<Api> api) {
    try {
        if (api) co_await api->logout();
    } catch (...) {
    }
}

// Tells the service a sign-out happened; the session ends here whatever it answers.
QCoro::Task<> revokeDetached(QPointer<Api> api) {
    try {
        if (api) co_await api->post(QStringLiteral("/auth/logout"), Json::object());
    } catch (...) {
    }
}

const char *const kTooLarge = "orviTooLarge";

// An answer this large leaves memory behind once read: its buffers and its tree are freed, but
// the allocator keeps the pages.
constexpr qsizetype kReleaseAfterBytes = 1024 * 1024;

// Stops an answer that would pass the client's bound as it arrives, by its declared length or
// by what came: the whole body would otherwise be held in memory first, however large.
void capAnswer(QNetworkReply *reply) {
    const auto stop = [reply] {
        if (reply->property(kTooLarge).toBool()) return;
        reply->setProperty(kTooLarge, true);
        reply->abort();
    };
    // The network thread reads no further ahead than this, so an answer cannot pile up in memory
    // faster than the checks below see it. It stops short of the buffer's end by up to a read
    // (hundreds of kilobytes), so the buffer has room to pass the bound by a good margin.
    reply->setReadBufferSize(2 * qint64(kMaxAnswerBytes));
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, stop] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > qint64(kMaxAnswerBytes)) stop();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [stop](qint64 received, qint64) {
        if (received > qint64(kMaxAnswerBytes)) stop();
    });
}

bool isRedirect(int status) {
    return status >= 300 && status < 400;
}

std::chrono::milliseconds remaining(const QDeadlineTimer &deadline) {
    if (deadline.isForever()) return std::chrono::milliseconds::max();
    return std::chrono::milliseconds(deadline.remainingTime());
}

} // namespace

bool nestingWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return true;
}

Api::Api(QString baseUrl, SecureStore *secureStore, PreferencesStore *preferences, QObject *parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_secureStore(secureStore), m_preferences(preferences),
      m_network(new QNetworkAccessManager(this)) {
    // Caching would keep answers with learner data on disk.
    m_network->setCache(nullptr);
}

Api::~Api() {
    if (g_instance == this) g_instance = nullptr;
}

Api *Api::instance() {
    return g_instance;
}
void Api::setInstance(Api *api) {
    g_instance = api;
}

QCoro::Task<bool> Api::isLoggedIn() {
    QPointer self(this);
    co_await loadToken();
    if (!self) throw TransportError("the client was closed");
    co_return m_token.has_value();
}

QCoro::Task<> Api::logout() {
    QPointer self(this);
    m_token.reset();
    m_sessionOnly = false;
    ++m_generation;
    std::exception_ptr storeFailure;
    try {
        co_await m_secureStore->remove(kTokenKey);
    } catch (...) {
        storeFailure = std::current_exception();
    }
    if (!self) co_return;
    // The plain copy goes even when the secure store failed.
    m_preferences->remove(kTokenKey);
    if (storeFailure) std::rethrow_exception(storeFailure);
}

QCoro::Task<> Api::signOut() {
    // The request takes the token with it as it starts, before logout() forgets it; its
    // answer (or its failure) concerns nobody.
    if (m_token) revokeDetached(QPointer(this));
    co_await logout();
}

QCoro::Task<> Api::loadToken(QDeadlineTimer deadline) {
    if (m_token) co_return;
    // A store that never answered its last read is still asking the learner to unlock it;
    // asking again would raise a second prompt.
    if (!m_read && m_storeBusy) throw SecureStoreError("the credential store has not answered");
    QPointer self(this);
    // A sign-out or sign-in while the store answers makes what it read stale.
    const quint64 generation = m_generation;
    QPointer<TokenRead> read = m_read ? m_read.data() : startTokenRead();
    const bool settled = co_await SignalWithin(read.data(), &TokenRead::settled, read && read->isSettled(),
                                               remaining(deadline));
    if (!self) co_return;
    if (!settled) {
        if (!read) co_return; // the client went away with its read
        throw ApiException(0, QStringLiteral("timeout"));
    }
    if (m_token || generation != m_generation) co_return;
    if (read->error()) std::rethrow_exception(read->error());
    const std::optional<QString> &stored = read->value();
    if (stored && !stored->isEmpty()) {
        m_token = *stored;
        co_return;
    }
    const QString legacy = m_preferences->value(kTokenKey);
    if (legacy.isEmpty()) co_return;
    // Signed in from the plain copy at once; moving it into the store need not hold anyone up.
    m_token = legacy;
    migrateToken(legacy);
}

TokenRead *Api::startTokenRead() {
    auto *read = new TokenRead(this);
    m_read = read;
    m_storeBusy = true;
    // The store's jobs cannot be cancelled: a later answer finds the read settled and is dropped.
    QTimer::singleShot(m_storeReadLimit, read, [read] {
        read->settle(std::nullopt, std::make_exception_ptr(
                                       SecureStoreError("the credential store did not answer in time")));
    });
    readStore(read);
    return read;
}

QCoro::Task<> Api::readStore(QPointer<TokenRead> read) {
    QPointer self(this);
    std::optional<QString> value;
    std::exception_ptr error;
    try {
        value = co_await m_secureStore->read(kTokenKey);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    m_storeBusy = false;
    if (m_read == read) m_read = nullptr;
    if (read) read->settle(std::move(value), std::move(error));
}

QCoro::Task<> Api::migrateToken(QString token) {
    QPointer self(this);
    try {
        co_await m_secureStore->write(kTokenKey, token);
    } catch (...) {
        co_return; // the plain copy stays, and the next start tries again
    }
    if (!self) co_return;
    if (!m_token) {
        // Signed out while the copy was written: it must not outlive the session.
        try {
            co_await m_secureStore->remove(kTokenKey);
        } catch (...) {
        }
        co_return;
    }
    // Only once the secure copy exists, so a failed write never loses the token.
    if (*m_token == token) m_preferences->remove(kTokenKey);
}

QCoro::Task<> Api::saveToken(Json value) {
    if (!value.is_string() || value.get_ref<const std::string &>().empty())
        throw ApiException(500, QStringLiteral("no_token"));
    const QString token = QString::fromStdString(value.get<std::string>());
    ++m_generation;
    const quint64 generation = m_generation;
    m_token = token;
    m_sessionOnly = false;
    // A write still waiting on an unlock prompt would raise a second one.
    if (m_writeBusy) {
        m_sessionOnly = true;
        co_return;
    }
    QPointer self(this);
    auto *write = new TokenRead(this);
    QPointer<TokenRead> pending = write;
    m_writeBusy = true;
    // The store's job cannot be cancelled: past the limit its late answer is checked against
    // the session there is then (writeStore).
    QTimer::singleShot(m_storeWriteLimit, write, [write] {
        write->settle(std::nullopt, std::make_exception_ptr(
                                        SecureStoreError("the credential store did not answer in time")));
    });
    writeStore(pending, token);
    // A store that answers at once has settled it already.
    const bool settled = co_await SignalWithin(write, &TokenRead::settled, write->isSettled(),
                                               std::chrono::milliseconds::max());
    if (!self || generation != m_generation) co_return;
    // Signed in all the same; the next start asks for the password again.
    if (!settled || !pending || pending->error()) m_sessionOnly = true;
}

QCoro::Task<> Api::writeStore(QPointer<TokenRead> write, QString token) {
    QPointer self(this);
    std::exception_ptr error;
    try {
        co_await m_secureStore->write(kTokenKey, token);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    m_writeBusy = false;
    const bool late = !write || write->isSettled();
    if (write) write->settle(std::nullopt, error);
    if (!late || error) co_return;
    if (m_token != token) {
        // Signed out, or in again, while the store held the write: this copy must not outlive
        // that session.
        try {
            co_await m_secureStore->remove(kTokenKey);
        } catch (...) {
        }
        co_return;
    }
    // Kept after all: the next start finds it. The learner was told it would not be, which
    // errs on the safe side.
}

Api::Headers Api::headers() const {
    Headers h{{"Content-Type", "application/json"}};
    if (m_token) h.append({"Authorization", "Bearer " + m_token->toUtf8()});
    return h;
}

QCoro::Task<Api::Answer> Api::send(QByteArray verb, QString path, std::optional<Json> body) {
    QPointer self(this);
    // The time limit covers waiting for the token too.
    const QDeadlineTimer deadline(m_timeout);
    try {
        co_await loadToken(deadline);
    } catch (const SecureStoreError &) {
        // An unreadable store leaves the client signed out; the request still goes, without a token.
    }
    if (!self) throw TransportError("the client was closed");
    if (deadline.hasExpired()) throw ApiException(0, QStringLiteral("timeout"));

    QNetworkRequest request(QUrl::fromEncoded((m_baseUrl + path).toUtf8(), QUrl::StrictMode));
    // A redirect is an answer like any other: following it would turn a POST into a GET and
    // could carry the bearer token to whatever host the Location names.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : headers())
        request.setRawHeader(name, value);
    const quint64 generation = m_generation;
    const QByteArray data = body ? QByteArray::fromStdString(body->dump()) : QByteArray();

    QPointer<QNetworkReply> reply;
    if (verb == "GET")
        reply = m_network->get(request);
    else if (verb == "DELETE")
        reply = m_network->deleteResource(request);
    else
        reply = m_network->sendCustomRequest(request, verb, data);
    capAnswer(reply);

    const bool inTime = co_await replyWithin(reply, remaining(deadline));
    if (!inTime) {
        if (reply) {
            // A hung request would keep one of the few connections per host for good.
            reply->abort();
            reply->deleteLater();
        }
        if (!self) throw TransportError("the client was closed");
        throw ApiException(0, QStringLiteral("timeout"));
    }
    reply->deleteLater();
    noteServerDate(reply->rawHeader("Date"));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (reply->property(kTooLarge).toBool())
        co_return Answer{status.isValid() ? status.toInt() : 200,
                         reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                         {},
                         generation,
                         true};
    if (!status.isValid()) throw TransportError(reply->errorString().toStdString());
    co_return Answer{status.toInt(), reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                     reply->readAll(), generation};
}

std::optional<qint64> Api::parseHttpDate(const QByteArray &value) {
    // The one form servers send (RFC 9110's IMF-fixdate); the obsolete forms are not worth a guess.
    const QList<QByteArray> parts = value.trimmed().split(' ');
    if (parts.size() != 6 || parts.at(5) != "GMT" || !parts.at(0).endsWith(',')) return std::nullopt;
    static const QByteArrayList kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    bool dayOk = false, yearOk = false;
    const int day = parts.at(1).toInt(&dayOk);
    const int month = int(kMonths.indexOf(parts.at(2))) + 1;
    const int year = parts.at(3).toInt(&yearOk);
    const QTime time = QTime::fromString(QString::fromLatin1(parts.at(4)), QStringLiteral("HH:mm:ss"));
    const QDate date(year, month, day);
    if (!dayOk || !yearOk || month < 1 || !date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc()).toMSecsSinceEpoch();
}

void Api::noteServerDate(const QByteArray &value) {
    if (value.isEmpty()) return;
    const std::optional<qint64> at = parseHttpDate(value);
    if (!at) return;
    m_serverDateMs = at;
    m_sinceServerDate.start();
}

std::optional<qint64> Api::serverNowMs() const {
    if (!m_serverDateMs) return std::nullopt;
    return *m_serverDateMs + m_sinceServerDate.elapsed();
}

void Api::startLogout() {
    logoutDetached(QPointer(this));
}

Json Api::decode(int status, const QByteArray &contentType, const QByteArray &body) {
    return decodeAnswer(Answer{status, contentType, body, m_generation});
}

// Hands the pages freed after a large answer back to the system, once the screens have read it:
// glibc keeps them otherwise, so that one large answer (or a hostile one, cut off at the bound)
// would hold tens of megabytes for as long as the application runs.
void Api::releaseMemorySoon() {
#if defined(__GLIBC__)
    if (!m_releaseTimer) {
        m_releaseTimer = new QTimer(this);
        m_releaseTimer->setSingleShot(true);
        m_releaseTimer->setInterval(2000);
        connect(m_releaseTimer, &QTimer::timeout, this, [] { malloc_trim(0); });
    }
    m_releaseTimer->start();
#endif
}

Json Api::decodeAnswer(const Answer &answer) {
    const int status = answer.status;
    // We follow no redirect, and what a redirect carries is not the service's answer (a proxy or
    // a login portal speaks): reading it as a success would report a save that never happened.
    if (isRedirect(status)) throw ApiException(status, QStringLiteral("redirect"));
    if (answer.tooLarge || answer.body.size() > kReleaseAfterBytes) releaseMemorySoon();
    if (answer.tooLarge || std::size_t(answer.body.size()) > kMaxAnswerBytes)
        throw ApiException(status, QStringLiteral("bad_response"));
    const std::optional<std::string> text = utf8Text(answer.body, charsetOf(answer.contentType));
    Json result;
    if (!text) throw ApiException(status, QStringLiteral("bad_response"));
    if (text->empty()) {
        result = Json::object();
    } else {
        if (!nestingWithin(*text, kMaxJsonNesting))
            throw ApiException(status, QStringLiteral("bad_response"));
        result = Json::parse(*text, nullptr, false);
        if (result.is_discarded() || !sizesWithin(result))
            throw ApiException(status, QStringLiteral("bad_response"));
    }
    // A 401 refuses the token the request carried; one sent before the latest sign-in or
    // sign-out says nothing about the session there is now.
    if (status == 401 && answer.generation == m_generation) {
        startLogout();
        emit sessionExpired();
    }
    if (status < 400) return result;
    QString code = QStringLiteral("error");
    if (result.is_object()) {
        const auto it = result.find("error");
        if (it != result.end() && !it->is_null())
            code = it->is_string() ? QString::fromStdString(it->get<std::string>())
                                   : QString::fromStdString(it->dump());
        // Callers tell failures apart by their code; an empty one names none.
        if (code.isEmpty()) code = QStringLiteral("error");
    }
    throw ApiException(status, code);
}

QCoro::Task<Json> Api::get(QString path) {
    const Answer a = co_await send("GET", std::move(path), std::nullopt);
    co_return decodeAnswer(a);
}

QCoro::Task<Json> Api::post(QString path, Json body) {
    const Answer a = co_await send("POST", std::move(path), std::move(body));
    co_return decodeAnswer(a);
}

QCoro::Task<Json> Api::put(QString path, Json body) {
    const Answer a = co_await send("PUT", std::move(path), std::move(body));
    co_return decodeAnswer(a);
}

QCoro::Task<Json> Api::patch(QString path, Json body) {
    const Answer a = co_await send("PATCH", std::move(path), std::move(body));
    co_return decodeAnswer(a);
}

QCoro::Task<> Api::deleteRequest(QString path) {
    QPointer self(this);
    const Answer a = co_await send("DELETE", std::move(path), std::nullopt);
    if (a.status == 401 && self && a.generation == m_generation) {
        co_await logoutDetached(self);
        if (self) emit sessionExpired();
    }
    if (isRedirect(a.status)) throw ApiException(a.status, QStringLiteral("redirect"));
    if (a.status >= 400) throw ApiException(a.status, QStringLiteral("error"));
}

} // namespace orvi
