#include "gated_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvi::devserver {

using SteadyClock = std::chrono::steady_clock;

struct GatedServer::Conn {
    int fd = -1;
    // Bytes received and not yet handed to the library start at `pos`.
    std::string in;
    size_t pos = 0;
    SteadyClock::time_point since;    // start of the current phase (idle, arriving, closing)
    SteadyClock::time_point deadline; // end of the current phase
    bool arriving = false;            // the current request's first byte is here
    bool draining = false;            // answered for the last time; reading what still comes
    size_t served = 0;
    std::optional<std::string> range;
    // The answer not yet sent: `out` (status line, headers, small bodies) goes first, then
    // `body` (a large body moved here whole). `held` is what `body` counts against the limit.
    std::string out;
    size_t outPos = 0;
    std::string body;
    size_t bodyPos = 0;
    std::atomic<size_t> *heldBudget = nullptr;
    size_t held = 0;
    bool writing = false;         // in the gate until the answer is sent
    bool closeAfterWrite = false; // the answer was the last on this connection

    bool pendingOutput() const { return outPos < out.size() || bodyPos < body.size(); }
    void releaseBody() {
        std::string().swap(body);
        bodyPos = 0;
        if (held && heldBudget) heldBudget->fetch_sub(held);
        // The allocator keeps the pages of a large answer (and of the tree it was made from)
        // for good otherwise: the service would stay at its highest size after one burst.
        if (held >= (8u << 20)) ::malloc_trim(0);
        held = 0;
    }

    ~Conn() {
        releaseBody();
        if (fd >= 0) ::close(fd);
    }
};

namespace {

// Accepting runs on the library's accept thread: handing a socket to the gate is quick.
class InlineQueue : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

// The state of the request a worker is serving, for the connection:: calls made on its thread.
struct RequestState {
    GatedServer::Conn *conn = nullptr;
    size_t consumed = 0; // bytes of this request handed to the library so far
    std::optional<size_t> bodyLimit;
    size_t bodyStart = 0;
    connection::BodyOverflow overflow = connection::BodyOverflow::Fail;
    bool overLimit = false;
    bool timedOut = false;
    bool closeAfter = false;
};

thread_local RequestState *t_request = nullptr;

int remainingMs(SteadyClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60000));
}

bool iequals(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

std::optional<size_t> parseLength(std::string_view v) {
    if (v.empty() || v.size() > 18) return std::nullopt;
    size_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<size_t>(c - '0');
    }
    return n;
}

bool isTokenChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// METHOD SP target SP HTTP/1.x. The library answers anything else with 400 and then reads
// the bytes after it as the next request, which the sender chose.
bool isRequestLine(std::string_view line) {
    const size_t sp1 = line.find(' ');
    if (sp1 == 0 || sp1 == std::string_view::npos) return false;
    for (char c : line.substr(0, sp1))
        if (!isTokenChar(c)) return false;
    const size_t sp2 = line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || sp2 == sp1 + 1) return false;
    for (char c : line.substr(sp1 + 1, sp2 - sp1 - 1))
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
    const std::string_view version = line.substr(sp2 + 1);
    return version == "HTTP/1.1" || version == "HTTP/1.0";
}

// name: value, where the value holds no control character but HTAB. The library stalls on
// some (a vertical tab held a worker until the request's deadline); none has a meaning.
bool isHeaderLine(std::string_view line) {
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return false;
    for (char c : line.substr(0, colon))
        if (!isTokenChar(c)) return false;
    for (char c : line.substr(colon + 1))
        if ((static_cast<unsigned char>(c) < ' ' && c != '\t') || c == 0x7f) return false;
    return true;
}

void addressOf(int fd, bool peer, std::string &ip, int &port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &len)
                        : ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
    if (rc != 0) return;
    char buf[INET6_ADDRSTRLEN] = {};
    if (addr.ss_family == AF_INET) {
        const auto *a = reinterpret_cast<const sockaddr_in *>(&addr);
        ::inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf);
        port = ntohs(a->sin_port);
    } else if (addr.ss_family == AF_INET6) {
        const auto *a = reinterpret_cast<const sockaddr_in6 *>(&addr);
        ::inet_ntop(AF_INET6, &a->sin6_addr, buf, sizeof buf);
        port = ntohs(a->sin6_port);
    }
    ip = buf;
}

// The library's view of a gated connection: it reads what the gate already has first, and
// every read and write is held to the request's deadlines.
class GatedStream : public httplib::Stream {
public:
    GatedStream(GatedServer::Conn &c, RequestState &state, std::chrono::milliseconds writeLimit,
                size_t queueLimit)
        : m_conn(c), m_state(state), m_writeLimit(writeLimit), m_queueLimit(queueLimit) {}

