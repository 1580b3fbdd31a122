#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace orvi {

// The platform's protected per-user credential store. Failures throw SecureStoreError;
// a key that is not there reads as nullopt.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<> write(QString key, QString value) = 0;
    virtual QCoro::Task<> remove(QString key) = 0;
};

// Plain key-value preferences.
class PreferencesStore {
public:
    virtual ~PreferencesStore() = default;
    virtual QString value(const QString &key) const = 0;
    virtual bool contains(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};

} // namespace orvi
