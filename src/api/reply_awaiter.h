#pragma once

#include <QMetaObject>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <coroutine>

namespace orvi {

// Waits for an object's signal or for a time limit, whichever comes first, and resumes exactly
// once. An object that goes away counts as a time-out. A limit of milliseconds::max() never
// runs out; a limit of zero or less does not wait.
template <typename T, typename Signal> class SignalWithin {
public:
    SignalWithin(T *object, Signal signal, bool alreadyDone, std::chrono::milliseconds limit)
        : m_object(object), m_signal(signal), m_alreadyDone(alreadyDone), m_limit(limit) {}

    bool await_ready() const { return !m_object || m_alreadyDone || m_limit.count() <= 0; }

    void await_suspend(std::coroutine_handle<> handle) {
        m_handle = handle;
        m_timer = new QTimer;
        m_timer->setSingleShot(true);
        m_signalConnection = QObject::connect(m_object.data(), m_signal, m_timer, [this] { resume(true); });
        m_destroyedConnection =
            QObject::connect(m_object.data(), &QObject::destroyed, m_timer, [this] { resume(false); });
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [this] { resume(false); });
        if (m_limit != std::chrono::milliseconds::max()) m_timer->start(m_limit);
    }

    // True when the signal came in time.
    bool await_resume() const { return m_alreadyDone || m_signalled; }

private:
    void resume(bool signalled) {
        QObject::disconnect(m_signalConnection);
        QObject::disconnect(m_destroyedConnection);
        m_timer->disconnect();
        m_timer->stop();
        m_timer->deleteLater(); // we may be inside its own signal
        m_signalled = signalled && m_object;
        m_handle.resume();
    }

    QPointer<T> m_object;
    Signal m_signal;
    bool m_alreadyDone;
    std::chrono::milliseconds m_limit;
    std::coroutine_handle<> m_handle;
    QTimer *m_timer = nullptr;
    QMetaObject::Connection m_signalConnection;
    QMetaObject::Connection m_destroyedConnection;
    bool m_signalled = false;
};

// Waits for a reply or for a time limit; true when the reply finished in time.
inline auto replyWithin(QNetworkReply *reply, std::chrono::milliseconds limit) {
    return SignalWithin(reply, &QNetworkReply::finished, reply && reply->isFinished(), limit);
}

} // namespace orvi