    bool is_readable() const override {
        if (m_conn.pos < m_conn.in.size()) return true;
        pollfd p{m_conn.fd, POLLIN, 0};
        return ::poll(&p, 1, remainingMs(m_conn.deadline)) > 0;
    }

    bool is_writable() const override {
        pollfd p{m_conn.fd, POLLOUT, 0};
        return ::poll(&p, 1, remainingMs(writeDeadline())) > 0;
    }

    ssize_t read(char *ptr, size_t size) override {
        if (m_state.bodyLimit) {
            const size_t used = m_state.consumed - m_state.bodyStart;
            if (used >= *m_state.bodyLimit) {
                if (m_state.overflow == connection::BodyOverflow::EndOfBody) return 0;
                m_state.overLimit = true;
                return -1;
            }
            size = std::min(size, *m_state.bodyLimit - used);
        }
        if (m_conn.pos == m_conn.in.size()) {
            // What was written so far (a "100 Continue") may be what the client waits for.
            if (m_conn.outPos < m_conn.out.size()) {
                const std::string queued = m_conn.out.substr(m_conn.outPos);
                m_conn.out.clear();
                m_conn.outPos = 0;
                if (sendAll(queued.data(), queued.size()) < 0) return -1;
            }
            m_conn.in.clear();
            m_conn.pos = 0;
            const ssize_t got = fill();
            if (got <= 0) return got;
        }
        const size_t n = std::min(size, m_conn.in.size() - m_conn.pos);
        std::memcpy(ptr, m_conn.in.data() + m_conn.pos, n);
        m_conn.pos += n;
        m_state.consumed += n;
        return static_cast<ssize_t>(n);
    }

    // Queued for the gate to send while the answer stays small; a larger one (a route that
    // writes in pieces) goes out from here, the queue first.
    ssize_t write(const char *ptr, size_t size) override {
        if (m_conn.out.size() - m_conn.outPos + size <= m_queueLimit) {
            if (m_conn.outPos == m_conn.out.size()) {
                m_conn.out.clear();
                m_conn.outPos = 0;
            }
            m_conn.out.append(ptr, size);
            return static_cast<ssize_t>(size);
        }
        if (m_conn.outPos < m_conn.out.size()) {
            const std::string queued = m_conn.out.substr(m_conn.outPos);
            m_conn.out.clear();
            m_conn.outPos = 0;
            if (sendAll(queued.data(), queued.size()) < 0) return -1;
        }
        return sendAll(ptr, size);
    }

    ssize_t sendAll(const char *ptr, size_t size) {
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::send(m_conn.fd, ptr + done, size - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{m_conn.fd, POLLOUT, 0};
                if (::poll(&p, 1, remainingMs(writeDeadline())) > 0) continue;
            }
            return -1;
        }
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override {
        addressOf(m_conn.fd, true, ip, port);
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override {
        addressOf(m_conn.fd, false, ip, port);
    }
    socket_t socket() const override { return m_conn.fd; }

private:
    ssize_t fill() {
        char buf[16384];
        for (;;) {
            pollfd p{m_conn.fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, remainingMs(m_conn.deadline));
            if (ready == 0) {
                m_state.timedOut = true;
                return -1;
            }
            if (ready < 0) {
                if (errno == EINTR) continue;
                return -1;
            }
            const ssize_t n = ::recv(m_conn.fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n > 0) m_conn.in.append(buf, static_cast<size_t>(n));
            return n;
        }
    }

    SteadyClock::time_point writeDeadline() const {
        if (!m_writeDeadline) m_writeDeadline = SteadyClock::now() + m_writeLimit;
        return *m_writeDeadline;
    }

    GatedServer::Conn &m_conn;
    RequestState &m_state;
    std::chrono::milliseconds m_writeLimit;
    size_t m_queueLimit;
    mutable std::optional<SteadyClock::time_point> m_writeDeadline;
};

constexpr std::chrono::milliseconds kLingerTime{2000};
constexpr std::chrono::milliseconds kNextRequestWait{2};

} // namespace

namespace connection {

void limitBody(size_t bytes, BodyOverflow mode) {
    if (!t_request) return;
    t_request->bodyLimit = bytes;
    t_request->bodyStart = t_request->consumed;
    t_request->overflow = mode;
}

bool bodyOverLimit() {
    return t_request && t_request->overLimit;
}

bool timedOut() {
    return t_request && t_request->timedOut;
}

void closeAfterAnswer() {
    if (t_request) t_request->closeAfter = true;
}

std::optional<std::string> rangeHeader() {
    if (!t_request) return std::nullopt;
    return t_request->conn->range;
}

} // namespace connection

