#pragma once

#include "api_exception.h"
#include "stores.h"

#include <QCoroTimer>
#include <QHash>
#include <QTimer>
#include <coroutine>
#include <utility>
#include <vector>

namespace orvi::test {

// In-memory stand-ins for the credential and preferences stores; either can be told to fail.
class MemorySecureStore : public SecureStore {
public:
    QHash<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
    int reads = 0;
    int readDelayMs = 0;   // answer reads later, as a real store does
    int removeDelayMs = 0; // and removals
    // Reads wait until released, like a store whose unlock prompt is left open.
    bool holdReads = false;
    // Writes too (released with releaseReads()).
    bool holdWrites = false;
    int writes = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads;
        // The value is taken when asked and delivered when the store answers.
        const auto asked = values.constFind(key);
        const std::optional<QString> value =
            asked == values.cend() ? std::nullopt : std::optional<QString>(*asked);
        if (holdReads) {
            // Never resumed if the store goes first.
            co_await HeldRead{this};
        } else if (readDelayMs > 0) {
            co_await later(readDelayMs);
        }
        if (failReads) throw SecureStoreError("store locked");
        co_return value;
    }
    // Answers every held read, from the event loop as a store's answer comes.
    void releaseReads() {
        for (const auto handle : std::exchange(m_held, {}))
            QMetaObject::invokeMethod(
                &m_gate, [handle] { handle.resume(); }, Qt::QueuedConnection);
    }
    QCoro::Task<> write(QString key, QString value) override {
        ++writes;
        if (holdWrites) co_await HeldRead{this};
        if (failWrites) throw SecureStoreError("store locked");
        values.insert(key, value);
    }
    QCoro::Task<> remove(QString key) override {
        if (removeDelayMs > 0) co_await later(removeDelayMs);
        if (failWrites) throw SecureStoreError("store locked");
        values.remove(key);
    }

private:
    // Our own awaiters, not QCoro's signal ones: those pass a signal's private tag on through a
    // null reference, which UBSan rightly stops on.
    struct HeldRead {
        MemorySecureStore *store;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { store->m_held.push_back(handle); }
        void await_resume() const noexcept {}
    };
    // A wait that is never resumed if the store goes first (its timers go with it).
    QTimer *later(int ms) {
        auto *timer = new QTimer(&m_gate);
        timer->setSingleShot(true);
        timer->start(ms);
        return timer;
    }
    QObject m_gate;
    std::vector<std::coroutine_handle<>> m_held;
};

class MemoryPreferences : public PreferencesStore {
public:
    QHash<QString, QString> values;
    QString value(const QString &key) const override { return values.value(key); }
    bool contains(const QString &key) const override { return values.contains(key); }
    void setValue(const QString &key, const QString &value) override { values.insert(key, value); }
    void remove(const QString &key) override { values.remove(key); }
};

} // namespace orvi::test
