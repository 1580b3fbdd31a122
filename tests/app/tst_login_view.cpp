/*
 * Tests the sign-in form, first through its LoginViewState alone against a fake HTTP server and
 * then through the real RootShell.qml driven by simulated keys and mouse clicks. Form points the
 * global Api at its fixture's api before creating the state, so every request lands on that
 * fixture's server and every token lands in its secure store. The state-level tests check the
 * message shown, the JSON body posted, needCode and when loggedIn fires. The view tests check
 * focus, enabled state, layout positions and screenshots taken with shoot. init puts the shared
 * Theme back to light before every test function.
 */
#include "login_view_state.h"
#include "root_shell_state.h"
#include "task_helpers.h"
#include "theme.h"
#include "view_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvi;
using namespace orvi::test;
using namespace std::chrono_literals;

namespace {
// Expected error lines shared by several data rows and checks: kFill for a blank email or empty
// password, kShort for a short password when registering, kRetry for any failure with no specific
// message, kOffline for a refused connection, kNeedCode when the server asks for the second
// factor.
const QString kFill = QStringLiteral("Nhập email và mật khẩu.");
const QString kShort = QStringLiteral("Mật khẩu tối thiểu 6 ký tự.");
const QString kRetry = QStringLiteral("Không đăng nhập được. Thử lại.");
const QString kOffline = QStringLiteral("Không kết nối được máy chủ Orvi.");
const QString kNeedCode = QStringLiteral("Nhập mã xác thực 2 lớp (6 số).");

// Sends each character as its own key click to whichever item in the window has focus, stopping at
// the terminating null, so an empty string sends nothing.
void typeText(QWindow &window, const char *text) {
    for (const char *c = text; *c; ++c)
        QTest::keyClick(&window, *c);
}

// The constructor installs the fixture's api as the global instance before the state exists. The
// destructor destroys the state first and only then clears the global, so the state never outlives
// the instance it was built on, and later tests never see a pointer to this fixture's api after
// the base class destroys it.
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
    // Returns true once busy() is false within 10 s, whether the attempt succeeded or not; callers
    // judge the outcome through error(), the server's request log or loggedIn. If submit rejects
    // the input without going busy, the wait passes on its first check.
    bool submit() {
        state->submit();
        return QTest::qWaitFor([&] { return !state->busy(); }, 10000);
    }
    // Parses the body of the most recent recorded request, so at least one request must have been
    // sent, since last() on an empty list is not allowed.
    Json lastBody() const { return Json::parse(server.requests().last().body.toStdString()); }
};
} // namespace

class TestLoginView : public QObject {
    Q_OBJECT
private slots:
    // looks() switches the theme to dark and the Theme instance lives across test functions, so
    // each test starts from the light theme here.
    void init() { Theme::instance()->setDark(false, false); }

