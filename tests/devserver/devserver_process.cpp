/*
 * Runs the devserver binary as a child process for tests and talks to it in two ways.
 * DevServerProcess starts it on port 0 with a fixed TZ and reads stdout until the "listening on"
 * line gives the base URL and port. It then keeps one keep-alive httplib client for call, callRaw
 * and fetch, so those need a successful waitUntilListening after launch. stop signals the process,
 * collects its stderr and drops the client. RawConnection is a bare loopback TCP socket that sends
 * bytes exactly as given and parses answers itself, buffering unread input so that pipelined
 * answers can be taken one at a time; rawRequest builds request text for it.
 */
#include "devserver_process.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

QString devserverBinary() {
    // The path is fixed at build time through the ORVI_DEVSERVER_BIN macro.
    return QStringLiteral(ORVI_DEVSERVER_BIN);
}

namespace {

QProcessEnvironment serviceEnvironment() {
    // Inherits the test's environment but pins TZ and removes ORVI_DEVSERVER_NOW, so a value set
    // around the tests cannot reach the service; the time is given only by --now.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", DevServerProcess::kZone);
    env.remove("ORVI_DEVSERVER_NOW");
    return env;
}

} // namespace

bool DevServerProcess::start(const QString &now, const QStringList &extra) {
    return launch(now, extra) && waitUntilListening();
}

bool DevServerProcess::launch(const QString &now, const QStringList &extra) {
    // Ends any earlier process first, keeping its stderr, so the object never owns two processes.
    stop();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(serviceEnvironment());
    m_process->setProgram(devserverBinary());
    m_process->setArguments(QStringList{"--port", "0", "--data", m_dataDir, "--now", now} + extra);
    // The modifier runs in the child between fork and exec, so limits set there apply only to the
    // service.
    if (m_childSetup) m_process->setChildProcessModifier(m_childSetup);
    m_process->start();
    return m_process->waitForStarted(30000);
}

bool DevServerProcess::waitUntilListening() {
    if (!m_process) return false;
    QByteArray out;
    static const QRegularExpression line(R"(orvi-devserver listening on (http://127\.0\.0\.1:(\d+)/v1)\n)");
    // Wait on output, not on time: the line comes when the socket is listening.
    for (;;) {
        const auto match = line.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            m_base = match.captured(1).toStdString();
            m_port = match.captured(2).toInt();
            m_client = std::make_unique<httplib::Client>("127.0.0.1", m_port);
            m_client->set_keep_alive(true);
            m_client->set_tcp_nodelay(true);
            m_client->set_read_timeout(60, 0);
            return true;
        }
        // No output for 60 s, or a process that has ended, gives false; stderr is kept for the
        // test's failure message.
        if (!m_process->waitForReadyRead(60000)) {
            m_stderr += QString::fromUtf8(m_process->readAllStandardError());
            return false;
        }
        out += m_process->readAllStandardOutput();
    }
}

// The default 15 is SIGTERM. ::kill allows any signal, not only the one QProcess sends. The result
// is -1 when there is no process or it died from a signal, since exitCode means nothing then.
int DevServerProcess::stop(int signal) {
    if (!m_process) return -1;
    // The client is dropped first, so no open connection is left once the process is gone and the
    // next start makes a new client.
    m_client.reset();
    int code = -1;
    if (m_process->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(m_process->processId()), signal);
        m_process->waitForFinished(60000);
    }
    if (m_process->exitStatus() == QProcess::NormalExit) code = m_process->exitCode();
    m_stderr += QString::fromUtf8(m_process->readAllStandardError());
    m_process.reset();
    return code;
}

Reply DevServerProcess::call(const std::string &method, const std::string &path,
                             const std::optional<Json> &body, const std::string &token) {
    // A missing body is sent as an empty string.
    return callRaw(method, path, body ? body->dump() : std::string(), token);
}

Reply DevServerProcess::callRaw(const std::string &method, const std::string &path, const std::string &body,
                                const std::string &token, const httplib::Headers &extra) {
    // Path is prefixed with /v1, and Authorization is added only for a non-empty token.
    httplib::Headers headers = extra;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    const std::string full = "/v1" + path;
    // Starts as a failed result, so an unknown method skips the request and yields a Reply with
    // status 0.
    httplib::Result r{nullptr, httplib::Error::Unknown};
    if (method == "GET")
        r = m_client->Get(full.c_str(), headers);
    else if (method == "POST")
        r = m_client->Post(full.c_str(), headers, body, "application/json");
    else if (method == "PUT")
        r = m_client->Put(full.c_str(), headers, body, "application/json");
    else if (method == "PATCH")
        r = m_client->Patch(full.c_str(), headers, body, "application/json");
    else if (method == "DELETE")
        r = m_client->Delete(full.c_str(), headers);
    Reply reply;
    if (!r) return reply;
    reply.status = r->status;
    reply.body = r->body;
    reply.headers = r->headers;
    // With exceptions off, a body that is not JSON gives a discarded value instead of throwing.
    reply.json = Json::parse(r->body, nullptr, false);
    return reply;
}

