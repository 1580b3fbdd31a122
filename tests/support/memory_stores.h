#pragma once

#include "api_exception.h"
#include "stores.h"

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
    int readDelayMs = 0; // answer reads later, as a real store does

    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads;
        // The value is taken when asked and delivered when the store answers.
        const auto asked = values.constFind(key);
        const std::optional<QString> value =
            asked == values.cend() ? std::nullopt : std::optional<QString>(*asked);
        if (readDelayMs > 0) {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(readDelayMs);
            co_await timer;
        }
        if (failReads) throw SecureStoreError("store locked");
        co_return value;
    }
    QCoro::Task<> write(QString key, QString value) override {
        if (failWrites) throw SecureStoreError("store locked");
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override {
        if (failWrites) throw SecureStoreError("store locked");
        values.remove(key);
        co_return;
    }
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