    // Rows with an empty error expect exactly one request to the endpoint of the chosen mode; the
    // other rows expect the message and no request at all.
    void clientSideChecks_data() {
        QTest::addColumn<bool>("isRegister");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error"); // empty: the request goes
        QTest::newRow("blank email") << false << ""
                                     << "secret" << kFill;
        // An email of spaces only counts as blank, so the email is trimmed before the check.
        QTest::newRow("spaces only") << false << "   "
                                     << "secret" << kFill;
        QTest::newRow("no password") << false << "a@b.vn"
                                     << "" << kFill;
        QTest::newRow("register short") << true << "a@b.vn"
                                        << "12345" << kShort;
        // The six-character minimum applies only when registering; signing in with five characters
        // still reaches the server.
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
        // Both endpoints answer with an error so that a request that does go out ends quickly and
        // busy drops; only the fact that it was sent is checked.
        f.server.onJson("POST", "/auth/login", 401, R"({"error":"invalid_credentials"})");
        f.server.onJson("POST", "/auth/register", 409, R"({"error":"email_taken"})");
        f.state->setRegister(isRegister);
        f.state->setEmail(email);
        f.state->setPassword(password);
        QVERIFY(f.submit());
        if (error.isEmpty()) {
            QCOMPARE(f.server.requests().size(), 1);
            // The routes are registered without a prefix but the recorded target carries /v1, so
            // the check expects the Api to send every path under /v1.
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
        // The email gets leading and trailing spaces trimmed, while the password must be sent
        // exactly as typed, inner and outer spaces included.
        f.state->setEmail("  an@orvi.vn ");
        f.state->setPassword(" pass word ");
        QVERIFY(f.submit());
        QVERIFY(f.lastBody() == (Json{{"email", "an@orvi.vn"}, {"password", " pass word "}}));
        QCOMPARE(loggedIn.count(), 1);
        // A successful sign-in stores the access token in the secure store under Api::kTokenKey
        // and leaves no error line.
        QCOMPARE(f.secure.values.value(Api::kTokenKey), QStringLiteral("t1"));
        QCOMPARE(f.state->error(), QString());
    }

    // Each known error code maps to its own message. Unknown codes, an empty body, an HTML page, a
    // 200 without accessToken and JSON that is not an object all fall back to kRetry. needCode is
    // true only for the two second-factor codes.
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
        // A success status alone does not sign in: without an accessToken the attempt counts as
        // failed.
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
        // No failure leaves a token behind, and email and password survive so the learner can
        // press again.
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
        // The first attempt, made before any code was asked for, must not carry a code key at all.
        QVERIFY(!f.lastBody().contains("code"));

        // Registering the same route again makes later requests get the new reply.
        f.server.onJson("POST", "/auth/login", 401, R"({"error":"invalid_2fa"})");
        // Only digits are kept and then cut to six: " 1234 5678" gives 12345678, whose first six
        // digits are 123456.
        f.state->setCode(" 1234 5678");
        QCOMPARE(f.state->code(), QStringLiteral("123456")); // six digits at most, nothing else
        QVERIFY(f.submit());
        QVERIFY(f.lastBody()["code"] == Json("123456"));
        QCOMPARE(f.state->error(), QStringLiteral("Mã 2FA không đúng."));
        // A wrong code keeps needCode true, so the code field stays for another try.
        QVERIFY(f.state->needCode());

        f.server.onJson("POST", "/auth/login", 200, R"({"accessToken":"t2"})");
        QSignalSpy loggedIn(f.state.get(), &LoginViewState::loggedIn);
        f.state->setCode("654321");
        QVERIFY(f.submit());
        // Once a code is set, the body carries all three keys together.
        QVERIFY(f.lastBody() == (Json{{"email", "an@orvi.vn"}, {"password", "secret"}, {"code", "654321"}}));
        QCOMPARE(loggedIn.count(), 1);
    }

    // Switching to register clears needCode, the code and the error, but keeps the email; the
    // button label follows the mode in both directions.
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
        // A 150 ms timeout makes the silent reply end quickly, well inside the 10 s that submit
        // waits.
        f.api.setRequestTimeout(150ms);
        FakeServer::Reply silent;
        silent.neverAnswer = true;
        f.server.on("POST", "/auth/login", silent);
        f.state->setEmail("an@orvi.vn");
        f.state->setPassword("secret");
        f.state->submit();
        QVERIFY(f.state->busy());
        // Waiting until the server has recorded the first request makes the unchanged count below
        // prove that the second press sent nothing.
        QTRY_COMPARE(f.server.requests().size(), 1);
        QVERIFY(f.submit()); // a second press while busy sends nothing
        // A timeout gives kRetry, not kOffline, which is kept for a server that cannot be reached
        // at all.
        QCOMPARE(f.state->error(), kRetry);
        QCOMPARE(f.server.requests().size(), 1);