GatedServer::GatedServer(ConnectionLimits limits) : m_limits(limits) {
    new_task_queue = [] { return new InlineQueue; };
    // Only for the Keep-Alive header the library writes; the gate enforces both.
    set_keep_alive_max_count(m_limits.keepAliveMax);
    set_keep_alive_timeout(
        std::max<time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(m_limits.idleTimeout).count()));
    set_post_routing_handler(
        [this](const httplib::Request &req, httplib::Response &res) { holdBody(req, res); });
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wakeFd < 0) throw std::runtime_error("eventfd failed");
    m_quick = std::make_unique<httplib::ThreadPool>(static_cast<size_t>(std::max(1, m_limits.workers)));
    m_bulk = std::make_unique<httplib::ThreadPool>(static_cast<size_t>(std::max(1, m_limits.bulkWorkers)));
    m_gate = std::thread([this] { gateLoop(); });
}

GatedServer::~GatedServer() {
    finish();
    ::close(m_wakeFd);
}

void GatedServer::finish() {
    std::call_once(m_finished, [this] {
        m_stopping = true;
        wake();
        m_gate.join();
        // Requests already handed over are served (their connections then close).
        m_quick->shutdown();
        m_bulk->shutdown();
    });
}

bool GatedServer::process_and_close_socket(socket_t sock) {
    // Accepted sockets are not close-on-exec; a child process must not keep a learner's
    // connection open.
    ::fcntl(sock, F_SETFD, FD_CLOEXEC);
    const int one = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    auto c = std::make_unique<Conn>();
    c->fd = sock;
    c->since = SteadyClock::now();
    c->deadline = c->since + m_limits.idleTimeout;
    admit(std::move(c));
    return true;
}

// Runs once the answer is complete, before the library writes it: a large body moves to the
// connection whole, and the worker that made it is free as soon as its headers are queued.
void GatedServer::holdBody(const httplib::Request &req, httplib::Response &res) {
    if (!t_request || req.method == "HEAD" || res.body.size() <= m_limits.queuedAnswerBytes) return;
    Conn &c = *t_request->conn;
    const size_t size = res.body.size();
    size_t held = m_held.load();
    do {
        if (held + size > m_limits.heldAnswerBytes) {
            // Slow readers hold the room there is: this answer waits for none of it.
            static const std::string busy = R"({"error":"busy"})";
            res.status = 503;
            res.body = busy;
            res.headers.erase("Content-Length");
            res.headers.erase("Content-Type");
            res.headers.erase("Content-Range");
            res.set_header("Content-Type", "application/json; charset=utf-8");
            res.set_header("Content-Length", std::to_string(busy.size()));
            res.set_header("Retry-After", "2");
            return;
        }
    } while (!m_held.compare_exchange_weak(held, held + size));
    c.heldBudget = &m_held;
    c.held = size;
    c.body = std::move(res.body);
    c.bodyPos = 0;
    res.body.clear();
}

bool GatedServer::flush(Conn &c) {
    const auto sendFrom = [&c](const std::string &data, size_t &pos) {
        while (pos < data.size()) {
            const size_t piece = std::min<size_t>(data.size() - pos, 1 << 20);
            const ssize_t n = ::send(c.fd, data.data() + pos, piece, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                pos += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
            return false;
        }
        return true;
    };
    if (!sendFrom(c.out, c.outPos)) return false;
    c.out.clear();
    c.outPos = 0;
    if (!sendFrom(c.body, c.bodyPos)) return false;
    c.releaseBody();
    return true;
}

// The answer went out whole: the connection waits for its next request, or closes.
void GatedServer::afterWrite(std::unique_ptr<Conn> c) {
    c->writing = false;
    if (c->closeAfterWrite || m_stopping) {
        linger(std::move(c));
        return;
    }
    c->since = SteadyClock::now();
    c->deadline = c->since + m_limits.idleTimeout;
    if (c->pos < c->in.size()) {
        // Sent on before the answer was read: a request already waiting.
        c->arriving = true;
        c->deadline = c->since + m_limits.requestDeadline;
    }
    admit(std::move(c));
}

void GatedServer::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto n = ::write(m_wakeFd, &one, sizeof one);
}

void GatedServer::admit(std::unique_ptr<Conn> c) {
    {
        std::lock_guard lock(m_inboxMutex);
        if (m_stopping) return; // closes it
        m_inbox.push_back(std::move(c));
    }
    wake();
}

