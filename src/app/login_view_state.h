#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>

namespace orvi {

class Api;

// The sign-in form: email and password, sign in or create an account, and the second-factor
// code when the server asks for it.
class LoginViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(bool isRegister READ isRegister WRITE setRegister NOTIFY changed)
    Q_PROPERTY(bool needCode READ needCode NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)
public:
    explicit LoginViewState(QObject *parent = nullptr);

    QString email() const { return m_email; }
    void setEmail(const QString &email);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    QString code() const { return m_code; }
    void setCode(const QString &code);
    bool isRegister() const { return m_isRegister; }
    // Choosing a mode also clears the error, hides and empties the code field.
    void setRegister(bool isRegister);
    bool needCode() const { return m_needCode; }
    QString error() const { return m_error; }
    bool busy() const { return m_busy; }
    QString submitLabel() const;

    // How long the sign-in view stays, after a sign-in whose session will not be remembered,
    // so that its line can say so.
    static constexpr std::chrono::milliseconds kNoticeHold{4000};
    void setNoticeHold(std::chrono::milliseconds hold) { m_noticeHold = hold; }

    Q_INVOKABLE void submit();
    QCoro::Task<> submitAsync();

    // The line's text after a sign-in kept for this run only.
    static const QString kSessionOnlyNotice;

    // The message for a server error code.
    static QString authErr(const QString &code);

signals:
    void changed();
    // Runs after a successful sign-in; the shell shows the main window.
    void loggedIn();
    // The field the keyboard belongs in after a refusal before sending: "email" or "password".
    void focusField(const QString &field);

private:
    QPointer<Api> m_api;
    QString m_email;
    QString m_password;
    QString m_code;
    bool m_isRegister = false;
    bool m_needCode = false;
    QString m_error;
    bool m_busy = false;
    std::chrono::milliseconds m_noticeHold = kNoticeHold;
};

} // namespace orvi