Reply DevServerProcess::fetch(const std::string &url, const httplib::Headers &headers) {
    const std::string prefix = m_base.substr(0, m_base.size() - 3); // without "/v1"
    Reply reply;
    if (url.compare(0, prefix.size(), prefix) != 0) return reply;
    auto r = m_client->Get(url.substr(prefix.size()).c_str(), headers);
    if (!r) return reply;
    reply.status = r->status;
    reply.body = r->body;
    reply.headers = r->headers;
    return reply;
}

QString DevServerProcess::runCommand(const QStringList &args, int *exitCode) const {
    QProcess p;
    p.setProcessEnvironment(serviceEnvironment());
    // A one-shot run of the binary on the same data folder and environment, separate from any
    // running service. The exit code is -1 when it ended by a crash.
    p.start(devserverBinary(), args + QStringList{"--data", m_dataDir});
    p.waitForFinished(60000);
    if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

RawConnection::RawConnection(int port, const char *from) {
    // Connects only to 127.0.0.1. When `from` is given, the socket is first bound to that local
    // address so the service sees another source. Any failure closes the socket and leaves m_fd at
    // -1, so isOpen reports false.
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (from && m_fd >= 0) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, from, &local.sin_addr) != 1 ||
            ::bind(m_fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

RawConnection::~RawConnection() {
    if (m_fd >= 0) ::close(m_fd);
}

bool RawConnection::send(const std::string &bytes) {
    size_t done = 0;
    while (m_fd >= 0 && done < bytes.size()) {
        // send may write only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of SIGPIPE.
        const ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return m_fd >= 0;
}

bool RawConnection::fill(int waitMs) {
    // One poll and one recv. False on timeout, on error and on end of stream; m_eof is sticky, so
    // later calls return at once.
    if (m_fd < 0 || m_eof) return false;
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) <= 0) return false;
    char buf[65536];
    const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
    if (n <= 0) {
        m_eof = true;
        return false;
    }
    m_in.append(buf, static_cast<size_t>(n));
    return true;
}

// Reads until the blank line after the headers and skips "100 Continue" answers. The status comes
// from offset 9 of the status line ("HTTP/1.1 204 ..." gives 204). Each header is split at its
// first colon with leading spaces trimmed. The body is taken by Content-Length, and only this
// answer is removed from m_in, leaving any pipelined answers behind it for the next call.
Reply RawConnection::receive(int waitMs) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(waitMs);
    // One deadline covers every fill and the recursive call. It never goes below 0, so after the
    // deadline fill only polls without waiting.
    const auto left = [&] {
        return static_cast<int>(
            std::max<long long>(0, duration_cast<milliseconds>(deadline - steady_clock::now()).count()));
    };
    Reply reply;
    size_t end;
    while ((end = m_in.find("\r\n\r\n")) == std::string::npos)
        if (!fill(left())) return reply;
    // "100 Continue" is not the answer.
    if (m_in.compare(0, 12, "HTTP/1.1 100") == 0) {
        m_in.erase(0, end + 4);
        return receive(left());
    }
    const std::string head = m_in.substr(0, end);
    size_t line = head.find("\r\n");
    const std::string statusLine = head.substr(0, line);
    // Too short to hold a three-digit status; status 0 is returned and the bytes stay buffered.
    if (statusLine.size() < 12) return reply;
    const int status = std::atoi(statusLine.c_str() + 9);
    // `line` always points at the CRLF before the next header line; the last line runs to the end
    // of head.
    while (line != std::string::npos && line < head.size()) {
        const size_t next = head.find("\r\n", line + 2);
        const std::string h =
            head.substr(line + 2, next == std::string::npos ? std::string::npos : next - line - 2);
        const size_t colon = h.find(':');
        if (colon != std::string::npos) {
            size_t v = colon + 1;
            while (v < h.size() && h[v] == ' ')
                ++v;
            reply.headers.emplace(h.substr(0, colon), h.substr(v));
        }
        line = next;
    }
    // A missing Content-Length reads as 0, giving an empty body.
    const size_t length = static_cast<size_t>(std::atoll(reply.header("Content-Length").c_str()));
    while (m_in.size() < end + 4 + length)
        if (!fill(left())) return Reply{};
    reply.status = status;
    reply.body = m_in.substr(end + 4, length);
    reply.json = Json::parse(reply.body, nullptr, false);
    m_in.erase(0, end + 4 + length);
    return reply;
}

// True once end of stream is seen before the deadline; any data that arrives meanwhile is thrown
// away. When fill fails without end of stream, a zero-wait poll tells a plain timeout (nothing
// readable, so false) from a socket that still has something to report, which loops again.
bool RawConnection::closedByPeer(int waitMs) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(waitMs);
    while (!m_eof) {
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        if (left <= 0) return false;
        if (!fill(static_cast<int>(left))) {
            if (m_eof) break;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 0) == 0) return false;
        }
        m_in.clear(); // anything more is of no interest here
    }
    return true;
}

std::string rawRequest(const std::string &method, const std::string &target,
                       const std::vector<std::string> &headers, const std::string &body) {
    // Adds no header of its own, not even Host or Content-Length, so the caller controls exactly
    // what the service receives.
    std::string out = method + " " + target + " HTTP/1.1\r\n";
    for (const auto &h : headers)
        out += h + "\r\n";
    return out + "\r\n" + body;
}