GatedServer::Readiness GatedServer::assess(Conn &c) const {
    // Empty lines before a request line are allowed and skipped.
    while (c.in.size() - c.pos >= 2 && c.in.compare(c.pos, 2, "\r\n") == 0)
        c.pos += 2;
    const std::string_view data(c.in.data() + c.pos, c.in.size() - c.pos);
    if (data.empty()) return Readiness::Wait;
    const size_t end = data.find("\r\n\r\n");
    if (end == std::string_view::npos)
        return data.size() > m_limits.maxHeaderBytes ? Readiness::HeadersTooLarge : Readiness::Wait;
    if (end + 4 > m_limits.maxHeaderBytes) return Readiness::HeadersTooLarge;

    std::optional<size_t> length;
    bool lengthInvalid = false, bulk = false;
    std::vector<std::pair<size_t, size_t>> rangeLines; // offsets in `data`, each line with its CRLF
    if (!isRequestLine(data.substr(0, data.find("\r\n")))) return Readiness::Malformed;
    size_t line = data.find("\r\n") + 2;
    while (line < end + 2) {
        const size_t eol = data.find("\r\n", line);
        const std::string_view h = data.substr(line, eol - line);
        if (!isHeaderLine(h)) return Readiness::Malformed;
        const size_t colon = h.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view name = h.substr(0, colon);
            const std::string_view value = trimmed(h.substr(colon + 1));
            if (iequals(name, "Content-Length")) {
                if (!length) length = parseLength(value);
                lengthInvalid |= !length;
            } else if (iequals(name, "Transfer-Encoding") || iequals(name, "Expect")) {
                bulk = true;
            } else if (iequals(name, "Range")) {
                if (!c.range) c.range = std::string(value);
                rangeLines.emplace_back(line, eol + 2);
            }
        }
        line = eol + 2;
    }
    // Take the Range lines out: the library would answer a malformed one with 416 and a
    // many-part one with a body many times the file.
    for (auto it = rangeLines.rbegin(); it != rangeLines.rend(); ++it)
        c.in.erase(c.pos + it->first, it->second - it->first);
    size_t headerBytes = end + 4;
    for (const auto &[from, to] : rangeLines)
        headerBytes -= to - from;

    if (bulk || lengthInvalid) return bulk ? Readiness::Bulk : Readiness::Quick;
    const size_t body = length.value_or(0);
    if (body > m_limits.waitForBodyBytes) return Readiness::Bulk;
    return c.in.size() - c.pos >= headerBytes + body ? Readiness::Quick : Readiness::Wait;
}

void GatedServer::dispatch(std::unique_ptr<Conn> c, Readiness r) {
    if (r == Readiness::HeadersTooLarge || r == Readiness::Malformed) {
        const auto canned = [](const char *status, const std::string &body) {
            return std::string("HTTP/1.1 ") + status +
                   "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        };
        static const std::string tooLarge =
            canned("431 Request Header Fields Too Large", R"({"error":"headers_too_large"})");
        // Where a request the gate cannot read ends is unknown, so nothing after it is one.
        static const std::string malformed = canned("400 Bad Request", R"({"error":"bad_request"})");
        const std::string &answer = r == Readiness::Malformed ? malformed : tooLarge;
        [[maybe_unused]] const auto n =
            ::send(c->fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        linger(std::move(c));
        return;
    }
    Conn *raw = c.release();
    auto &pool = r == Readiness::Bulk ? *m_bulk : *m_quick;
    pool.enqueue([this, raw] { serve(std::unique_ptr<Conn>(raw)); });
}

void GatedServer::linger(std::unique_ptr<Conn> c) {
    // Half-close and read on for a moment: closing with unread input would reset the
    // connection and could destroy the answer before the client reads it.
    ::shutdown(c->fd, SHUT_WR);
    c->draining = true;
    c->in.clear();
    c->pos = 0;
    c->since = SteadyClock::now();
    c->deadline = c->since + kLingerTime;
    admit(std::move(c));
}

void GatedServer::serve(std::unique_ptr<Conn> c) {
    for (;;) {
        RequestState state;
        state.conn = c.get();
        t_request = &state;
        bool closeConnection = m_stopping || c->served + 1 >= m_limits.keepAliveMax;
        bool connectionClosed = false;
        bool ok = false;
        {
            GatedStream stream(*c, state, m_limits.writeDeadline, m_limits.queuedAnswerBytes);
            try {
                ok = process_request(stream, closeConnection, connectionClosed, nullptr);
            } catch (...) {
                ok = false;
            }
        }
        t_request = nullptr;
        ++c->served;
        c->range.reset();
        c->arriving = false;
        c->in.erase(0, c->pos);
        c->pos = 0;
        if (!ok) return; // a write failed: nothing more to say on this connection
        const bool last = closeConnection || connectionClosed || state.closeAfter || state.timedOut ||
                          state.overLimit || m_stopping;
        if (!flush(*c)) {
            // The client reads slowly: the gate sends the rest as it does, and this worker
            // goes back to the others.
            c->writing = true;
            c->closeAfterWrite = last;
            c->since = SteadyClock::now();
            c->deadline = c->since + m_limits.writeDeadline;
            admit(std::move(c));
            return;
        }
        if (last) {
            linger(std::move(c));
            return;
        }
        c->since = SteadyClock::now();
        c->deadline = c->since + m_limits.idleTimeout;
        // A busy client sends its next request at once; serving it here saves two hand-overs.
        // Anything slower, or only part of a request, goes back to the gate.
        if (c->in.empty()) {
            pollfd p{c->fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(kNextRequestWait.count())) > 0) {
                char buf[16384];
                const ssize_t n = ::recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n == 0) return; // the client closed it
                if (n > 0) c->in.append(buf, static_cast<size_t>(n));
            }
        }
        if (c->in.empty()) break;
        c->arriving = true;
        c->since = SteadyClock::now();
        c->deadline = c->since + m_limits.requestDeadline;
        const Readiness r = assess(*c);
        if (r == Readiness::Wait) break;
        if (r != Readiness::Quick) {
            dispatch(std::move(c), r);
            return;
        }
    }
    admit(std::move(c));
}

