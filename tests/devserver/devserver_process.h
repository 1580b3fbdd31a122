#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Json = nlohmann::ordered_json;

// One answer of the service, with the body decoded when it is JSON.
struct Reply {
    int status = 0;
    std::string body;
    Json json;
    httplib::Headers headers;

    std::string header(const char *name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
    std::string error() const {
        return json.is_object() ? json.value("error", std::string()) : std::string();
    }
};

// A real orvi-devserver process on a port the system picks, found through the address line
// it prints when ready.
class DevServerProcess {
public:
    // TZ for the service: a fixed zone east of UTC, so local days and UTC days differ.
    static constexpr const char *kZone = "ICT-7";

    explicit DevServerProcess(QString dataDir) : m_dataDir(std::move(dataDir)) {}
    // Runs in the child before the service starts (resource limits).
    void setChildSetup(std::function<void()> setup) { m_childSetup = std::move(setup); }
    ~DevServerProcess() { stop(); }

    // Starts with --port 0 --data DIR --now NOW plus `extra`; false when no address line came.
    bool start(const QString &now, const QStringList &extra = {});
    // start() in two halves, so that several processes can be started at once.
    bool launch(const QString &now, const QStringList &extra = {});
    bool waitUntilListening();
    // Sends `signal` and waits; the exit code, or -1 when it did not exit normally.
    int stop(int signal = 15);

    const std::string &base() const { return m_base; }
    int port() const { return m_port; }
    const QString &dataDir() const { return m_dataDir; }
    QString stderrText() const { return m_stderr; }

    Reply call(const std::string &method, const std::string &path,
               const std::optional<Json> &body = std::nullopt, const std::string &token = {});
    Reply callRaw(const std::string &method, const std::string &path, const std::string &body,
                  const std::string &token = {}, const httplib::Headers &extra = {});
    // GET of a full URL that this service gave out (audio links).
    Reply fetch(const std::string &url, const httplib::Headers &headers = {});

    // A sub-command against the same data folder; its standard output, trimmed.
    QString runCommand(const QStringList &args, int *exitCode = nullptr) const;

private:
    QString m_dataDir;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<httplib::Client> m_client;
    std::string m_base;
    int m_port = 0;
    QString m_stderr;
    std::function<void()> m_childSetup;
};

// A plain socket to the service, for requests an HTTP client will not send: no Host,
// headers that trickle in, chunked or compressed bodies, pipelining.
class RawConnection {
public:
    // From `from` (another loopback address, say) when given.
    explicit RawConnection(int port, const char *from = nullptr);
    ~RawConnection();
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // False once the service has closed the connection.
    bool send(const std::string &bytes);
    // One answer (its body by Content-Length); status 0 when none came whole within waitMs.
    Reply receive(int waitMs = 10000);
    // True when the service closes the connection within waitMs (after any answer it sends).
    bool closedByPeer(int waitMs);

private:
    bool fill(int waitMs);
    int m_fd = -1;
    std::string m_in;
    bool m_eof = false;
};

// A request in the form the client library sends, with the extra header lines given.
std::string rawRequest(const std::string &method, const std::string &target,
                       const std::vector<std::string> &headers, const std::string &body = {});

QString devserverBinary();