        MemorySecureStore secure;
        MemoryPreferences prefs;
        // A second Api with its own store and preferences whose base URL refuses connections, used
        // for the kOffline case.
        Api refused(refusedBaseUrl(), &secure, &prefs);
        Api::setInstance(&refused);
        LoginViewState offline;
        offline.setEmail("an@orvi.vn");
        offline.setPassword("secret");
        offline.submit();
        QTRY_VERIFY(!offline.busy());
        QCOMPARE(offline.error(), kOffline);
        // The global is pointed back at f.api before offline and refused are destroyed at the end
        // of the scope, so it never points at a destroyed Api.
        Api::setInstance(&f.api);
    }

    void lockedKeyringSignsInForThisRun() {
        Form f;
        f.server.onJson("POST", "/auth/login", 200, R"({"accessToken":"tok"})");
        f.secure.holdWrites = true; // the unlock prompt is left open
        // After 150 ms of a held write the Api stops waiting on the store and keeps the token for
        // this run only.
        f.api.setStoreWriteLimit(150ms);
        // The notice is held for 300 ms here instead of the default kNoticeHold, which the next
        // line checks is still 4000 ms.
        f.state->setNoticeHold(300ms);
        QCOMPARE(LoginViewState::kNoticeHold, 4000ms);
        QSignalSpy loggedIn(f.state.get(), &LoginViewState::loggedIn);
        f.state->setEmail("an@orvi.vn");
        f.state->setPassword("secret");
        f.state->submit();
        // Past the limit the view's own line says so, and the tabs follow.
        QTRY_COMPARE(f.state->error(), LoginViewState::kSessionOnlyNotice);
        QCOMPARE(f.state->error(),
                 QStringLiteral(
                     "Đã đăng nhập, nhưng phiên này sẽ không được ghi nhớ — lần mở sau cần đăng nhập lại."));
        // While the notice is held loggedIn has not fired; it fires only after the hold, and by
        // then the api holds the token.
        QCOMPARE(loggedIn.count(), 0);
        QTRY_COMPARE(loggedIn.count(), 1);
        QVERIFY(f.api.hasToken());

        // Signed out and in again while the store is still locked: not said twice.
        QVERIFY(QTest::qWaitFor([&] { return !f.state->busy(); }, 5000));
        // finish waits for the logout task to complete before the next sign-in starts.
        auto out = finish(f.api.logout());
        QVERIFY(out->done);
        f.state->submit();
        QTRY_COMPARE(loggedIn.count(), 2);
        // With the store still locked, the second sign-in fires loggedIn without showing the
        // session-only notice again.
        QVERIFY(f.state->error().isEmpty());
        // Lets the store finish what it is holding back before the fixture is torn down.
        f.secure.releaseReads();
    }

    void realViewSignsIn() {
        ViewFixture f;
        f.server.onJson("POST", "/auth/login", 200, R"({"accessToken":"tok-9"})");
        QVERIFY(f.show("qrc:/qt/qml/Orvi/App/RootShell.qml", 900, 760));
        QTRY_VERIFY(f.find("emailField"));
        // The code field stays hidden until the server asks for the second factor.
        QVERIFY(!f.find("codeField")->isVisible());
        // The learner types at once: the email field has the focus when the view appears.
        QTRY_VERIFY(f.find("emailField")->hasActiveFocus());
        // The leading space checks that the view path trims the email as well, matching the body
        // compared below.
        typeText(f.window, " an@orvi.vn");
        QTest::keyClick(&f.window, Qt::Key_Tab);
        QTRY_VERIFY(f.find("passwordField")->hasActiveFocus());
        typeText(f.window, "secret");
        QTest::keyClick(&f.window, Qt::Key_Return);

        // Finding mainWindow means the shell has replaced the sign-in view with the main window.
        QTRY_VERIFY(f.find("mainWindow"));
        QCOMPARE(f.secure.values.value(Api::kTokenKey), QStringLiteral("tok-9"));
        // The main window's first tab starts loading at once: pick the sign-in among the requests.
        QByteArray sent;
        // If several sign-in posts were recorded, the last one wins.
        for (const FakeServer::Request &r : f.server.requests())
            if (r.method == "POST" && r.target.endsWith("/auth/login")) sent = r.body;
        QVERIFY(!sent.isEmpty());
        QVERIFY(Json::parse(sent.toStdString()) == (Json{{"email", "an@orvi.vn"}, {"password", "secret"}}));
    }

    // While a request runs: every field and the selector are disabled, the button shows only the
    // spinner, and Enter sends nothing more. Enter in the code field is what sent it.
    void realViewWhileBusy() {
        ViewFixture f;
        f.server.onJson("POST", "/auth/login", 401, R"({"error":"2fa_required"})");
        QVERIFY(f.show("qrc:/qt/qml/Orvi/App/RootShell.qml", 900, 760));
        QTRY_VERIFY(f.find("emailField"));
        QTRY_VERIFY(f.find("emailField")->hasActiveFocus());
        typeText(f.window, "an@orvi.vn");
        QTest::keyClick(&f.window, Qt::Key_Tab);
        typeText(f.window, "secret");
        QTest::keyClick(&f.window, Qt::Key_Return);
        // After 2fa_required the focus moves to the code field on its own.
        QTRY_VERIFY(f.find("codeField")->hasActiveFocus());

        FakeServer::Reply slow;
        slow.status = 401;
        slow.body = R"({"error":"invalid_2fa"})";
        // The 600 ms delay keeps the second request in flight long enough to inspect the busy
        // form.
        slow.delayMs = 600;
        f.server.on("POST", "/auth/login", slow);
        typeText(f.window, "123456");
        QTest::keyClick(&f.window, Qt::Key_Return);
        // Two recorded requests means the code was sent and the delayed reply is still pending.
        QTRY_COMPARE(f.server.requests().size(), 2);
        const Json body = Json::parse(f.server.requests().last().body.toStdString());
        QVERIFY(body["code"] == Json("123456"));

        auto *button = f.find("submitButton");
        for (const char *name : {"modeSelector", "emailField", "passwordField", "codeField", "submitButton"})
            QVERIFY2(!f.find(name)->isEnabled(), name);
        QVERIFY(!ViewFixture::findIn<QQuickItem>(button, "label")->isVisible());
        QVERIFY(ViewFixture::findIn<QQuickItem>(button, "busySpinner")->isVisible());
        f.shoot("login_busy");
        QTest::keyClick(&f.window, Qt::Key_Return);
        // A click on the button while busy must not send anything either; the count is checked
        // after the reply.
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, button->mapToScene(QPointF(20, 20)).toPoint());

        QTRY_COMPARE(f.find("errorLine")->property("text").toString(), QStringLiteral("Mã 2FA không đúng."));
        QCOMPARE(f.server.requests().size(), 2);
        for (const char *name : {"modeSelector", "emailField", "passwordField", "codeField", "submitButton"})
            QVERIFY2(f.find(name)->isEnabled(), name);
        QVERIFY(ViewFixture::findIn<QQuickItem>(button, "label")->isVisible());
        QVERIFY(!ViewFixture::findIn<QQuickItem>(button, "busySpinner")->isVisible());
    }

    // The fields stay where the learner looks when the error line or the code field appears.
    void fieldsStayStill_data() {
        QTest::addColumn<int>("height");
        QTest::newRow("tall window") << 900;
        QTest::newRow("short window") << 520;
    }
    void fieldsStayStill() {
        QFETCH(int, height);
        ViewFixture f;
        f.server.onJson("POST", "/auth/login", 401, R"({"error":"2fa_required"})");
        QVERIFY(f.show("qrc:/qt/qml/Orvi/App/RootShell.qml", 900, height));
        QTRY_VERIFY(f.find("emailField"));
        auto *email = f.find("emailField");
        auto *button = f.find("submitButton");
        // Positions are taken before the error line or the code field exist, as the reference for
        // later.
        const QPointF idle = email->mapToScene(QPointF(0, 0));
        const QPointF idleButton = button->mapToScene(QPointF(0, 0));

        // Clicking with both fields empty shows kFill without any request.
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, button->mapToScene(QPointF(20, 20)).toPoint());
        QTRY_VERIFY(f.find("errorLine")->isVisible()); // "Nhập email và mật khẩu."
        QCOMPARE(email->mapToScene(QPointF(0, 0)), idle);
        QCOMPARE(button->mapToScene(QPointF(0, 0)), idleButton);

        email->forceActiveFocus(); // the click gave the focus to the button
        typeText(f.window, "an@orvi.vn");
        QTest::keyClick(&f.window, Qt::Key_Tab);
        typeText(f.window, "secret");
        QTest::keyClick(&f.window, Qt::Key_Return);
        QTRY_VERIFY(f.find("codeField")->isVisible());
        // Waiting for the field to be enabled means the request has finished and the layout has
        // settled before comparing.
        QTRY_VERIFY(email->isEnabled());
        QCOMPARE(email->mapToScene(QPointF(0, 0)), idle);
        // In a short window the page scrolls down to the end of the card.
        auto *scroller = f.find("scroller");
        auto *error = f.find("errorLine");
        // Maps the bottom edge of the error line into the scroller's content coordinates.
        const QPointF end = error->mapToItem(scroller->property("contentItem").value<QQuickItem *>(),
                                             QPointF(0, error->height()));
        // At least 24 px must stay below the error line inside the content; an error line ending
        // at 600 needs a contentHeight of 624 or more.
        QVERIFY(end.y() + 24 <= scroller->property("contentHeight").toReal());
    }

    // The sign-in view light and dark, compact and wide, for looking at.
    void looks_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::newRow("light compact") << false << 420;
        QTest::newRow("light wide") << false << 1100;
        QTest::newRow("dark compact") << true << 420;
        QTest::newRow("dark wide") << true << 1100;
    }
    void looks() {
        QFETCH(bool, dark);
        QFETCH(int, width);
        // The theme is set before the fixture loads the view so it appears in that theme from the
        // start.
        Theme::instance()->setDark(dark, false);
        ViewFixture f;
        f.server.onJson("POST", "/auth/login", 401, R"({"error":"2fa_required"})");
        QVERIFY(f.show("qrc:/qt/qml/Orvi/App/RootShell.qml", width, 800));
        QTRY_VERIFY(f.find("emailField"));
        // For example dark at width 420 gives login_dark_compact, since any width under 600 counts
        // as compact.
        const QString name =
            QStringLiteral("login_%1_%2").arg(dark ? "dark" : "light", width < 600 ? "compact" : "wide");
        f.shoot(name);
        typeText(f.window, "an@orvi.vn");
        QTest::keyClick(&f.window, Qt::Key_Tab);
        typeText(f.window, "secret");
        QTest::keyClick(&f.window, Qt::Key_Return);
        QTRY_VERIFY(f.find("codeField")->isVisible());
        f.shoot(name + "_2fa");
        // The form is at most 380 wide, centred, and fits the window.
        const QRectF email =
            f.find("emailField")->mapRectToScene(QRectF(0, 0, f.find("emailField")->width(), 1));
        // The email field's scene width must not exceed 380 − 48 = 332 px.
        QVERIFY(email.width() <= 380 - 48);
        // The field's centre must lie within 1 px of the window's middle, for example 550 for a
        // width of 1100.
        QVERIFY(qAbs(email.center().x() - width / 2.0) <= 1);
    }

    void realViewShowsCodeField() {
        ViewFixture f;
        f.server.onJson("POST", "/auth/login", 401, R"({"error":"2fa_required"})");
        QVERIFY(f.show("qrc:/qt/qml/Orvi/App/RootShell.qml", 900, 760));
        QTRY_VERIFY(f.find("emailField"));
        // Reaches the LoginViewState behind the view through the loginSlot's item and its form
        // property.
        auto *form = f.find("loginSlot")
                         ->property("item")
                         .value<QQuickItem *>()
                         ->property("form")
                         .value<LoginViewState *>();
        QVERIFY(form);
        // Values set on the state directly must show up in the fields, as the email check below
        // confirms.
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

    // The code field takes digits only, six at most, typed or pasted.
    void theCodeFieldTakesSixDigits() {
        ViewFixture f;
        f.server.onJson("POST", "/auth/login", 401, R"({"error":"2fa_required"})");
        QVERIFY(f.show("qrc:/qt/qml/Orvi/App/RootShell.qml", 900, 760));
        QTRY_VERIFY(f.find("emailField") && f.find("emailField")->hasActiveFocus());
        typeText(f.window, "an@orvi.vn");
        QTest::keyClick(&f.window, Qt::Key_Tab);
        typeText(f.window, "secret");
        QTest::keyClick(&f.window, Qt::Key_Return);
        QTRY_VERIFY(f.find("codeField")->hasActiveFocus());
        // Letters, the space and the dash are dropped, giving 123456789, and typing stops counting
        // after six digits: 123456.
        typeText(f.window, "12ab3 4-56789");
        QCOMPARE(f.find("codeField")->property("text").toString(), QStringLiteral("123456"));
        auto *form = f.find("loginSlot")
                         ->property("item")
                         .value<QQuickItem *>()
                         ->property("form")
                         .value<LoginViewState *>();
        QCOMPARE(form->code(), QStringLiteral("123456"));
        // What reaches the state another way (a paste) is held to the same rule.
        form->setCode(QStringLiteral(" 98x76 54 32"));
        QCOMPARE(form->code(), QStringLiteral("987654"));
    }

    // After "Nhập email và mật khẩu." the keyboard is in the first field that is empty, whether
    // the button or Enter sent the form.
    void theEmptyFieldTakesTheFocus_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("byButton");
        QTest::addColumn<QString>("focused");
        QTest::newRow("both empty, button") << ""
                                            << "" << true << "emailField";
        QTest::newRow("email blank, button") << "   "
                                             << "secret" << true << "emailField";
        QTest::newRow("password empty, button") << "an@orvi.vn"
                                                << "" << true << "passwordField";
        QTest::newRow("email empty, Enter in the password") << ""
                                                            << "secret" << false << "emailField";
    }
    void theEmptyFieldTakesTheFocus() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, byButton);
        QFETCH(QString, focused);
        ViewFixture f;
        // No route is registered, so any request that went out would show in the final empty
        // check.
        QVERIFY(f.show("qrc:/qt/qml/Orvi/App/RootShell.qml", 900, 760));
        QTRY_VERIFY(f.find("emailField") && f.find("emailField")->hasActiveFocus());
        auto *form = f.find("loginSlot")
                         ->property("item")
                         .value<QQuickItem *>()
                         ->property("form")
                         .value<LoginViewState *>();
        form->setEmail(email);
        form->setPassword(password);
        if (byButton) {
            QTest::mouseClick(&f.window, Qt::LeftButton, {},
                              f.find("submitButton")->mapToScene(QPointF(20, 20)).toPoint());
        } else {
            // The focus is put on the password field so that Return submits from there rather than
            // through the button.
            f.find("passwordField")->forceActiveFocus();
            QTest::keyClick(&f.window, Qt::Key_Return);
        }
        QTRY_COMPARE(f.find("errorLine")->property("text").toString(), kFill);
        QTRY_VERIFY(f.find(focused)->hasActiveFocus());
        QVERIFY(f.server.requests().isEmpty());
    }
};

// Builds the application object and runs every private slot in declaration order, each _data slot
// feeding its test; the moc include is needed because the Q_OBJECT class lives in this source
// file.
QTEST_MAIN(TestLoginView)
#include "tst_login_view.moc"
