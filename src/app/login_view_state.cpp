/*
 * Holds the sign-in and registration form's state for a view and runs its submission. Setters
 * store a value and emit changed only when it differs. submit starts submitAsync, which validates
 * the input, marks the form busy, calls the client and turns failures into Vietnamese messages. A
 * second-factor demand sets m_needCode, after which the next submit sends the digits held in
 * m_code. The form may be destroyed while a request is pending, so each step after a wait first
 * checks that it still exists.
 */
#include "login_view_state.h"

#include "api.h"
#include "api_exception.h"

#include <QCoroTimer>

namespace orvi {

const QString LoginViewState::kSessionOnlyNotice =
    QStringLiteral("Đã đăng nhập, nhưng phiên này sẽ không được ghi nhớ — lần mở sau cần đăng nhập lại.");

LoginViewState::LoginViewState(QObject *parent) : QObject(parent), m_api(Api::instance()) {}

void LoginViewState::setEmail(const QString &email) {
    if (email == m_email) return;
    m_email = email;
    emit changed();
}

void LoginViewState::setPassword(const QString &password) {
    if (password == m_password) return;
    m_password = password;
    emit changed();
}

void LoginViewState::setCode(const QString &code) {
    // The second factor is six digits: anything else that reaches here (a paste) is dropped.
    QString digits;
    for (const QChar c : code)
        if (c >= u'0' && c <= u'9') digits += c;
    // Digits only, then at most six: a paste of "123 456 7" becomes "123456".
    const QString limited = digits.left(6);
    if (limited == m_code) return;
    m_code = limited;
    emit changed();
}

void LoginViewState::setRegister(bool isRegister) {
    // Ignored while a submission runs, so the mode cannot change under a pending request.
    // Otherwise switching clears the error, the code prompt and the code, and when nothing would
    // change no signal is sent.
    if (m_busy) return;
    if (isRegister == m_isRegister && !m_needCode && m_error.isEmpty() && m_code.isEmpty()) return;
    m_isRegister = isRegister;
    m_error.clear();
    m_needCode = false;
    m_code.clear();
    emit changed();
}

QString LoginViewState::submitLabel() const {
    return m_isRegister ? QStringLiteral("Tạo tài khoản") : QStringLiteral("Đăng nhập");
}

// Unknown codes, including an empty one, give the generic retry message.
QString LoginViewState::authErr(const QString &code) {
    if (code == u"2fa_required") return QStringLiteral("Nhập mã xác thực 2 lớp (6 số).");
    if (code == u"invalid_2fa") return QStringLiteral("Mã 2FA không đúng.");
    if (code == u"email_taken") return QStringLiteral("Email đã được đăng ký. Hãy đăng nhập.");
    if (code == u"invalid_credentials") return QStringLiteral("Sai email hoặc mật khẩu.");
    if (code == u"admin_requires_google_login")
        return QStringLiteral("Tài khoản admin dùng đăng nhập Google.");
    return QStringLiteral("Không đăng nhập được. Thử lại.");
}

void LoginViewState::submit() {
    // The returned task is not kept: the coroutine runs until its first wait and finishes later,
    // and it catches its failures itself.
    submitAsync();
}

QCoro::Task<> LoginViewState::submitAsync() {
    // A second press while busy does nothing.
    if (m_busy) co_return;
    // Only the email is trimmed; the password is sent as typed.
    const QString email = m_email.trimmed();
    const QString password = m_password;
    if (email.isEmpty() || password.isEmpty()) {
        m_error = QStringLiteral("Nhập email và mật khẩu.");
        emit changed();
        // The learner goes on typing where something is missing, not on the button they pressed.
        emit focusField(email.isEmpty() ? QStringLiteral("email") : QStringLiteral("password"));
        co_return;
    }
    // The minimum length applies only when registering, so a five-character password is refused
    // there before any request is made.
    if (m_isRegister && password.size() < 6) {
        m_error = QStringLiteral("Mật khẩu tối thiểu 6 ký tự.");
        emit changed();
        emit focusField(QStringLiteral("password"));
        co_return;
    }
    m_busy = true;
    m_error.clear();
    emit changed();

    QPointer self(this);
    try {
        // A missing client takes the same path as a transport failure and shows the connection
        // message.
        if (!m_api) throw TransportError("no client");
        if (m_isRegister)
            co_await m_api->registerAccount(email, password);
        else
            co_await m_api->login(email, password, m_code.trimmed());
        // self is null once the form was destroyed during the wait, and then no member may be
        // touched.
        if (!self) co_return;
        if (m_api && m_api->takeSessionOnlyNotice()) {
            // The credential store did not take the token in time (an unlock prompt left open):
            // the learner is signed in for this run and hears so here, before the tabs come.
            m_error = kSessionOnlyNotice;
            emit changed();
            co_await QCoro::sleepFor(m_noticeHold);
            if (!self) co_return;
        }
        emit loggedIn();
    } catch (const ApiException &e) {
        if (self) {
            // Both second-factor codes show the code field, so the learner can enter or correct
            // the code and submit again.
            if (e.error() == u"2fa_required" || e.error() == u"invalid_2fa") m_needCode = true;
            m_error = authErr(e.error());
        }
    } catch (...) {
        // Transport, shape and store failures all show the same connection message.
        if (self) m_error = QStringLiteral("Không kết nối được máy chủ Orvi.");
    }
    if (!self) co_return;
    // Runs after success as well as after a caught failure, so the form is usable again either
    // way.
    m_busy = false;
    emit changed();
}

} // namespace orvi
