#pragma once

#include "api_exception.h"
#include "stores.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QHash>
#include <QTimer>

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

    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads;
        // The value is taken when asked and delivered when the store answers.
        const auto asked = values.constFind(key);
        const std::optional<QString> value =
            asked == values.cend() ? std::nullopt : std::optional<QString>(*asked);
        if (holdReads) {
            // Never resumed if the store goes first.
            co_await qCoro(&m_gate, &QObject::objectNameChanged);
        } else if (readDelayMs > 0) {
            co_await qCoro(later(readDelayMs), &QTimer::timeout);
        }
        if (failReads) throw SecureStoreError("store locked");
        co_return value;
    }
    // Answers every held read.
    void releaseReads() { m_gate.setObjectName(m_gate.objectName() + "x"); }
    QCoro::Task<> write(QString key, QString value) override {
        if (failWrites) throw SecureStoreError("store locked");
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        if (removeDelayMs > 0) co_await qCoro(later(removeDelayMs), &QTimer::timeout);
        if (failWrites) throw SecureStoreError("store locked");
        values.remove(key);
    }

private:
    // A wait that is never resumed if the store goes first (its timers go with it).
    QTimer *later(int ms) {
        auto *timer = new QTimer(&m_gate);
        timer->setSingleShot(true);
        timer->start(ms);
        return timer;
    }
    QObject m_gate;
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
