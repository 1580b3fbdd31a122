#pragma once

#include <QMetaObject>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <coroutine>

namespace orvi {

// Waits for a reply or for a time limit, whichever comes first. The reply is not aborted
// when time runs out: the caller ignores its late answer. Resumes exactly once.
class ReplyWithin {
public:
    ReplyWithin(QNetworkReply *reply, std::chrono::milliseconds limit) : m_reply(reply), m_limit(limit) {}

    bool await_ready() const { return !m_reply || m_reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> handle) {
        m_handle = handle;
        m_timer = new QTimer;
        m_timer->setSingleShot(true);
        m_finishedConnection =
            QObject::connect(m_reply, &QNetworkReply::finished, m_timer, [this] { resume(true); });
        m_destroyedConnection =
            QObject::connect(m_reply, &QObject::destroyed, m_timer, [this] { resume(false); });
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { resume(false); });
        m_timer->start(m_limit);
    }

    // True when the reply finished in time.
    bool await_resume() const { return m_finished || (m_reply && m_reply->isFinished()); }

private:
    void resume(bool finished) {
        QObject::disconnect(m_finishedConnection);
        QObject::disconnect(m_destroyedConnection);
        m_timer->disconnect();
        m_timer->stop();
        m_timer->deleteLater(); // we may be inside its own signal
        m_finished = finished && m_reply;
        m_handle.resume();
    }

    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_limit;
    std::coroutine_handle<> m_handle;
    QTimer *m_timer = nullptr;
    QMetaObject::Connection m_finishedConnection;
    QMetaObject::Connection m_destroyedConnection;
    bool m_finished = false;
};

} // namespace orvi
