#pragma once

#include "api_exception.h"
#include "stores.h"

#include <QHash>

namespace orvi::test {

// In-memory stand-ins for the credential and preferences stores; either can be told to fail.
class MemorySecureStore : public SecureStore {
public:
    QHash<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
    int reads = 0;

    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads;
        if (failReads) throw SecureStoreError("store locked");
        auto it = values.constFind(key);
        co_return it == values.cend() ? std::nullopt : std::optional<QString>(*it);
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
