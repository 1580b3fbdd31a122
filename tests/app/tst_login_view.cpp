#include "login_view_state.h"
#include "root_shell_state.h"
#include "task_helpers.h"
#include "view_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvi;
using namespace orvi::test;
using namespace std::chrono_literals;

namespace {
const QString kFill = QStringLiteral("Nhập email và mật khẩu.");
const QString kShort = QStringLiteral("Mật khẩu tối thiểu 6 ký tự.");
const QString kRetry = QStringLiteral("Không đăng nhập được. Thử lại.");
const QString kOffline = QStringLiteral("Không kết nối được máy chủ Orvi.");
const QString kNeedCode = QStringLiteral("Nhập mã xác thực 2 lớp (6 số).");

void typeText(QWindow &window, const char *text) {
    for (const char *c = text; *c; ++c)
        QTest::keyClick(&window, *c);
}

struct Form : ApiFixture {
    std::unique_ptr<LoginViewState> state;
    Form() {
        Api::setInstance(&api);
        state = std::make_unique<LoginViewState>();
    }
    ~Form() {
        state.reset();
        Api::setInstance(nullptr);
    }
    bool submit() {
        state->submit();
        return QTest::qWaitFor([&] { return !state->busy(); }, 10000);
    }
    Json lastBody() const { return Json::parse(server.requests().last().body.toStdString()); }
};
} // namespace