void GatedServer::gateLoop() {
    std::vector<std::unique_ptr<Conn>> conns;
    std::vector<pollfd> fds;
    char buf[16384];
    // Looks at a connection after new bytes came; false when it left the gate.
    const auto settle = [&](std::unique_ptr<Conn> &c) {
        if (c->draining || c->writing) return true;
        if (!c->arriving && c->pos < c->in.size()) {
            c->arriving = true;
            c->since = SteadyClock::now();
            c->deadline = c->since + m_limits.requestDeadline;
        }
        const Readiness r = assess(*c);
        if (r == Readiness::Wait) return true;
        dispatch(std::move(c), r);
        return false;
    };
    for (;;) {
        std::vector<std::unique_ptr<Conn>> incoming;
        {
            std::lock_guard lock(m_inboxMutex);
            incoming.swap(m_inbox);
        }
        if (m_stopping) return; // the waiting connections close with `conns`
        for (auto &c : incoming) {
            if (!settle(c)) continue;
            if (conns.size() >= m_limits.maxWaiting) {
                // Full: the connection that has waited longest makes room.
                auto oldest = std::min_element(conns.begin(), conns.end(), [](const auto &a, const auto &b) {
                    return a->since < b->since;
                });
                conns.erase(oldest);
            }
            conns.push_back(std::move(c));
        }

        fds.clear();
        fds.push_back({m_wakeFd, POLLIN, 0});
        auto next = SteadyClock::now() + std::chrono::seconds(1);
        for (const auto &c : conns) {
            // A connection being written to is not read: its next request waits in the socket.
            fds.push_back({c->fd, static_cast<short>(c->writing ? POLLOUT : POLLIN), 0});
            next = std::min(next, c->deadline);
        }
        const int ready = ::poll(fds.data(), fds.size(), remainingMs(next) + 1);
        if (ready < 0 && errno != EINTR) continue;
        if (fds[0].revents) {
            std::uint64_t count;
            [[maybe_unused]] const auto n = ::read(m_wakeFd, &count, sizeof count);
        }
        const auto now = SteadyClock::now();
        std::vector<std::unique_ptr<Conn>> kept;
        kept.reserve(conns.size());
        for (size_t i = 0; i < conns.size(); ++i) {
            auto &c = conns[i];
            if (c->writing) {
                if (fds[i + 1].revents & (POLLERR | POLLHUP | POLLNVAL)) continue; // gone: dropped
                if (fds[i + 1].revents & POLLOUT) {
                    if (flush(*c)) {
                        afterWrite(std::move(c));
                        continue;
                    }
                }
                if (now >= c->deadline) continue; // too slow to take its answer
                kept.push_back(std::move(c));
                continue;
            }
            if (fds[i + 1].revents) {
                const ssize_t n = ::recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
                    continue; // closed by the client: dropped with `conns`
                if (n > 0 && !c->draining) c->in.append(buf, static_cast<size_t>(n));
                if (!settle(c)) continue;
            }
            if (now >= c->deadline) continue; // idle too long, or too slow to send its request
            kept.push_back(std::move(c));
        }
        conns.swap(kept);
    }
}

} // namespace orvi::devserver
