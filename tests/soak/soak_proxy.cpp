// A hostile service for the soak run: sits in front of the development service and answers each
// request, by a seeded random choice, with the real answer or with one of the ways a service goes
// wrong. Sign-in passes through, so the run stays signed in until a 401 ends the session.
//
//   orvi-soak-proxy --upstream http://127.0.0.1:PORT [--seed N] [--log FILE] [--port P]
//
// Prints "soak-proxy seed N" and "soak-proxy listening http://127.0.0.1:P/v1". The log holds one
// line per answer: "<ms since epoch>\t<kind>\t<method>\t<path>\t<status>\t<outcome>\t<bytes>", where
// outcome is "ok" (the real answer), "fail" (no client may read it as success) or "odd" (readable,
// but wrong in shape or form: the client may or may not make sense of it), and bytes is the size
// of the body sent.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QStringConverter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>

namespace {

using Json = nlohmann::ordered_json;
using Rng = std::mt19937_64;

enum class Kind {
    Forward,
    WrongShape,
    Html200,
    Html500,
    Charset,
    Empty,
    Unauthorized,
    TooMany,
    Reset,
    Hang,
    Trickle,
    Redirect
};

struct KindInfo {
    Kind kind;
    const char *name;
    int weight;
};

// Weights out of 100. 401 ends the session: rare enough that the run spends its time signed in.
constexpr KindInfo kKinds[] = {
    {Kind::Forward, "forward", 36}, {Kind::WrongShape, "wrong-shape", 20},
    {Kind::Html200, "html-200", 4}, {Kind::Html500, "html-500", 4},
    {Kind::Charset, "charset", 5},  {Kind::Empty, "empty", 5},
    {Kind::Unauthorized, "401", 1}, {Kind::TooMany, "429", 5},
    {Kind::Reset, "reset", 5},      {Kind::Hang, "hang", 3},
    {Kind::Trickle, "trickle", 8},  {Kind::Redirect, "3xx", 4},
};

const KindInfo &pick(Rng &rng) {
    int total = 0;
    for (const auto &k : kKinds)
        total += k.weight;
    int roll = int(std::uniform_int_distribution<int>(0, total - 1)(rng));
    for (const auto &k : kKinds) {
        if (roll < k.weight) return k;
        roll -= k.weight;
    }
    return kKinds[0];
}

int uniform(Rng &rng, int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(rng);
}

// A value of another type than the one it replaces.
Json otherType(const Json &v, Rng &rng) {
    const Json choices[] = {Json(nullptr), Json(true),    Json(-1),      Json(3.5),
                            Json("x"),     Json::array(), Json::object()};
    for (;;) {
        const Json &c = choices[uniform(rng, 0, 6)];
        if (c.type() != v.type()) return c;
    }
}

// Every value of the tree, parents before children, so a mutation can pick one.
void collect(Json &v, std::vector<Json *> &out) {
    out.push_back(&v);
    if (v.is_object() || v.is_array())
        for (auto &child : v)
            collect(child, out);
}

// The real answer bent out of shape: keys dropped, types swapped, huge lists, deep nesting, long
// strings; keys stay the service's own, so the client's readers meet plausible records.
Json bend(Json answer, Rng &rng) {
    const int rounds = uniform(rng, 1, 3);
    for (int r = 0; r < rounds; ++r) {
        std::vector<Json *> values;
        collect(answer, values);
        Json *target = values[uniform(rng, 0, int(values.size()) - 1)];
        switch (uniform(rng, 0, 4)) {
        case 0: { // missing keys
            std::vector<Json *> objects;
            for (Json *v : values)
                if (v->is_object() && !v->empty()) objects.push_back(v);
            if (objects.empty()) break;
            Json *obj = objects[uniform(rng, 0, int(objects.size()) - 1)];
            std::vector<std::string> keys;
            for (auto it = obj->begin(); it != obj->end(); ++it)
                keys.push_back(it.key());
            for (const auto &k : keys)
                if (uniform(rng, 0, 1) == 0) obj->erase(k);
            break;
        }
        case 1: // wrong type
            if (target != &answer)
                *target = otherType(*target, rng);
            else
                answer = otherType(answer, rng);
            break;
        case 2: { // a huge list of its own kind of element
            std::vector<Json *> arrays;
            for (Json *v : values)
                if (v->is_array()) arrays.push_back(v);
            Json *arr = arrays.empty() ? target : arrays[uniform(rng, 0, int(arrays.size()) - 1)];
            const Json element = arr->is_array() && !arr->empty() ? (*arr)[0] : Json(*arr);
            Json big = Json::array();
            const int n = uniform(rng, 1000, 10000);
            for (int i = 0; i < n; ++i)
                big.push_back(i % 3 == 2 ? otherType(element, rng) : element);
            *arr = std::move(big);
            break;
        }
        case 3: { // deep nesting
            Json deep = *target;
            const int depth = uniform(rng, 100, 3000);
            for (int i = 0; i < depth; ++i)
                deep = (i % 2) ? Json::array({std::move(deep)}) : Json{{"value", std::move(deep)}};
            *target = std::move(deep);
            break;
        }
        default: { // a long string, from a string of the answer where there is one
            std::vector<Json *> strings;
            for (Json *v : values)
                if (v->is_string()) strings.push_back(v);
            Json *s = strings.empty() ? target : strings[uniform(rng, 0, int(strings.size()) - 1)];
            std::string seed = s->is_string() ? s->get<std::string>() : std::string("chữ");
            if (seed.empty()) seed = "ư";
            std::string big;
            const size_t n = size_t(uniform(rng, 10'000, 1'000'000));
            while (big.size() < n)
                big += seed + " ";
            *s = big.substr(0, n - n % 4); // may cut a character: a raw cut is itself a fault to meet
            break;
        }
        }
    }
    return answer;
}

struct Upstream {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

struct Request {
    QByteArray method;
    QByteArray target; // path with query
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 401:
        return "Unauthorized";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

QByteArray response(int status, const QByteArray &contentType, const QByteArray &body,
                    const QList<QPair<QByteArray, QByteArray>> &extra = {}) {
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + " " + reason(status) + "\r\n";
    if (!contentType.isEmpty()) out += "Content-Type: " + contentType + "\r\n";
    for (const auto &[k, v] : extra)
        out += k + ": " + v + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    return out + body;
}

class Proxy : public QObject {
public:
    Proxy(QUrl upstream, quint64 seed, QString logPath)
        : m_upstream(std::move(upstream)), m_seed(seed), m_log(logPath) {
        if (!logPath.isEmpty() && !m_log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            std::fprintf(stderr, "soak-proxy: cannot write %s\n", qPrintable(logPath));
            std::exit(2);
        }
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                accept(s);
        });
    }
    bool listen(quint16 port) { return m_server.listen(QHostAddress::LocalHost, port); }
    quint16 port() const { return m_server.serverPort(); }

private:
    void accept(QTcpSocket *socket) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            Request req;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            req.method = first.value(0);
            req.target = first.value(1);
            qsizetype length = 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon < 0) continue;
                const QByteArray key = lines[i].left(colon).trimmed();
                const QByteArray value = lines[i].mid(colon + 1).trimmed();
                if (key.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
                req.headers.append({key, value});
            }
            if (buffer->size() < end + 4 + length) return;
            req.body = buffer->mid(end + 4, length);
            buffer->clear();
            socket->disconnect(this); // one request per connection: every answer closes it
            handle(QPointer(socket), std::move(req));
        });
    }

    Rng rngFor(const QByteArray &method, const QByteArray &path) {
        // Per path and per visit, so a replay with the same seed picks the same answers for the
        // same sequence of requests to each path, whatever order other screens ask in.
        const QByteArray key = method + ' ' + path;
        const int visit = m_visits[key]++;
        const size_t h = std::hash<std::string>{}(key.toStdString());
        std::seed_seq seq{uint32_t(m_seed), uint32_t(m_seed >> 32), uint32_t(h), uint32_t(h >> 32),
                          uint32_t(visit)};
        return Rng(seq);
    }

    void handle(QPointer<QTcpSocket> socket, Request req) {
        const QByteArray path = req.target.split('?').value(0);
        Rng rng = rngFor(req.method, path);
        // Sign-in and sign-out reach the service as they are: the run must get, and stay, signed in.
        const bool passThrough = path.startsWith("/v1/auth/");
        const KindInfo &kind = passThrough ? kKinds[0] : pick(rng);
        QNetworkRequest up(m_upstream.resolved(QUrl(QString::fromLatin1(req.target.mid(1)))));
        for (const auto &[k, v] : req.headers) {
            const QByteArray lower = k.toLower();
            if (lower == "host" || lower == "content-length" || lower == "connection" ||
                lower == "accept-encoding")
                continue;
            up.setRawHeader(k, v);
        }
        up.setTransferTimeout(60'000);
        QNetworkReply *reply = m_nam.sendCustomRequest(up, req.method, req.body);
        connect(reply, &QNetworkReply::finished, this, [this, socket, reply, kind, req, path, rng]() mutable {
            reply->deleteLater();
            Upstream u;
            u.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            u.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
            u.body = reply->readAll();
            if (u.status == 0) u.status = 502;
            answer(socket, kind, req.method, path, u, rng);
        });
    }

    void record(const KindInfo &kind, const QByteArray &method, const QByteArray &path, int status,
                const char *outcome, qsizetype bytes = 0) {
        if (!m_log.isOpen()) return;
        if (status >= 400 || status == 0) outcome = "fail"; // whatever the body, the service said no
        const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        m_log.write(QByteArray::number(now) + '\t' + kind.name + '\t' + method + '\t' + path + '\t' +
                    QByteArray::number(status) + '\t' + outcome + '\t' + QByteArray::number(bytes) + '\n');
        m_log.flush();
    }

    static void send(const QPointer<QTcpSocket> &socket, const QByteArray &bytes) {
        if (!socket) return;
        socket->write(bytes);
        socket->disconnectFromHost();
    }

    void answer(QPointer<QTcpSocket> socket, const KindInfo &kind, const QByteArray &method,
                const QByteArray &path, const Upstream &u, Rng &rng) {
        if (!socket) return;
        const bool isJson = u.contentType.contains("json");
        const QByteArray html =
            "<!DOCTYPE html><html><head><title>Bảo trì</title></head><body><h1>Dịch vụ đang bảo "
            "trì</h1><p>Vui lòng thử lại sau.</p></body></html>";
        switch (kind.kind) {
        case Kind::Forward:
            record(kind, method, path, u.status, u.status < 400 ? "ok" : "fail", u.body.size());
            send(socket, response(u.status, u.contentType, u.body));
            return;
        case Kind::WrongShape: {
            QByteArray body;
            if (isJson) {
                Json parsed = Json::parse(u.body.toStdString(), nullptr, false);
                if (parsed.is_discarded()) parsed = Json::object();
                body = QByteArray::fromStdString(
                    bend(std::move(parsed), rng).dump(-1, ' ', false, Json::error_handler_t::replace));
            } else {
                body = u.body.left(uniform(rng, 0, int(u.body.size()))); // a cut-off file
            }
            record(kind, method, path, u.status, "odd", body.size());
            send(socket, response(u.status, u.contentType, body));
            return;
        }
        case Kind::Html200:
        case Kind::Html500: {
            const int status = kind.kind == Kind::Html200 ? 200 : 500;
            record(kind, method, path, status, "fail", html.size());
            send(socket, response(status, "text/html; charset=utf-8", html));
            return;
        }
        case Kind::Charset: {
            // Either the real text in another encoding, said so, or UTF-8 bytes labelled as another.
            const QString text = QString::fromUtf8(u.body);
            QByteArray body, type;
            switch (uniform(rng, 0, 3)) {
            case 0:
                body = QStringEncoder(QStringConverter::Utf16LE)(text);
                type = "application/json; charset=utf-16le";
                break;
            case 1:
                body = QStringEncoder(QStringConverter::Latin1)(text);
                type = "application/json; charset=iso-8859-1";
                break;
            case 2:
                body = u.body;
                type = "application/json; charset=windows-1258";
                break;
            default:
                body = u.body;
                type = "application/json; charset=x-no-such-charset";
                break;
            }
            record(kind, method, path, u.status, "odd", body.size());
            send(socket, response(u.status, type, body));
            return;
        }
        case Kind::Empty:
            record(kind, method, path, u.status, "odd");
            send(socket, response(u.status, u.contentType, {}));
            return;
        case Kind::Redirect: {
            // A portal or a proxy sending the client elsewhere: nothing was saved, whether the
            // body is empty or carries the real answer's bytes.
            static const int statuses[] = {301, 302, 303, 307, 308};
            const int status = statuses[uniform(rng, 0, 4)];
            const bool withBody = uniform(rng, 0, 1) == 1;
            const QByteArray body = withBody ? u.body : QByteArray();
            record(kind, method, path, status, "fail", body.size());
            send(socket, response(status, withBody ? u.contentType : QByteArray(), body,
                                  {{"Location", "http://127.0.0.1:9/login?next=" + path}}));
            return;
        }
        case Kind::Unauthorized:
            record(kind, method, path, 401, "fail");
            send(socket, response(401, "application/json", R"({"error":"unauthorized"})"));
            return;
        case Kind::TooMany:
            record(kind, method, path, 429, "fail");
            send(socket,
                 response(429, "application/json", R"({"error":"rate_limited"})", {{"Retry-After", "2"}}));
            return;
        case Kind::Reset: {
            record(kind, method, path, 0, "fail");
            // Linger with no time: close() sends a reset instead of an orderly end.
            const struct linger hard = {1, 0};
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            socket->abort();
            return;
        }
        case Kind::Hang: {
            record(kind, method, path, 0, "fail");
            QTimer::singleShot(25'000, socket, [socket] {
                if (socket) socket->abort();
            });
            return;
        }
        case Kind::Trickle: {
            // The real answer, a few bytes at a time; past the client's 20-second limit at times.
            auto bytes = std::make_shared<QByteArray>(response(u.status, u.contentType, u.body));
            const int pieces = uniform(rng, 10, 60);
            const int interval = uniform(rng, 50, 500);
            const qsizetype step = std::max<qsizetype>(1, bytes->size() / pieces);
            record(kind, method, path, u.status, pieces * interval < 20'000 ? "ok" : "fail", u.body.size());
            auto timer = new QTimer(socket);
            timer->setInterval(interval);
            connect(timer, &QTimer::timeout, socket, [socket, bytes, step, timer] {
                if (!socket) return;
                socket->write(bytes->left(step));
                bytes->remove(0, step);
                if (bytes->isEmpty()) {
                    timer->stop();
                    socket->disconnectFromHost();
                }
            });
            timer->start();
            return;
        }
        }
    }

    QTcpServer m_server;
    QNetworkAccessManager m_nam;
    QUrl m_upstream;
    quint64 m_seed;
    QFile m_log;
    QHash<QByteArray, int> m_visits;
};

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"upstream", "The service's base address, e.g. http://127.0.0.1:8080.", "url"});
    parser.addOption({"seed", "The seed of the random choices (a fresh one when not given).", "n"});
    parser.addOption({"log", "Where to log each answer.", "file"});
    parser.addOption({"port", "The port to listen on (0: any free one).", "port", "0"});
    parser.process(app);
    QUrl upstream(parser.value("upstream"));
    if (!upstream.isValid() || upstream.scheme() != u"http") {
        std::fprintf(stderr, "soak-proxy: --upstream http://HOST:PORT is required\n");
        return 2;
    }
    upstream.setPath("/");
    quint64 seed = parser.isSet("seed") ? parser.value("seed").toULongLong() : std::random_device{}();
    Proxy proxy(upstream, seed, parser.value("log"));
    if (!proxy.listen(quint16(parser.value("port").toUInt()))) {
        std::fprintf(stderr, "soak-proxy: cannot listen\n");
        return 2;
    }
    std::printf("soak-proxy seed %llu\nsoak-proxy listening http://127.0.0.1:%u/v1\n",
                (unsigned long long)seed, unsigned(proxy.port()));
    std::fflush(stdout);
    return app.exec();
}
