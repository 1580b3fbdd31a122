#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <optional>

namespace orvi {

// One read of the credential store, shared by everyone who waits for the token meanwhile, so
// that a store asking the learner to unlock it asks once.
class TokenRead : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isSettled() const { return m_settled; }
    const std::optional<QString> &value() const { return m_value; }
    std::exception_ptr error() const { return m_error; }

    // The first answer wins: the store's, or the time limit's failure.
    void settle(std::optional<QString> value, std::exception_ptr error) {
        if (m_settled) return;
        m_settled = true;
        m_value = std::move(value);
        m_error = std::move(error);
        emit settled();
        deleteLater();
    }

signals:
    void settled();

private:
    bool m_settled = false;
    std::optional<QString> m_value;
    std::exception_ptr m_error;
};

} // namespace orvi
