#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace orvi {

// A failure the client recognises: an HTTP status (0 for a time-out) and an error code.
class ApiException : public std::exception {
public:
    ApiException(int status, QString error);
    int status() const { return m_status; }
    const QString &error() const { return m_error; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    int m_status;
    QString m_error;
    std::string m_what;
};

// No HTTP answer at all: refused connection, reset, unknown host, TLS failure.
class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An answer that decoded fine but has the wrong shape for the operation.
class ShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The platform's credential store could not be read or written.
class SecureStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace orvi
