#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvi::devserver {

struct ConnectionLimits {
    // A request must have arrived whole this long after its first byte, or its connection is
    // dropped.
    std::chrono::milliseconds requestDeadline{10000};
    // A keep-alive connection with no new request is closed after this.
    std::chrono::milliseconds idleTimeout{5000};
    // Writing one answer may take this long before the connection is dropped.
    std::chrono::milliseconds writeDeadline{10000};
    // The request line and headers together.
    size_t maxHeaderBytes = 16 * 1024;
    // Bodies up to this size are waited for before a worker is taken; larger ones are read by
    // the few bulk workers.
    size_t waitForBodyBytes = 64 * 1024;
    int workers = 32;
    int bulkWorkers = 4;
    // Connections waiting for their request; past this, the one waiting longest is dropped.
    size_t maxWaiting = 1024;
    size_t keepAliveMax = 1000;
    // Answers up to this size are taken off the worker whole and sent by the gate as the
    // client reads them.
    size_t queuedAnswerBytes = 256 * 1024;
    // Larger answer bodies are handed to the gate as they are (no copy), within this much for
    // all connections together; past it an answer is refused with 503 busy, so that clients
    // that read slowly cannot hold the service's memory.
    size_t heldAnswerBytes = 192 * 1024 * 1024;
};

// What a route or hook may tell the connection that carries the request it is handling.
// Outside a gated connection these do nothing.
namespace connection {
enum class BodyOverflow {
    Fail,      // reading past the limit fails the request (bodyOverLimit() then says so)
    EndOfBody, // the body ends at the limit (a request that declares no length has none)
};
void limitBody(size_t bytes, BodyOverflow mode);
bool bodyOverLimit();
// The request did not arrive whole before its deadline.
bool timedOut();
// The answer is the last on this connection (part of the request may still be unread).
void closeAfterAnswer();
// The Range header, which the gate takes out of the header block so that ranges are the
// route's business alone.
std::optional<std::string> rangeHeader();
} // namespace connection

// cpp-httplib's server, with the waiting moved off the worker threads. The library gives
// every connection a worker from the moment it is accepted, so clients that trickle their
// headers, or just keep a connection open, hold all workers and starve everyone else; it
// also has only a per-read time-out. Here one gate thread polls every connection until its
// request has arrived whole (the header block, and the body when it is small), under one
// deadline per request, and only then hands it to a worker. Large and chunked bodies go to a
// few bulk workers that read them under the same deadline.
class GatedServer : public httplib::Server {
public:
    explicit GatedServer(ConnectionLimits limits = {});
    ~GatedServer() override;

    // Closes the waiting connections and lets the requests being served finish; call once
    // listening has stopped.
    void finish();

    struct Conn;

private:
    enum class Readiness { Wait, Quick, Bulk, HeadersTooLarge, Malformed };

    bool process_and_close_socket(socket_t sock) override;
    void gateLoop();
    void admit(std::unique_ptr<Conn> c);
    void wake();
    Readiness assess(Conn &c) const;
    void dispatch(std::unique_ptr<Conn> c, Readiness r);
    void serve(std::unique_ptr<Conn> c);
    void linger(std::unique_ptr<Conn> c);
    // Sends what is queued without waiting; true when nothing is left.
    static bool flush(Conn &c);
    void afterWrite(std::unique_ptr<Conn> c);
    void holdBody(const httplib::Request &req, httplib::Response &res);

    ConnectionLimits m_limits;
    std::atomic<bool> m_stopping{false};
    std::atomic<size_t> m_held{0}; // bytes of answer bodies the gate holds
    int m_wakeFd = -1;
    std::mutex m_inboxMutex;
    std::vector<std::unique_ptr<Conn>> m_inbox;
    std::unique_ptr<httplib::ThreadPool> m_quick;
    std::unique_ptr<httplib::ThreadPool> m_bulk;
    std::thread m_gate;
    std::once_flag m_finished;
};

} // namespace orvi::devserver
