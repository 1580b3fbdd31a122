#include "devserver_process.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

#include <signal.h>

QString devserverBinary() {
    return QStringLiteral(ORVI_DEVSERVER_BIN);
}

namespace {

QProcessEnvironment serviceEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TZ", DevServerProcess::kZone);
    env.remove("ORVI_DEVSERVER_NOW");
    return env;
}

} // namespace

bool DevServerProcess::start(const QString &now, const QStringList &extra) {
    stop();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(serviceEnvironment());
    m_process->setProgram(devserverBinary());
    m_process->setArguments(QStringList{"--port", "0", "--data", m_dataDir, "--now", now} + extra);
    m_process->start();
    if (!m_process->waitForStarted(30000)) return false;
    QByteArray out;
    static const QRegularExpression line(R"(orvi-devserver listening on (http://127\.0\.0\.1:(\d+)/v1)\n)");
    // Wait on output, not on time: the line comes when the socket is listening.
    for (;;) {
        const auto match = line.match(QString::fromUtf8(out));
        if (match.hasMatch()) {
            m_base = match.captured(1).toStdString();
            m_client = std::make_unique<httplib::Client>("127.0.0.1", match.captured(2).toInt());
            m_client->set_keep_alive(true);
            m_client->set_tcp_nodelay(true);
            m_client->set_read_timeout(60, 0);
            return true;
        }
        if (!m_process->waitForReadyRead(60000)) {
            m_stderr = QString::fromUtf8(m_process->readAllStandardError());
            return false;
        }
        out += m_process->readAllStandardOutput();
    }
}

int DevServerProcess::stop(int signal) {
    if (!m_process) return -1;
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
    return callRaw(method, path, body ? body->dump() : std::string(), token);
}

Reply DevServerProcess::callRaw(const std::string &method, const std::string &path, const std::string &body,
                                const std::string &token, const httplib::Headers &extra) {
    httplib::Headers headers = extra;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    const std::string full = "/v1" + path;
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
    p.start(devserverBinary(), args + QStringList{"--data", m_dataDir});
    p.waitForFinished(60000);
    if (exitCode) *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}