class TestLoginView : public QObject {
    Q_OBJECT
private slots:
    void clientSideChecks_data() {
        QTest::addColumn<bool>("isRegister");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error"); // empty: the request goes
        QTest::newRow("blank email") << false << ""
                                     << "secret" << kFill;
        QTest::newRow("spaces only") << false << "   "
                                     << "secret" << kFill;
        QTest::newRow("no password") << false << "a@b.vn"
                                     << "" << kFill;
        QTest::newRow("register short") << true << "a@b.vn"
                                        << "12345" << kShort;
        QTest::newRow("sign in short is fine") << false << "a@b.vn"
                                               << "12345"
                                               << "";
        QTest::newRow("register six") << true << "a@b.vn"
                                      << "123456"
                                      << "";
    }
    void clientSideChecks() {
        QFETCH(bool, isRegister);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, error);
        Form f;
        f.server.onJson("POST", "/auth/login", 401, R"({"error":"invalid_credentials"})");
        f.server.onJson("POST", "/auth/register", 409, R"({"error":"email_taken"})");
        f.state->setRegister(isRegister);
        f.state->setEmail(email);
        f.state->setPassword(password);
        QVERIFY(f.submit());
        if (error.isEmpty()) {
            QCOMPARE(f.server.requests().size(), 1);
            QCOMPARE(f.server.requests()[0].target,
                     isRegister ? QByteArray("/v1/auth/register") : QByteArray("/v1/auth/login"));
        } else {
            QCOMPARE(f.state->error(), error);
            QVERIFY(f.server.requests().isEmpty());
        }
    }

    void sendsTrimmedEmailAndUntouchedPassword() {
        Form f;
        f.server.onJson("POST", "/auth/login", 200, R"({"accessToken":"t1"})");
        QSignalSpy loggedIn(f.state.get(), &LoginViewState::loggedIn);
        f.state->setEmail("  an@orvi.vn ");
        f.state->setPassword(" pass word ");
        QVERIFY(f.submit());
        QVERIFY(f.lastBody() == (Json{{"email", "an@orvi.vn"}, {"password", " pass word "}}));
        QCOMPARE(loggedIn.count(), 1);
        QCOMPARE(f.secure.values.value(Api::kTokenKey), QStringLiteral("t1"));
        QCOMPARE(f.state->error(), QString());
    }

    void serverErrors_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("needCode");
        QTest::newRow("2fa_required")
            << 401 << QByteArray(R"({"error":"2fa_required"})") << kNeedCode << true;
        QTest::newRow("invalid_2fa") << 401 << QByteArray(R"({"error":"invalid_2fa"})")
                                     << QStringLiteral("Mã 2FA không đúng.") << true;
        QTest::newRow("email_taken") << 409 << QByteArray(R"({"error":"email_taken"})")
                                     << QStringLiteral("Email đã được đăng ký. Hãy đăng nhập.") << false;
        QTest::newRow("invalid_credentials") << 401 << QByteArray(R"({"error":"invalid_credentials"})")
                                             << QStringLiteral("Sai email hoặc mật khẩu.") << false;
        QTest::newRow("admin") << 403 << QByteArray(R"({"error":"admin_requires_google_login"})")
                               << QStringLiteral("Tài khoản admin dùng đăng nhập Google.") << false;
        QTest::newRow("other code") << 500 << QByteArray(R"({"error":"boom"})") << kRetry << false;
        QTest::newRow("no error code") << 500 << QByteArray() << kRetry << false;
        QTest::newRow("html") << 502 << QByteArray("<html>bad gateway</html>") << kRetry << false;
        QTest::newRow("no token") << 200 << QByteArray(R"({"ok":true})") << kRetry << false;
        QTest::newRow("not an object") << 200 << QByteArray("[1,2]") << kRetry << false;
    }
    void serverErrors() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, needCode);
        Form f;
        f.server.onJson("POST", "/auth/login", status, body);
        f.state->setEmail("an@orvi.vn");
        f.state->setPassword("secret");
        QVERIFY(f.submit());
        QCOMPARE(f.state->error(), message);
        QCOMPARE(f.state->needCode(), needCode);
        // The form is usable again and keeps what was typed.
        QVERIFY(!f.state->busy());
        QCOMPARE(f.state->email(), QStringLiteral("an@orvi.vn"));
        QCOMPARE(f.state->password(), QStringLiteral("secret"));
        QVERIFY(!f.api.hasToken());
    }

    void secondFactorFlow() {
        Form f;
        f.server.onJson("POST", "/auth/login", 401, R"({"error":"2fa_required"})");
        f.state->setEmail("an@orvi.vn");
        f.state->setPassword("secret");
        QVERIFY(f.submit());
        QVERIFY(f.state->needCode());
        QCOMPARE(f.state->error(), kNeedCode);
        QVERIFY(!f.lastBody().contains("code"));

        f.server.onJson("POST", "/auth/login", 401, R"({"error":"invalid_2fa"})");
        f.state->setCode(" 12345678");
        QCOMPARE(f.state->code(), QStringLiteral(" 12345")); // at most six characters
        QVERIFY(f.submit());
        QVERIFY(f.lastBody()["code"] == Json("12345"));
        QCOMPARE(f.state->error(), QStringLiteral("Mã 2FA không đúng."));
        QVERIFY(f.state->needCode());

        f.server.onJson("POST", "/auth/login", 200, R"({"accessToken":"t2"})");
        QSignalSpy loggedIn(f.state.get(), &LoginViewState::loggedIn);
        f.state->setCode("123456");
        QVERIFY(f.submit());
        QVERIFY(f.lastBody() == (Json{{"email", "an@orvi.vn"}, {"password", "secret"}, {"code", "123456"}}));
        QCOMPARE(loggedIn.count(), 1);
    }

    void switchingModeClearsTheCode() {
        Form f;
        f.server.onJson("POST", "/auth/login", 401, R"({"error":"2fa_required"})");
        f.state->setEmail("an@orvi.vn");
        f.state->setPassword("secret");
        QVERIFY(f.submit());
        f.state->setCode("123");
        f.state->setRegister(true);
        QVERIFY(!f.state->needCode());
        QCOMPARE(f.state->code(), QString());
        QCOMPARE(f.state->error(), QString());
        QCOMPARE(f.state->submitLabel(), QStringLiteral("Tạo tài khoản"));
        QCOMPARE(f.state->email(), QStringLiteral("an@orvi.vn"));
        f.state->setRegister(false);
        QCOMPARE(f.state->submitLabel(), QStringLiteral("Đăng nhập"));
    }

    void slowAndMissingServer() {
        Form f;
        f.api.setRequestTimeout(150ms);
        FakeServer::Reply silent;
        silent.neverAnswer = true;
        f.server.on("POST", "/auth/login", silent);
        f.state->setEmail("an@orvi.vn");
        f.state->setPassword("secret");
        f.state->submit();
        QVERIFY(f.state->busy());
        QVERIFY(f.submit());
        QCOMPARE(f.state->error(), kRetry);

        MemorySecureStore secure;
        MemoryPreferences prefs;
        Api refused(refusedBaseUrl(), &secure, &prefs);
        Api::setInstance(&refused);
        LoginViewState offline;
        offline.setEmail("an@orvi.vn");
        offline.setPassword("secret");
        offline.submit();
        QTRY_VERIFY(!offline.busy());
        QCOMPARE(offline.error(), kOffline);
        Api::setInstance(&f.api);
    }

    void realViewSignsIn() {
        ViewFixture f;
        f.server.onJson("POST", "/auth/login", 200, R"({"accessToken":"tok-9"})");
        QVERIFY(f.show("qrc:/qt/qml/Orvi/App/RootShell.qml", 900, 760));
        QTRY_VERIFY(f.find("emailField"));
        QVERIFY(!f.find("codeField")->isVisible());
        f.shoot("login");

        f.find("emailField")->forceActiveFocus();
        typeText(f.window, " an@orvi.vn");
        QTest::keyClick(&f.window, Qt::Key_Tab);
        QTRY_VERIFY(f.find("passwordField")->hasActiveFocus());
        typeText(f.window, "secret");
        QTest::keyClick(&f.window, Qt::Key_Return);

        QTRY_VERIFY(f.find("mainWindow"));
        QCOMPARE(f.secure.values.value(Api::kTokenKey), QStringLiteral("tok-9"));
        const Json body = Json::parse(f.server.requests().last().body.toStdString());
        QVERIFY(body == (Json{{"email", "an@orvi.vn"}, {"password", "secret"}}));
    }

    void realViewShowsCodeField() {
        ViewFixture f;
        f.server.onJson("POST", "/auth/login", 401, R"({"error":"2fa_required"})");
        QVERIFY(f.show("qrc:/qt/qml/Orvi/App/RootShell.qml", 900, 760));
        QTRY_VERIFY(f.find("emailField"));
        auto *form = f.find("loginSlot")
                         ->property("item")
                         .value<QQuickItem *>()
                         ->property("form")
                         .value<LoginViewState *>();
        QVERIFY(form);
        form->setEmail("an@orvi.vn");
        form->setPassword("secret");
        QTest::mouseClick(&f.window, Qt::LeftButton, {},
                          f.find("submitButton")->mapToScene(QPointF(20, 20)).toPoint());
        QTRY_VERIFY(f.find("codeField")->isVisible());
        QTRY_VERIFY(f.find("codeField")->hasActiveFocus());
        QCOMPARE(f.find("errorLine")->property("text").toString(), kNeedCode);
        QCOMPARE(f.find("emailField")->property("text").toString(), QStringLiteral("an@orvi.vn"));
        f.shoot("login_2fa");
    }
};

QTEST_MAIN(TestLoginView)
#include "tst_login_view.moc"
