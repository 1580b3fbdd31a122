#pragma once

#include "stores.h"

namespace orvi {

// The platform's credential store through QtKeychain (libsecret on Linux, Credential Manager on Windows).
class KeychainStore : public SecureStore {
public:
    explicit KeychainStore(QString service = QStringLiteral("Orvi"));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

private:
    QString m_service;
};

} // namespace orvi
