// The development service end to end: a real process on a free loopback port, driven over
// HTTP the way the client drives it.
#include "devserver_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// 09:00 on 12 March 2024 in the service's zone (UTC+7): well inside one local day.
const QString kNow = "2024-03-12T09:00:00+07:00";
// The same instant as kNow, in seconds since the epoch. at() and every due-date bound below add
// offsets to it, so kNow and kNowEpoch must change together.
constexpr std::int64_t kNowEpoch = 1710208800;

// Gives the service clock value for an offset from kNow, as decimal epoch seconds, in the form the
// "--now" commands and start() take here. For example, at(-30) gives "1710208770", one 30-second
// step earlier, and at(86400) gives the next day.
QString at(std::int64_t offsetSeconds) {
    return QString::number(kNowEpoch + offsetSeconds);
}

// Turns a due timestamp from a reply into epoch seconds, so it can be compared with sums built on
// kNowEpoch. The trailing Z makes Qt read the time as UTC, whatever zone the service uses for its
// days.
std::int64_t epochOf(const std::string &iso) {
    // The service writes "YYYY-MM-DDTHH:MM:SSZ".
    QDateTime t = QDateTime::fromString(QString::fromStdString(iso), Qt::ISODate);
    return t.toSecsSinceEpoch();
}

// A body in the chunked framing, in pieces of `piece` bytes.
std::string chunked(const std::string &body, size_t piece) {
    // Each piece is prefixed with its length in lower-case hex and CRLF, and followed by CRLF; the
    // last piece may be shorter. For example, chunked("abcdefg", 5) gives
    // "5\r\nabcde\r\n2\r\nfg\r\n0\r\n\r\n". An empty body gives only the terminator.
    std::string out;
    char size[32];
    for (size_t i = 0; i < body.size(); i += piece) {
        const std::string part = body.substr(i, piece);
        // "%zx" prints the size_t length in hex, so a 65536-byte piece is framed as "10000\r\n".
        // Thirty-two bytes hold any 64-bit hex length plus CRLF and the terminator.
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size + part + "\r\n";
    }
    // The zero-length chunk and the empty trailer line end the body. Without them a server would
    // keep waiting for more chunks.
    return out + "0\r\n\r\n";
}

// Builds count filler headers, X-Pad-0 upward, each with a value of width bytes. The tests can
// then reach the header-count limit and the header-size limit apart: padHeaders(150, 4) is many
// short lines, while padHeaders(4, 5000) is about 20 KB in only four lines.
std::vector<std::string> padHeaders(int count, size_t width) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back("X-Pad-" + std::to_string(i) + ": " + std::string(width, 'p'));
    return out;
}

// Concatenates the raw bytes of every file the database glob matches, including any companion
// files beside the main one. The tests can then search the data at rest for plaintext. A file that
// fails to open is skipped without notice.
QByteArray dataFiles(const QString &dir) {
    QByteArray all;
    for (const QString &name : QDir(dir).entryList({"orvi.sqlite3*"}, QDir::Files)) {
        QFile f(dir + "/" + name);
        if (f.open(QIODevice::ReadOnly)) all += f.readAll();
    }
    return all;
}

} // namespace

// Each private slot is one Qt Test case, and a slot ending in _data fills the row table for the
// slot of the same name. Most cases share m_server, which is started once with demo data and keeps
// its state from case to case, so each case registers addresses of its own. Cases that need other
// flags or another clock start a DevServerProcess in their own subfolder of m_dir.
class TestDevserverApi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void registerValidates_data();
    void registerValidates();
    void loginChecksPasswordAndIssuesFreshTokens();
    void secondFactorAcceptsCurrentAndPreviousStepOnce();
    void failedSignInsAreLimitedPerAccount_data();
    void failedSignInsAreLimitedPerAccount();
    void wrongPairingCodesAreLimited();
    void passwordHashesWaitForASlot_data();
    void passwordHashesWaitForASlot();
    void routesNeedAToken_data();
    void routesNeedAToken();
    void badInputIsRejectedWithoutHarm_data();
    void badInputIsRejectedWithoutHarm();
    void requestsAreScreenedBeforeTheirBody_data();
    void requestsAreScreenedBeforeTheirBody();
    void slowClientsAreDroppedWithoutStarvingOthers();
    void descriptorsKeepAReserve();
    void slowReadersDoNotHoldWorkers();
    void signOutEndsTheToken();
    void guessingIsLimitedPerOrigin();
    void audioCacheIsBounded();
    void settingsKeepTheOwnKeySecret();
    void profileValidatesAge_data();
    void profileValidatesAge();
    void pairingCodesAreSingleUseAndExpire();
    void vocabDedupesAndIsolatesLearners();
    void vocabPagesByCursor();
    void vocabDedupesAcrossUnicodeCase_data();
    void vocabDedupesAcrossUnicodeCase();
    void unusedTokensExpireAfterThirtyDays();
    void translateUsesTheGlossary_data();
    void translateUsesTheGlossary();
    void dictionaryGroupsSensesAndServesAudio();
    void schedulerAndStreakFollowTheClock();
    void audioLinksNameTheNormalisedWord();
    void audioRangesAreBounded_data();
    void audioRangesAreBounded();
    void requestLogEscapesControlCharacters();
    void fortyEasyReviewsStayWithinACentury();
    void concurrentStartsShareOneSchemaAndKey();
    void dataFolderModeIsSetOnlyWhenCreated_data();
    void dataFolderModeIsSetOnlyWhenCreated();
    void demoSeedIsIdempotent();
    void demoWordsFillALargeWordbook();
    void stopsCleanlyOnSignals_data();
    void stopsCleanlyOnSignals();
    void refusesNonLoopbackAddresses_data();
    void refusesNonLoopbackAddresses();

private:
    std::string signUp(DevServerProcess &s, const std::string &email);
    std::string login(const std::string &email, const std::string &password, const std::string &code = {});

    // Declared before m_server, so it is destroyed after m_server. The temporary folder is removed
    // only once the process object using it is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<DevServerProcess> m_server;
};

// Starts the shared service at kNow with the demo accounts seeded. On failure, the service's
// stderr becomes the failure message.
void TestDevserverApi::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<DevServerProcess>(m_dir.path() + "/main");
    QVERIFY2(m_server->start(kNow, {"--demo"}), qPrintable(m_server->stderrText()));
}

// Destroys the shared process object at the end of the run, before m_dir's folder is removed.
void TestDevserverApi::cleanupTestCase() {
    m_server.reset();
}

// Returns an empty string for any status other than 201, so callers can
// QVERIFY(!signUp(...).empty()). It takes the server as a parameter so per-test servers can use
// it; login() only talks to m_server.
std::string TestDevserverApi::signUp(DevServerProcess &s, const std::string &email) {
    const Reply r = s.call("POST", "/auth/register", Json{{"email", email}, {"password", "secret-pass"}});
    if (r.status != 201) return {};
    return r.json.value("accessToken", "");
}

// Returns the access token on 200, and otherwise the error code from the reply. Callers tell the
// two apart by comparing with an error name, or by checking the token length of at least 43. The
// "code" field is sent only when a code is given.
std::string TestDevserverApi::login(const std::string &email, const std::string &password,
                                    const std::string &code) {
    Json body = {{"email", email}, {"password", password}};
    if (!code.empty()) body["code"] = code;
    const Reply r = m_server->call("POST", "/auth/login", body);
    return r.status == 200 ? r.json.value("accessToken", "") : r.error();
}

// Password length is counted in characters, not bytes. "mậtkhẩ" is six characters but ten UTF-8
// bytes and is accepted, while the five-byte "12345" is refused. Address uniqueness ignores case,
// so the upper-case row collides with the seeded demo account. Wrong JSON types or missing fields
// give bad_request; badly formed addresses give invalid_email.
void TestDevserverApi::registerValidates_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("valid") << QByteArray(R"({"email":"lan@orvi.test","password":"123456"})") << 201 << "";
    QTest::newRow("six letters with diacritics")
        << QByteArray(R"({"email":"minh@orvi.test","password":"mậtkhẩ"})") << 201 << "";
    QTest::newRow("taken, other case")
        << QByteArray(R"({"email":"DEMO@orvi.test","password":"123456"})") << 409 << "email_taken";
    QTest::newRow("five characters") << QByteArray(R"({"email":"hoa@orvi.test","password":"12345"})") << 400
                                     << "weak_password";
    QTest::newRow("no at sign") << QByteArray(R"({"email":"hoa.orvi.test","password":"123456"})") << 400
                                << "invalid_email";
    QTest::newRow("no domain dot") << QByteArray(R"({"email":"hoa@orvi","password":"123456"})") << 400
                                   << "invalid_email";
    QTest::newRow("space inside") << QByteArray(R"({"email":"h oa@orvi.test","password":"123456"})") << 400
                                  << "invalid_email";
    QTest::newRow("password not text")
        << QByteArray(R"({"email":"hoa@orvi.test","password":123456})") << 400 << "bad_request";
    QTest::newRow("email missing") << QByteArray(R"({"password":"123456"})") << 400 << "bad_request";
}

void TestDevserverApi::registerValidates() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    // callRaw sends the table's bytes unchanged, which lets the "password not text" row send a
    // JSON number instead of a string.
    const Reply r = m_server->callRaw("POST", "/auth/register", body.toStdString());
    QCOMPARE(r.status, status);
    // The content type is checked for refusals as well as successes, so error bodies are also
    // declared JSON.
    QCOMPARE(r.header("Content-Type"), std::string("application/json; charset=utf-8"));
    if (status == 201) {
        const std::string token = r.json.value("accessToken", "");
        // Thirty-two random bytes give 43 Base64 characters without padding and 44 with it, so ">=
        // 43" accepts either form.
        QVERIFY(token.size() >= 43); // 256 bits in Base64
        // The token from registration works at once on a protected route, without a separate
        // sign-in.
        QCOMPARE(m_server->call("GET", "/vocab", std::nullopt, token).status, 200);
    } else {
        QCOMPARE(QString::fromStdString(r.error()), error);
    }
}

// The second sign-in uses a padded, upper-case address, so addresses are trimmed and compared
// without case. Passwords, by contrast, must match exactly, down to case and a leading space. Two
// sign-ins give two different tokens, and an unknown address gets the same error as a wrong
// password.
void TestDevserverApi::loginChecksPasswordAndIssuesFreshTokens() {
    QVERIFY(!signUp(*m_server, "an@orvi.test").empty());
    const std::string first = login("an@orvi.test", "secret-pass");
    const std::string second = login(" AN@orvi.test ", "secret-pass");
    QVERIFY(first.size() >= 43);
    QVERIFY(second.size() >= 43);
    QVERIFY(first != second);
    QCOMPARE(m_server->call("GET", "/srs/stats", std::nullopt, second).status, 200);

    QCOMPARE(login("an@orvi.test", "secret-pasS"), std::string("invalid_credentials"));
    QCOMPARE(login("an@orvi.test", " secret-pass"), std::string("invalid_credentials"));
    QCOMPARE(login("nobody@orvi.test", "secret-pass"), std::string("invalid_credentials"));

    // Only digests are stored: neither the tokens nor the password are in the database.
    const QByteArray files = dataFiles(m_server->dataDir());
    // Guards against a check that passes for nothing: if the glob matched no file, every "does not
    // contain" check below would pass trivially.
    QVERIFY(!files.isEmpty());
    QVERIFY(!files.contains(QByteArray::fromStdString(first)));
    QVERIFY(!files.contains(QByteArray::fromStdString(second)));
    QVERIFY(!files.contains("secret-pass"));
}

// Two-factor sign-in with time-based codes. The "totp" command prints the account's code for a
// given service time, and the offsets show 30-second steps: -30 is the previous step and -60 is
// two steps old. The order of the sign-ins matters: the previous step must be used before the
// current one, because once a later step is used an earlier step is refused.
void TestDevserverApi::secondFactorAcceptsCurrentAndPreviousStepOnce() {
    const std::string email = "demo2fa@orvi.test";
    const auto codeAt = [&](std::int64_t offset) {
        return m_server->runCommand({"totp", QString::fromStdString(email), "--now", at(offset)})
            .toStdString();
    };
    // Codes are six characters long. The check also fails at once if the command printed nothing.
    QCOMPARE(codeAt(0).size(), size_t(6));
    // The right password without a code is not refused as invalid; the reply asks for a second
    // factor.
    QCOMPARE(login(email, "orvi-demo"), std::string("2fa_required"));
    // A wrong password gives invalid_credentials even with a valid code, so the code does not
    // stand in for the password.
    QCOMPARE(login(email, "wrong-password", codeAt(0)), std::string("invalid_credentials"));
    QCOMPARE(login(email, "orvi-demo", codeAt(-60)), std::string("invalid_2fa")); // two steps old
    // A code that is not six digits is refused like a wrong one.
    QCOMPARE(login(email, "orvi-demo", "12345a"), std::string("invalid_2fa"));
    QVERIFY(login(email, "orvi-demo", codeAt(-30)).size() >= 43); // previous step
    QVERIFY(login(email, "orvi-demo", codeAt(0)).size() >= 43);   // current step
    // Each code works once, and once a step is used an earlier one no longer does.
    QCOMPARE(login(email, "orvi-demo", codeAt(0)), std::string("invalid_2fa"));
    QCOMPARE(login(email, "orvi-demo", codeAt(-30)), std::string("invalid_2fa"));
    // The account without a second factor never asks for one.
    QVERIFY(login("demo@orvi.test", "orvi-demo").size() >= 43);
}

// Three kinds of failure are counted against the address: wrong passwords on an existing account,
// wrong codes after the right password, and any attempt on an address with no account. The count
// is kept per address, whether or not the account exists.
void TestDevserverApi::failedSignInsAreLimitedPerAccount_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("secondFactor"); // the failures are wrong codes after the right password
    QTest::addColumn<bool>("exists");
    QTest::newRow("wrong passwords") << "limit@orvi.test" << false << true;
    QTest::newRow("wrong second-factor codes") << "demo2fa@orvi.test" << true << true;
    QTest::newRow("unknown address") << "nobody@orvi.test" << false << false;
}

void TestDevserverApi::failedSignInsAreLimitedPerAccount() {
    QFETCH(QString, email);
    QFETCH(bool, secondFactor);
    QFETCH(bool, exists);
    // Each row gets its own data folder, named from its data tag with spaces turned into hyphens,
    // for example "limits-wrong-second-factor-codes". Counts and accounts therefore do not carry
    // over between rows.
    DevServerProcess s(m_dir.path() + "/limits-" +
                       QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'));
    // The limits are three failures per 600-second window. The asserts below bear this out: the
    // fourth attempt gets 429 with Retry-After 600, the limit still holds at +599, and it is
    // lifted at +600.
    QStringList options = {"--attempt-limits", "sign-in=3/600"};
    if (secondFactor) options << "--demo";
    QVERIFY(s.start(kNow, options));
    const std::string who = email.toStdString();
    const std::string password = secondFactor ? "orvi-demo" : "secret-pass";
    if (exists && !secondFactor) QVERIFY(!signUp(s, who).empty());
    QVERIFY(!signUp(s, "other@orvi.test").empty());
    const auto codeAt = [&](std::int64_t offset) {
        return s.runCommand({"totp", email, "--now", at(offset)}).toStdString();
    };
    // A code none of the steps in the window accepts.
    std::string wrongCode = "000000";
    if (secondFactor)
        while (wrongCode == codeAt(-30) || wrongCode == codeAt(0) || wrongCode == codeAt(30))
            wrongCode[5]++;
    // Matches the offset the service was last started at, so codeAt(clock) gives a code that is
    // current for the restarted service.
    std::int64_t clock = 0; // the service's clock, as an offset from kNow
    const auto attempt = [&](const std::string &address, bool right) {
        // In the two-factor row the right password is always sent and only the code varies. In the
        // other rows a failure sends "wrong-pass".
        Json body = {{"email", address}, {"password", right || secondFactor ? password : "wrong-pass"}};
        if (secondFactor) body["code"] = right ? codeAt(clock) : wrongCode;
        return s.call("POST", "/auth/login", body);
    };

    // Exactly three failures, which fill the window.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(attempt(who, false).status, 401);
    // Past the limit the answer comes at once, even for the right password and code, and in
    // any letter case of the address.
    for (const std::string &address : {who, email.toUpper().toStdString()}) {
        // For existing accounts this sends fully correct credentials and is still refused, so the
        // limit answers before the credentials are checked. The upper-case form of the address
        // shares the same count.
        const Reply r = attempt(address, exists);
        QCOMPARE(r.status, 429);
        QCOMPARE(r.error(), std::string("too_many_attempts"));
        // The whole 600-second window is reported, since the service's clock has not moved since
        // the failures.
        QCOMPARE(r.header("Retry-After"), std::string("600"));
    }
    // Other accounts are untouched.
    QCOMPARE(
        s.call("POST", "/auth/login", Json{{"email", "other@orvi.test"}, {"password", "secret-pass"}}).status,
        200);

    // The window follows the service's clock, across restarts.
    for (const std::int64_t later : {599, 600}) {
        // A clean stop exits with status 0; anything else fails the case here.
        QCOMPARE(s.stop(), 0);
        clock = later;
        QVERIFY(s.start(at(later), options));
        QCOMPARE(attempt(who, exists).status, later < 600 ? 429 : exists ? 200 : 401);
    }
}

// Two limits on wrong pairing codes: "pair" per account (three per 60 s) and "pair-all" across all
// accounts (five per 60 s). Trace: account a spends three wrong codes and its fourth try is
// refused. Account b then gets two wrong codes, making five failures in all, so b's third try is
// refused.
void TestDevserverApi::wrongPairingCodesAreLimited() {
    DevServerProcess s(m_dir.path() + "/pair-limits");
    const QStringList options = {"--attempt-limits", "pair=3/60,pair-all=5/60"};
    QVERIFY(s.start(kNow, options));
    const std::string a = signUp(s, "pair-a@orvi.test"), b = signUp(s, "pair-b@orvi.test");
    const std::string live = s.runCommand({"pair-code", "--now", kNow}).toStdString();
    QCOMPARE(live.size(), size_t(6));
    const std::string wrong = live == "000000" ? "000001" : "000000";
    const auto bind = [&](const std::string &code, const std::string &token) {
        return s.call("POST", "/dodidev/device/bind", Json{{"code", code}}, token);
    };
    for (int i = 0; i < 3; ++i)
        QCOMPARE(bind(wrong, a).error(), std::string("invalid_code"));
    Reply r = bind(live, a); // past the limit even the live code is refused
    QCOMPARE(r.status, 429);
    QCOMPARE(r.error(), std::string("too_many_attempts"));
    QVERIFY(!r.header("Retry-After").empty());
    // Another account has its own count, until all accounts together reach theirs.
    QCOMPARE(bind(wrong, b).error(), std::string("invalid_code"));
    QCOMPARE(bind(wrong, b).error(), std::string("invalid_code"));
    QCOMPARE(bind(wrong, b).status, 429);

    QCOMPARE(s.stop(), 0);
    // Sixty seconds later the windows have passed and the code issued at kNow still binds.
    QVERIFY(s.start(at(60), options));
    QCOMPARE(bind(live, a).status, 200);
}

// With one hash slot and "--hash-wait 0", a sign-in that finds the slot taken gets 503 "busy" at
// once. With a 30-second wait, all eight sign-ins queue for the slot and each gets the ordinary
// 401.
void TestDevserverApi::passwordHashesWaitForASlot_data() {
    QTest::addColumn<QString>("wait");
    QTest::addColumn<bool>("someBusy");
    QTest::newRow("no waiting") << "0" << true;
    QTest::newRow("long enough a wait") << "30" << false;
}

void TestDevserverApi::passwordHashesWaitForASlot() {
    QFETCH(QString, wait);
    QFETCH(bool, someBusy);
    DevServerProcess s(m_dir.path() + "/hash-slots");
    QVERIFY(s.start(kNow, {"--hash-slots", "1", "--hash-wait", wait}));
    // Sign-ins at once, to distinct unknown addresses so that no attempt limit is near.
    constexpr int kParallel = 8;
    std::vector<int> statuses(kParallel);
    std::vector<std::string> errors(kParallel);
    std::vector<std::thread> threads;
    for (int i = 0; i < kParallel; ++i)
        threads.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", s.port());
            client.set_read_timeout(60, 0);
            const Json body = {{"email", "parallel" + std::to_string(i) + "@orvi.test"},
                               {"password", "123456"}};
            // If the request fails outright, statuses[i] stays 0 and the check below prints that
            // 0. The body is parsed with exceptions turned off.
            if (auto r = client.Post("/v1/auth/login", body.dump(), "application/json")) {
                statuses[i] = r->status;
                errors[i] = Json::parse(r->body, nullptr, false).value("error", "");
            }
        });
    for (auto &t : threads)
        t.join();
    int busy = 0;
    for (int i = 0; i < kParallel; ++i) {
        QVERIFY2(statuses[i] == 401 || (statuses[i] == 503 && errors[i] == "busy"),
                 qPrintable(QString::number(statuses[i])));
        busy += statuses[i] == 503;
    }
    // The queue must produce at least one 503 when the wait is zero, and none when the wait is
    // long enough.
    QCOMPARE(busy > 0, someBusy);
    // Whatever the wait, at least one sign-in gets the slot, so not every answer can be "busy".
    QVERIFY(busy < kParallel);
}

// Besides the protected routes, the table holds an unknown path and an audio link with a bad
// signature. Both also get 401, so the token check comes before routing.
void TestDevserverApi::routesNeedAToken_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    const char *routes[][2] = {
        {"GET", "/settings"},
        {"PATCH", "/settings"},
        {"GET", "/class/profile/me"},
        {"PUT", "/class/profile/me"},
        {"GET", "/dodidev/device/mine"},
        {"POST", "/dodidev/device/bind"},
        {"POST", "/dodidev/device/unbind"},
        {"POST", "/translate"},
        {"GET", "/vocab?limit=200"},
        {"POST", "/vocab"},
        {"DELETE", "/vocab/1"},
        {"GET", "/dictionary/lookup?word=book"},
        {"GET", "/srs/stats"},
        {"GET", "/srs/due?limit=50"},
        {"POST", "/srs/1/review"},
        {"GET", "/no/such/route"},
        {"GET", "/audio/us/book.wav?sig=00"},
    };
    for (const auto &r : routes)
        QTest::addRow("%s %s", r[0], r[1]) << r[0] << r[1];
}

void TestDevserverApi::routesNeedAToken() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    // Two cases: no token at all, and a well-formed token of Base64 length that this service never
    // issued. callRaw sends the "{}" body even on GET and DELETE; it has no effect here.
    for (const std::string token : {"", "not-a-token-this-service-issued-aaaaaaaaaaaaaaaa"}) {
        const Reply r = m_server->callRaw(method.toStdString(), path.toStdString(), "{}", token);
        QCOMPARE(r.status, 401);
        QCOMPARE(r.error(), std::string("unauthorized"));
        QCOMPARE(r.header("Content-Type"), std::string("application/json; charset=utf-8"));
    }
}

// Parse and type errors give bad_request, while rule errors have their own codes (invalid_term,
// invalid_grade). Size is checked at two levels: the 9 MiB body is over the body limit
// (payload_too_large), while 6000 characters pass the body limit but exceed the text limit
// (text_too_long). The 100000-deep nesting must be refused as bad_request, and the stats call
// afterwards shows the service still answers.
void TestDevserverApi::badInputIsRejectedWithoutHarm_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::newRow("not JSON") << "POST"
                              << "/vocab" << QByteArray("{\"term\": ") << 400 << "bad_request";
    QTest::newRow("array, not object") << "POST"
                                       << "/translate" << QByteArray("[\"book\"]") << 400 << "bad_request";
    QTest::newRow("term is a number") << "POST"
                                      << "/vocab" << QByteArray(R"({"term": 42})") << 400 << "bad_request";
    QTest::newRow("empty term") << "POST"
                                << "/vocab" << QByteArray(R"({"term": "   "})") << 400 << "invalid_term";
    QTest::newRow("unknown source") << "POST"
                                    << "/vocab" << QByteArray(R"({"term":"x","sourceType":"web"})") << 400
                                    << "bad_request";
    QTest::newRow("deep nesting") << "POST"
                                  << "/translate"
                                  << QByteArray(R"({"text":)") + QByteArray(100000, '[') +
                                         QByteArray(100000, ']') + "}"
                                  << 400 << "bad_request";
    QTest::newRow("huge body") << "POST"
                               << "/translate"
                               << QByteArray(R"({"text":")") + QByteArray(9 * 1024 * 1024, 'a') + "\"}" << 413
                               << "payload_too_large";
    QTest::newRow("text too long") << "POST"
                                   << "/translate"
                                   << QByteArray(R"({"text":")") + QByteArray(6000, 'a') + "\"}" << 413
                                   << "text_too_long";
    QTest::newRow("mode unknown") << "POST"
                                  << "/translate" << QByteArray(R"({"text":"a","mode":"poem"})") << 400
                                  << "bad_request";
    QTest::newRow("grade unknown") << "POST"
                                   << "/srs/1/review" << QByteArray(R"({"grade":"great"})") << 400
                                   << "invalid_grade";
    QTest::newRow("grade missing") << "POST"
                                   << "/srs/1/review" << QByteArray("{}") << 400 << "bad_request";
    QTest::newRow("limit not a number") << "GET"
                                        << "/vocab?limit=lots" << QByteArray() << 400 << "bad_request";
    QTest::newRow("invalid UTF-8") << "POST"
                                   << "/translate" << QByteArray("{\"text\":\"\xc3\x28\"}") << 400
                                   << "bad_request";
    // A non-numeric word id is not treated as a malformed request: it gets 404 like an id that
    // does not exist.
    QTest::newRow("no such word id") << "DELETE"
                                     << "/vocab/99999" << QByteArray() << 404 << "not_found";
    QTest::newRow("word id not a number") << "DELETE"
                                          << "/vocab/abc" << QByteArray() << 404 << "not_found";
}

void TestDevserverApi::badInputIsRejectedWithoutHarm() {
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, error);
    // Static, so the demo sign-in happens once and its token serves every row. The demo account
    // has no second factor, so login() returns a token.
    static const std::string token = login("demo@orvi.test", "orvi-demo");
    const Reply r = m_server->callRaw(method.toStdString(), path.toStdString(), body.toStdString(), token);
    QCOMPARE(r.status, status);
    QCOMPARE(QString::fromStdString(r.error()), error);
    QCOMPARE(r.header("Content-Type"), std::string("application/json; charset=utf-8"));
    // After each row the same token still gets 200. Neither the session nor the service was
    // disturbed by the bad input.
    QCOMPARE(m_server->call("GET", "/srs/stats", std::nullopt, token).status, 200);
}

// The rows are whole HTTP requests built as text. "{TOKEN}" stands where the bearer token goes and
// is filled in by the test slot, which signs in. keepsConnection says whether the service may keep
// the connection open after its answer. That is only allowed where the request's framing was read
// to its end.
void TestDevserverApi::requestsAreScreenedBeforeTheirBody_data() {
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("keepsConnection");
    const std::string host = "Host: 127.0.0.1", auth = "Authorization: Bearer {TOKEN}",
                      json = "Content-Type: application/json", body = R"({"text":"water"})";
    const auto length = [](const std::string &b) { return "Content-Length: " + std::to_string(b.size()); };
    const auto row = [](const char *name, const std::string &request, int status, const char *error,
                        bool keeps) {
        QTest::newRow(name) << QByteArray::fromStdString(request) << status << QString(error) << keeps;
    };
    // translate() puts Authorization first and stats() puts it last, so header order varies
    // between rows without changing the result.
    const auto translate = [&](std::vector<std::string> headers, const std::string &b) {
        headers.insert(headers.begin(), auth);
        return rawRequest("POST", "/v1/translate", headers, b);
    };
    const auto stats = [&](std::vector<std::string> headers) {
        headers.push_back(auth);
        return rawRequest("GET", "/v1/srs/stats", headers);
    };

    // The accepted forms: an exact JSON type; the type in other letter case with a charset
    // parameter; a chunked body; and bodiless requests with or without a type.
    row("JSON body", translate({host, json, length(body)}, body), 200, "", true);
    row("JSON with charset, other case",
        translate({host, "Content-Type: Application/JSON; charset=utf-8", length(body)}, body), 200, "",
        true);
    row("chunked JSON body", translate({host, json, "Transfer-Encoding: chunked"}, chunked(body, 5)), 200, "",
        true);
    row("bodiless GET without a type", stats({host}), 200, "", true);
    row("bodiless GET with the client's type", stats({host, json}), 200, "", true);
    row("bodiless DELETE with the client's type", rawRequest("DELETE", "/v1/vocab/99999", {host, json, auth}),
        404, "not_found", true);
    // With neither a length nor chunking, a POST has an empty body. It is refused as bad_request,
    // but its framing is clear, so the connection stays open.
    row("POST that declares no length has no body", translate({host, json}, ""), 400, "bad_request", true);

    // What a web page can send without a preflight.
    row("text/plain body", translate({host, "Content-Type: text/plain", length(body)}, body), 415,
        "unsupported_media_type", false);
    // A length of 7 matches "text=aa" exactly, so only the type causes the 415.
    row("form body",
        translate({host, "Content-Type: application/x-www-form-urlencoded", "Content-Length: 7"}, "text=aa"),
        415, "unsupported_media_type", false);
    // Leaving the type out is treated like a non-JSON type, and the unread body makes the service
    // close the connection.
    row("body without a type", translate({host, length(body)}, body), 415, "unsupported_media_type", false);

    // Framing the library would act on before any check.
    const std::string packed = "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03packed";
    // The body bytes do not matter to these rows: the Content-Encoding header alone gets 415
    // unsupported_encoding, before anything is decoded.
    row("gzip body", translate({host, json, "Content-Encoding: gzip", length(packed)}, packed), 415,
        "unsupported_encoding", false);
    row("brotli body", translate({host, json, "Content-Encoding: br", length(packed)}, packed), 415,
        "unsupported_encoding", false);
    // The body is 9 MiB of text plus 11 bytes of JSON around it: 9437195 bytes, sent as 144 chunks
    // of 65536 bytes and one of 11. No single chunk is large, so the limit must apply to the
    // running total of the chunks.
    const std::string big = R"({"text":")" + std::string(9 * 1024 * 1024, 'a') + R"("})";
    row("chunked body over 8 MiB", translate({host, json, "Transfer-Encoding: chunked"}, chunked(big, 65536)),
        413, "payload_too_large", false);
    // 9437184 is 9 × 1024 × 1024. No body follows, so the 413 must come from the header alone;
    // otherwise receive(4000) would time out.
    row("declared length over 8 MiB, body never sent", translate({host, json, "Content-Length: 9437184"}, ""),
        413, "payload_too_large", false);
    // A length together with chunking leaves the body's end unclear, so the request is refused and
    // the connection closed.
    row("length and chunks", translate({host, json, "Content-Length: 5", "Transfer-Encoding: chunked"}, ""),
        400, "bad_request", false);
    // An unknown transfer coding gets 501, while an unsupported content coding above gets 415.
    row("unknown transfer coding", translate({host, json, "Transfer-Encoding: gzip"}, ""), 501,
        "unsupported_encoding", false);
    row("negative length", translate({host, json, "Content-Length: -1"}, ""), 400, "bad_request", false);
    // The body is 16 bytes, so one of the two lengths matches it. The request is still refused.
    row("two lengths", translate({host, json, "Content-Length: 16", "Content-Length: 17"}, body), 400,
        "bad_request", false);

    // DNS rebinding reaches loopback only under a name of its own.
    row("foreign host", stats({"Host: evil.example"}), 421, "misdirected_request", false);
    row("foreign host with a port", stats({"Host: rebind.example:8080"}), 421, "misdirected_request", false);
    row("name that starts like localhost", stats({"Host: localhost.evil.example"}), 421,
        "misdirected_request", false);
    row("no host", stats({}), 421, "misdirected_request", false);
    row("localhost", stats({"Host: localhost:1234"}), 200, "", true);
    row("IPv6 loopback", stats({"Host: [::1]:1234"}), 200, "", true);
    row("another 127 address", stats({"Host: 127.5.6.7"}), 200, "", true);

    // Host and Authorization add two lines to each set, giving 152, 92 and 6 header lines. The
    // wide set is only six lines, but its four 5000-byte values make about 20000 bytes, over the
    // 16384-byte block the row names.
    std::vector<std::string> many = padHeaders(150, 4), some = padHeaders(90, 4), wide = padHeaders(4, 5000);
    many.push_back(host);
    some.push_back(host);
    wide.push_back(host);
    row("150 headers", stats(many), 431, "too_many_headers", false);
    row("90 headers", stats(some), 200, "", true);
    row("header block over 16 KiB", stats(wide), 431, "headers_too_large", false);

    // Where a request that cannot be read ends is anyone's guess: what follows is not served.
    const std::string next = rawRequest("GET", "/v1/srs/stats", {host, auth});
    row("unparsable request line", "GARBAGE\r\n" + host + "\r\n\r\n" + next, 400, "bad_request", false);
    row("request line without a version", "GET /v1/srs/stats\r\n" + host + "\r\n\r\n" + next, 400,
        "bad_request", false);
    row("unknown version", "GET /v1/srs/stats HTTP/2.0\r\n" + host + "\r\n\r\n" + next, 400, "bad_request",
        false);
    // Vertical tab and form feed are refused in a header value, while a tab is accepted: HTTP
    // allows horizontal tab as whitespace inside field values.
    row("vertical tab in a header", stats({host, "X-Note: a\vb"}) + next, 400, "bad_request", false);
    row("form feed in a header", stats({host, "X-Note: a\fb"}), 400, "bad_request", false);
    row("header line without a colon", stats({host, "X-Note"}), 400, "bad_request", false);
    // Whitespace between a field name and its colon is refused, as HTTP/1.1 requires of servers.
    row("space before the colon", stats({host, "X-Note : a"}), 400, "bad_request", false);
    row("tab inside a value", stats({host, "X-Note: a\tb"}), 200, "", true);
}

void TestDevserverApi::requestsAreScreenedBeforeTheirBody() {
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(bool, keepsConnection);
    static const std::string token = login("demo@orvi.test", "orvi-demo");
    std::string raw = request.toStdString();
    // Only the first "{TOKEN}" is replaced (7 is its length). In rows that append `next`, its
    // placeholder may stay unreplaced, but that request is never served.
    if (const size_t at = raw.find("{TOKEN}"); at != std::string::npos) raw.replace(at, 7, token);
    RawConnection c(m_server->port());
    QVERIFY(c.send(raw));
    // Every answer comes at once: none waits for a body that is not coming.
    const Reply r = c.receive(4000);
    QCOMPARE(r.status, status);
    QCOMPARE(QString::fromStdString(r.error()), error);
    if (keepsConnection) {
        // Nothing of the request was left behind to spoil the next one.
        QVERIFY(c.send(
            rawRequest("GET", "/v1/srs/stats", {"Host: 127.0.0.1", "Authorization: Bearer " + token})));
        // A second request on the same connection gets 200, so no unread bytes were left to be
        // taken as the start of the next request.
        QCOMPARE(c.receive(4000).status, 200);
    } else {
        // Waits up to five seconds for the service to close its side.
        QVERIFY(c.closedByPeer(5000));
    }
}

// Eight connections send a request line and Host, then one more header line every 200 ms, and
// never end their headers. With two workers and a one-second request deadline, the service must
// drop them all while still serving a newcomer.
void TestDevserverApi::slowClientsAreDroppedWithoutStarvingOthers() {
    DevServerProcess s(m_dir.path() + "/slow");
    QVERIFY(s.start(kNow, {"--request-deadline", "1", "--workers", "2"}));
    // Far more trickling clients than workers, each keeping well inside any per-read time-out.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 8; ++i) {
        slow.push_back(std::make_unique<RawConnection>(s.port()));
        QVERIFY(slow.back()->send("GET /v1/srs/stats HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    // Counts the connections still open after one more header line. Closed ones are skipped, and a
    // failed send or a close seen at once (closedByPeer(0)) counts as closed.
    const auto trickle = [&](int line) {
        int open = 0;
        for (auto &c : slow)
            if (c->isOpen() && c->send("X-Line-" + std::to_string(line) + ": a\r\n") && !c->closedByPeer(0))
                ++open;
        return open;
    };
    trickle(0);
    RawConnection normal(s.port());
    QVERIFY(normal.send(rawRequest("POST", "/v1/auth/login",
                                   {"Host: 127.0.0.1", "Content-Type: application/json", "Content-Length: 2"},
                                   "{}")));
    // The newcomer's "{}" has no email, so the 400 shows its request was read and handled while
    // the slow clients were still connected.
    QCOMPARE(normal.receive(4000).status, 400);
    // The deadline (1 s) drops every one of them long before their headers could end.
    int open = static_cast<int>(slow.size());
    // At most 20 rounds of 200 ms, about four seconds in all, for every slow connection to be
    // closed.
    for (int line = 1; line <= 20 && open > 0; ++line) {
        QTest::qWait(200);
        open = trickle(line);
    }
    QCOMPARE(open, 0);
}

// The lambda sets the service process's descriptor limits to a soft 160 under a hard 320. The
// check of stderr below expects the service to report holding 320, the hard limit.
void TestDevserverApi::descriptorsKeepAReserve() {
    DevServerProcess s(m_dir.path() + "/descriptors");
    // A low soft limit under a higher hard one, as many systems start services.
    s.setChildSetup([] {
        const rlimit low{160, 320};
        ::setrlimit(RLIMIT_NOFILE, &low);
    });
    // A 20-second request deadline keeps the deadline from closing any trickling connection during
    // this test, so every close comes from the descriptor reserve.
    QVERIFY(s.start(kNow, {"--request-deadline", "20"}));
    // More connections that only trickle than the hard limit has descriptors.
    std::vector<std::unique_ptr<RawConnection>> slow;
    // Four hundred connections, more than even the hard limit of 320. Each must still connect and
    // take the first lines.
    for (int i = 0; i < 400; ++i) {
        slow.push_back(std::make_unique<RawConnection>(s.port()));
        QVERIFY(slow.back()->isOpen());
        QVERIFY(slow.back()->send("GET /v1/srs/stats HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    }
    // A newcomer is still accepted and served while they trickle (their deadline is 20 s).
    RawConnection normal(s.port());
    QVERIFY(normal.send(rawRequest("POST", "/v1/auth/login",
                                   {"Host: 127.0.0.1", "Content-Type: application/json", "Content-Length: 2"},
                                   "{}")));
    QCOMPARE(normal.receive(5000).status, 400);
    // The ones that waited longest made room; the service says what it holds.
    int closed = 0;
    for (auto &c : slow)
        closed += c->closedByPeer(5) ? 1 : 0;
    // Worked bound: at least 400 − 320 = 80 trickling connections must have been closed to keep
    // the service within its descriptors. closedByPeer(5) waits only 5 ms per connection.
    QVERIFY2(closed >= 400 - 320, qPrintable(QString::number(closed)));
    s.stop();
    // stderr is read after stop, so the whole of the process's output is in.
    QVERIFY2(s.stderrText().contains("320 file descriptors"), qPrintable(s.stderrText()));
}

// Six readers ask for a large list and read nothing, with only two workers. The list is 24 words,
// each with a 60000-byte example, about 1.44 MB. The receive buffer is set to 4096 before connect,
// so each reader's window stays small.
void TestDevserverApi::slowReadersDoNotHoldWorkers() {
    DevServerProcess s(m_dir.path() + "/slow-readers");
    QVERIFY(s.start(kNow, {"--workers", "2"}));
    const std::string token = signUp(s, "slow-reader@orvi.test");
    for (int i = 0; i < 24; ++i)
        QCOMPARE(s.call("POST", "/vocab",
                        Json{{"term", "word" + std::to_string(i)}, {"examples", std::string(60000, 'x')}},
                        token)
                     .status,
                 201);
    // Readers that ask for the list (about 1.4 MB) and then take nothing of it.
    std::vector<int> readers;
    const std::string ask =
        rawRequest("GET", "/v1/vocab", {"Host: 127.0.0.1", "Authorization: Bearer " + token});
    for (int i = 0; i < 6; ++i) {
        // Plain sockets rather than RawConnection, because SO_RCVBUF has to be set before connect
        // to limit the window the connection starts with.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<std::uint16_t>(s.port()));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr), 0);
        // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a SIGPIPE that would
        // end the test process.
        QCOMPARE(::send(fd, ask.data(), ask.size(), MSG_NOSIGNAL), ssize_t(ask.size()));
        readers.push_back(fd);
    }
    // Gives the service time to start writing the large replies to the stalled readers before the
    // other requests arrive.
    QTest::qWait(300);
    // Both workers are free for others (each reader would have held one for 10 s).
    for (int i = 0; i < 3; ++i) {
        RawConnection normal(s.port());
        QVERIFY(normal.send(
            rawRequest("GET", "/v1/srs/stats", {"Host: 127.0.0.1", "Authorization: Bearer " + token})));
        QCOMPARE(normal.receive(3000).status, 200);
    }
    // A reader that does read gets the whole list.
    char buf[65536];
    std::string got;
    // Reads for up to 2000 polls of 50 ms each until "word0\"" appears. The list is newest first,
    // so the oldest word, word0, comes last and marks the end of the list. A return of zero or
    // less (closed or failed) stops the loop.
    for (int tries = 0; tries < 2000 && got.find("word0\"") == std::string::npos; ++tries) {
        pollfd p{readers.front(), POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = ::recv(readers.front(), buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, size_t(n));
    }
    // The reader's bytes start with the success status line, so its reply was not cut short or
    // replaced by an error.
    QVERIFY(got.rfind("HTTP/1.1 200", 0) == 0);
    QVERIFY(got.find("word0\"") != std::string::npos);
    for (int fd : readers)
        ::close(fd);
}

// Two sessions for one account: the token from registration and a second one from sign-in. Signing
// out ends only the token used. Signing out again with it, or with no token at all, gets 401.
void TestDevserverApi::signOutEndsTheToken() {
    const std::string token = signUp(*m_server, "sign-out@orvi.test"),
                      other = login("sign-out@orvi.test", "secret-pass");
    QVERIFY(!token.empty() && !other.empty());
    QCOMPARE(m_server->call("GET", "/srs/stats", std::nullopt, token).status, 200);
    const Reply r = m_server->call("POST", "/auth/logout", Json::object(), token);
    QCOMPARE(r.status, 200);
    QCOMPARE(m_server->call("GET", "/srs/stats", std::nullopt, token).status, 401);
    QCOMPARE(m_server->call("POST", "/auth/logout", Json::object(), token).status, 401);
    QCOMPARE(m_server->call("POST", "/auth/logout", Json::object()).status, 401);
    // The same learner's other sign-in is not touched.
    QCOMPARE(m_server->call("GET", "/srs/stats", std::nullopt, other).status, 200);
}

void TestDevserverApi::guessingIsLimitedPerOrigin() {
    DevServerProcess s(m_dir.path() + "/origin-limits");
    QVERIFY(s.start(kNow, {"--attempt-limits", "sign-in-from=4/60,register-from=3/60,pair-from=2/60"}));
    const auto post = [&](const char *from, const std::string &path, const Json &body,
                          const std::string &token = {}) {
        RawConnection c(s.port(), from);
        std::vector<std::string> headers = {"Host: 127.0.0.1", "Content-Type: application/json",
                                            "Content-Length: " + std::to_string(body.dump().size())};
        if (!token.empty()) headers.push_back("Authorization: Bearer " + token);
        // The send result is not checked; a failed send shows up as the wrong status from receive.
        c.send(rawRequest("POST", "/v1" + path, headers, body.dump()));
        return c.receive(5000);
    };
    const auto signUpFrom = [&](const char *from, const std::string &email) {
        return post(from, "/auth/register", Json{{"email", email}, {"password", "secret-pass"}});
    };
    // Accounts from one address: the fourth is refused, another address is not held up.
    std::vector<std::string> tokens;
    for (int i = 0; i < 3; ++i) {
        const Reply r = signUpFrom("127.0.0.1", "spray" + std::to_string(i) + "@orvi.test");
        QCOMPARE(r.status, 201);
        tokens.push_back(r.json.value("accessToken", ""));
    }
    Reply r = signUpFrom("127.0.0.1", "spray9@orvi.test");
    QCOMPARE(r.status, 429);
    QCOMPARE(r.error(), std::string("too_many_attempts"));
    QCOMPARE(signUpFrom("127.0.0.2", "elsewhere@orvi.test").status, 201);

    // Wrong passwords spread over many accounts: the address is stopped, the accounts are not.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(post("127.0.0.1", "/auth/login",
                      Json{{"email", "spray" + std::to_string(i % 3) + "@orvi.test"}, {"password", "wrong"}})
                     .status,
                 401);
    r = post("127.0.0.1", "/auth/login", Json{{"email", "nobody@orvi.test"}, {"password", "wrong"}});
    QCOMPARE(r.status, 429);
    QVERIFY(!r.header("Retry-After").empty());
    // From the other address, the right password for an account that had two failures still
    // succeeds, so the origin limit did not lock the account.
    QCOMPARE(
        post("127.0.0.2", "/auth/login", Json{{"email", "spray0@orvi.test"}, {"password", "secret-pass"}})
            .status,
        200);

    // Wrong pairing codes from throwaway accounts lock their address only.
    const std::string live = s.runCommand({"pair-code", "--now", kNow}).toStdString();
    const std::string wrong = live == "000000" ? "000001" : "000000";
    QCOMPARE(post("127.0.0.1", "/dodidev/device/bind", Json{{"code", wrong}}, tokens[0]).status, 400);
    QCOMPARE(post("127.0.0.1", "/dodidev/device/bind", Json{{"code", wrong}}, tokens[1]).status, 400);
    // Two wrong codes from two different accounts fill the address's count, so a third account's
    // live code is refused at that address.
    QCOMPARE(post("127.0.0.1", "/dodidev/device/bind", Json{{"code", live}}, tokens[2]).status, 429);
    const std::string elsewhere =
        post("127.0.0.2", "/auth/login", Json{{"email", "elsewhere@orvi.test"}, {"password", "secret-pass"}})
            .json.value("accessToken", "");
    // The refused attempt did not use up the live code, so it binds from the other address.
    QCOMPARE(post("127.0.0.2", "/dodidev/device/bind", Json{{"code", live}}, elsewhere).status, 200);
}

// With "--audio-cache 0.1" the test holds the clip folder to 100 × 1024 bytes. Eight fresh words
// make eight clips, and `made` adds up their sizes.
void TestDevserverApi::audioCacheIsBounded() {
    DevServerProcess s(m_dir.path() + "/audio-bound");
    QVERIFY(s.start(kNow, {"--audio-cache", "0.1"}));
    const std::string token = signUp(s, "audio-bound@orvi.test");
    const QDir clips(s.dataDir() + "/audio/us");
    const auto clipBytes = [&] {
        qint64 total = 0;
        for (const QFileInfo &f : clips.entryInfoList({"*.wav"}, QDir::Files))
            total += f.size();
        return total;
    };
    qint64 made = 0;
    for (const char *word :
         {"garden", "river", "window", "mountain", "teacher", "yellow", "kitchen", "morning"}) {
        const Reply r = s.call("GET", std::string("/dictionary/lookup?word=") + word, std::nullopt, token);
        QCOMPARE(r.status, 200);
        // The audio link comes from the lookup entry and is fetched as a full URL, which makes the
        // service produce and store the clip.
        const Reply clip = s.fetch(r.json["entry"]["audioUs"].get<std::string>());
        QCOMPARE(clip.status, 200);
        made += qint64(clip.body.size());
        // Right after a fetch, the folder may exceed the bound by at most the clip just made.
        QVERIFY2(clipBytes() <= 100 * 1024 + qint64(clip.body.size()),
                 qPrintable(QString::number(clipBytes())));
    }
    // Makes sure the eight words together pass the bound, so the test does exercise eviction and
    // does not pass by having too little data.
    QVERIFY2(made > 100 * 1024, "the words chosen do not reach the bound");
    QVERIFY(clipBytes() <= 100 * 1024);
}

// The settings page for an account's own provider key. The key is sent with spaces around it and
// stored trimmed. Replies show only four bullets and its last four characters, "••••abcd", and
// "SECRET" must appear neither in the PATCH reply nor in a later GET.
void TestDevserverApi::settingsKeepTheOwnKeySecret() {
    const std::string token = signUp(*m_server, "key@orvi.test");
    const std::string secret = "dl-SECRET-0123456789-abcd";

    Reply r = m_server->call("GET", "/settings", std::nullopt, token);
    QCOMPARE(r.status, 200);
    QCOMPARE(r.json["settings"]["preferredEngine"], Json("auto"));
    QCOMPARE(r.json["settings"]["hasByoKey"], Json(false));
    QVERIFY(r.json["engines"].is_array() && !r.json["engines"].empty());
    for (const auto &e : r.json["engines"])
        QVERIFY(e["id"].is_string() && e["available"].is_boolean());

    r = m_server->call(
        "PATCH", "/settings",
        Json{{"preferredEngine", "deepl"}, {"byoProvider", "deepl"}, {"byoKey", " " + secret + " "}}, token);
    QCOMPARE(r.status, 200);
    for (const Reply &answer : {r, m_server->call("GET", "/settings", std::nullopt, token)}) {
        QCOMPARE(answer.json["settings"]["preferredEngine"], Json("deepl"));
        QCOMPARE(answer.json["settings"]["byoProvider"], Json("deepl"));
        QCOMPARE(answer.json["settings"]["hasByoKey"], Json(true));
        QCOMPARE(answer.json["settings"]["byoKey"], Json("••••abcd"));
        QVERIFY(answer.body.find("SECRET") == std::string::npos);
    }
    // Encrypted at rest, under a key file only the owner can read.
    QVERIFY(!dataFiles(m_server->dataDir()).contains("SECRET-0123456789"));
    const auto keyPerms =
        std::filesystem::status((m_server->dataDir() + "/data.key").toStdString()).permissions();
    // The key file must have exactly owner read and write, mode 0600, with no group or other bits.
    QCOMPARE(keyPerms, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // Saving without a key keeps the stored one; choosing no provider forgets it.
    r = m_server->call("PATCH", "/settings", Json{{"preferredEngine", "auto"}, {"byoProvider", "deepl"}},
                       token);
    QCOMPARE(r.json["settings"]["hasByoKey"], Json(true));
    r = m_server->call("PATCH", "/settings", Json{{"preferredEngine", "auto"}, {"byoProvider", nullptr}},
                       token);
    QCOMPARE(r.json["settings"]["hasByoKey"], Json(false));
    QCOMPARE(r.json["settings"]["byoProvider"], Json(nullptr));
    QCOMPARE(r.json["settings"]["byoKey"], Json(nullptr));

    // Refusals: an unknown engine id, a key with no provider, and a key too short for its
    // provider.
    QCOMPARE(m_server->call("PATCH", "/settings", Json{{"preferredEngine", "babelfish"}}, token).error(),
             std::string("invalid_engine"));
    QCOMPARE(m_server->call("PATCH", "/settings", Json{{"byoKey", secret}}, token).error(),
             std::string("invalid_provider"));
    QCOMPARE(m_server->call("PATCH", "/settings", Json{{"byoProvider", "google"}, {"byoKey", "short"}}, token)
                 .error(),
             std::string("invalid_key"));
}

// Ages 3 to 99 and null are accepted; 2 and 100 fall outside that range. A string, a fraction and
// a boolean are refused with invalid_age even when their value is in range. `stored` is JSON text
// that is parsed before the comparison.
void TestDevserverApi::profileValidatesAge_data() {
    QTest::addColumn<QByteArray>("age");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("stored");
    QTest::newRow("3") << QByteArray("3") << 200 << QByteArray("3");
    QTest::newRow("99") << QByteArray("99") << 200 << QByteArray("99");
    QTest::newRow("null") << QByteArray("null") << 200 << QByteArray("null");
    QTest::newRow("2") << QByteArray("2") << 400 << QByteArray();
    QTest::newRow("100") << QByteArray("100") << 400 << QByteArray();
    QTest::newRow("text") << QByteArray("\"5\"") << 400 << QByteArray();
    QTest::newRow("fraction") << QByteArray("5.5") << 400 << QByteArray();
    QTest::newRow("boolean") << QByteArray("true") << 400 << QByteArray();
}

void TestDevserverApi::profileValidatesAge() {
    QFETCH(QByteArray, age);
    QFETCH(int, status);
    QFETCH(QByteArray, stored);
    // Static, so all rows edit one profile. Every accepted row overwrites the same record.
    static const std::string token = signUp(*m_server, "profile@orvi.test");
    const std::string body =
        R"({"fullName":" Nguyễn Văn An ","age":)" + age.toStdString() +
        R"(,"phone":"0901234567","parentName":"Trần Thị Bình","parentPhone":"0912345678"})";
    const Reply r = m_server->callRaw("PUT", "/class/profile/me", body, token);
    QCOMPARE(r.status, status);
    // A refused row returns before reading the profile back. What earlier rows saved is not
    // checked here.
    if (status != 200) {
        QCOMPARE(r.error(), std::string("invalid_age"));
        return;
    }
    const Reply got = m_server->call("GET", "/class/profile/me", std::nullopt, token);
    QCOMPARE(got.json["profile"]["fullName"], Json("Nguyễn Văn An"));
    QCOMPARE(got.json["profile"]["age"], Json::parse(stored.toStdString()));
    QCOMPARE(got.json["profile"]["parentName"], Json("Trần Thị Bình"));
    QCOMPARE(got.json["profile"]["parentPhone"], Json("0912345678"));
}

// `issue` runs the pair-code command at a chosen service time with a device name, and returns an
// empty string if the command fails. A code issued 11 minutes back is refused and one issued 9
// minutes back binds, so at kNow a code lives between 9 and 11 minutes.
void TestDevserverApi::pairingCodesAreSingleUseAndExpire() {
    const std::string owner = signUp(*m_server, "pair@orvi.test");
    const std::string other = signUp(*m_server, "pair2@orvi.test");
    const auto issue = [&](std::int64_t offset) {
        int exit = -1;
        const QString code =
            m_server->runCommand({"pair-code", "--now", at(offset), "--name", "Loa Orvi"}, &exit);
        return exit == 0 ? code.toStdString() : std::string();
    };
    const auto bind = [&](const std::string &code, const std::string &token) {
        return m_server->call("POST", "/dodidev/device/bind", Json{{"code", code}}, token);
    };

    const std::string fresh = issue(0);
    QCOMPARE(fresh.size(), size_t(6));
    const Reply bound = bind(fresh, owner);
    QCOMPARE(bound.status, 200);
    const Json device = bound.json["device"];
    QCOMPARE(device["name"], Json("Loa Orvi"));
    // A second bind with the same code is refused as invalid_code, just like a wrong code.
    QCOMPARE(bind(fresh, owner).error(), std::string("invalid_code")); // used up
    QCOMPARE(bind(fresh == "000000" ? "000001" : "000000", owner).status, 400);
    QCOMPARE(bind(issue(-11 * 60), owner).error(), std::string("invalid_code")); // expired
    QCOMPARE(bind(issue(-9 * 60), owner).status, 200);                           // still valid

    Reply mine = m_server->call("GET", "/dodidev/device/mine", std::nullopt, owner);
    // The two successful binds (the fresh code and the 9-minute-old one) made two devices. The
    // other account sees none.
    QCOMPARE(mine.json["devices"].size(), size_t(2));
    QCOMPARE(m_server->call("GET", "/dodidev/device/mine", std::nullopt, other).json["devices"].size(),
             size_t(0));

    const Json unbind = {{"deviceId", device["deviceId"]}};
    // Another account's unbind gets 404, so the device's existence is not revealed to it. The
    // owner's unbind then leaves only the second device.
    QCOMPARE(m_server->call("POST", "/dodidev/device/unbind", unbind, other).status, 404);
    QCOMPARE(m_server->call("POST", "/dodidev/device/unbind", unbind, owner).status, 200);
    mine = m_server->call("GET", "/dodidev/device/mine", std::nullopt, owner);
    QCOMPARE(mine.json["devices"].size(), size_t(1));
    QVERIFY(mine.json["devices"][0]["deviceId"] != device["deviceId"]);
}

// Saving the same word again with other case or surrounding spaces returns the first item with
// deduped true. The stored term keeps its first spelling, "Resilient", as dueTerms shows below.
// The same word saved by another learner becomes a separate item with its own id.
void TestDevserverApi::vocabDedupesAndIsolatesLearners() {
    const std::string a = signUp(*m_server, "words-a@orvi.test");
    const std::string b = signUp(*m_server, "words-b@orvi.test");
    const auto save = [&](const std::string &term, const std::string &token) {
        return m_server->call(
            "POST", "/vocab",
            Json{{"term", term}, {"meaningVi", "kiên cường"}, {"ipa", nullptr}, {"sourceType", "manual"}},
            token);
    };

    const Reply first = save("Resilient", a);
    QCOMPARE(first.status, 201);
    QCOMPARE(first.json["deduped"], Json(false));
    const Json id = first.json["item"]["id"];
    QVERIFY(id.is_string());
    for (const std::string again : {" resilient ", "RESILIENT"}) {
        const Reply r = save(again, a);
        QCOMPARE(r.json["deduped"], Json(true));
        QCOMPARE(r.json["item"]["id"], id);
    }
    const Reply theirs = save("resilient", b);
    QCOMPARE(theirs.json["deduped"], Json(false));
    QVERIFY(theirs.json["item"]["id"] != id);

    // Newest first, at most `limit`.
    save("sturdy", a);
    save("tough", a);
    // limit=2 returns the two newest of the three words, newest first.
    Reply list = m_server->call("GET", "/vocab?limit=2", std::nullopt, a);
    QCOMPARE(list.json["items"].size(), size_t(2));
    QCOMPARE(list.json["items"][0]["term"], Json("tough"));
    QCOMPARE(list.json["items"][1]["term"], Json("sturdy"));
    QCOMPARE(m_server->call("GET", "/vocab?limit=200", std::nullopt, a).json["items"].size(), size_t(3));

    // A new word is a card due now.
    const auto dueTerms = [&](const std::string &token) {
        std::set<std::string> terms;
        const Reply r = m_server->call("GET", "/srs/due?limit=50", std::nullopt, token);
        for (const auto &c : r.json["cards"])
            terms.insert(c["vocab"]["term"].get<std::string>());
        return terms;
    };
    // Every saved word gives a card that is due at once, whatever its spelling.
    QCOMPARE(dueTerms(a), (std::set<std::string>{"Resilient", "sturdy", "tough"}));

    // Only the owner can delete; the card goes with the word.
    const std::string path = "/vocab/" + id.get<std::string>();
    // Another learner's delete gets 404 and leaves the word in place. The owner's delete gets 204,
    // and a repeat gets 404.
    QCOMPARE(m_server->call("DELETE", path, std::nullopt, b).status, 404);
    QCOMPARE(m_server->call("GET", "/vocab", std::nullopt, a).json["items"].size(), size_t(3));
    QCOMPARE(m_server->call("DELETE", path, std::nullopt, a).status, 204);
    QCOMPARE(m_server->call("DELETE", path, std::nullopt, a).status, 404);
    list = m_server->call("GET", "/vocab", std::nullopt, a);
    QCOMPARE(list.json["items"].size(), size_t(2));
    QCOMPARE(dueTerms(a), (std::set<std::string>{"sturdy", "tough"}));
    QCOMPARE(m_server->call("GET", "/vocab", std::nullopt, b).json["items"].size(), size_t(1));
}

// `page` returns the status, the ids in reply order, `total` and `next`; the last two are JSON
// null when absent. Trace with seven words: limit=3 gives ids 6, 5, 4 with next = id 4. before=id
// 4 gives 3, 2, 1 with next = id 1. before=id 1 gives 0 and no next. `total` counts the whole
// wordbook, not the page.
void TestDevserverApi::vocabPagesByCursor() {
    const std::string a = signUp(*m_server, "pages@orvi.test");
    std::vector<std::string> ids; // oldest first
    for (int i = 1; i <= 7; ++i)
        ids.push_back(m_server->call("POST", "/vocab", Json{{"term", "page word " + std::to_string(i)}}, a)
                          .json["item"]["id"]
                          .get<std::string>());
    const auto page = [&](const std::string &query) {
        const Reply r = m_server->call("GET", "/vocab?" + query, std::nullopt, a);
        std::vector<std::string> got;
        for (const auto &item : r.json["items"])
            got.push_back(item["id"].get<std::string>());
        return std::tuple{r.status, got, r.json.value("total", Json()), r.json.value("next", Json())};
    };
    using Ids = std::vector<std::string>;

    // Newest first, each page after the last id of the one before; `next` only while more follow.
    auto [status, got, total, next] = page("limit=3");
    QCOMPARE(status, 200);
    QCOMPARE(got, (Ids{ids[6], ids[5], ids[4]}));
    QCOMPARE(total, Json(7));
    QCOMPARE(next, Json(ids[4]));
    std::tie(status, got, total, next) = page("limit=3&before=" + ids[4]);
    QCOMPARE(got, (Ids{ids[3], ids[2], ids[1]}));
    QCOMPARE(next, Json(ids[1]));
    std::tie(status, got, total, next) = page("limit=3&before=" + ids[1]);
    QCOMPARE(got, Ids{ids[0]});
    QCOMPARE(total, Json(7));
    QVERIFY(next.is_null());
    // A page that ends exactly at the last word has no `next` either.
    std::tie(status, got, total, next) = page("limit=7");
    QCOMPARE(got.size(), size_t(7));
    QVERIFY(next.is_null());

    // The cursor word deleted meanwhile: the next page starts at the newest older word left.
    QCOMPARE(m_server->call("DELETE", "/vocab/" + ids[4], std::nullopt, a).status, 204);
    QCOMPARE(m_server->call("DELETE", "/vocab/" + ids[3], std::nullopt, a).status, 204);
    std::tie(status, got, total, next) = page("limit=3&before=" + ids[4]);
    QCOMPARE(got, (Ids{ids[2], ids[1], ids[0]}));
    QCOMPARE(total, Json(5));
    QVERIFY(next.is_null());
    // A word saved while the pages load comes first and leaves the cursor's place as it was.
    m_server->call("POST", "/vocab", Json{{"term", "page word new"}}, a);
    std::tie(status, got, total, next) = page("limit=2&before=" + ids[2]);
    QCOMPARE(got, (Ids{ids[1], ids[0]}));
    QCOMPARE(total, Json(6));

    // Another learner's id is no cursor into this wordbook; a cursor before everything gives nothing.
    const std::string b = signUp(*m_server, "pages-b@orvi.test");
    std::tie(status, got, total, next) = page("limit=3&before=" + ids[0]);
    QVERIFY(got.empty());
    const Reply theirs = m_server->call("GET", "/vocab?before=" + ids[6], std::nullopt, b);
    QCOMPARE(theirs.status, 200);
    QVERIFY(theirs.json["items"].empty());
    QCOMPARE(theirs.json["total"], Json(0));

    // Without a cursor the answer is the list it always was, with the count beside it.
    const Reply old = m_server->call("GET", "/vocab?limit=200", std::nullopt, a);
    QCOMPARE(old.json["items"].size(), size_t(6));
    QVERIFY(!old.json.contains("next"));
    // An empty, negative, non-numeric or trailing-garbage cursor gets 400.
    for (const char *bad : {"before=abc", "before=", "before=-1", "before=3x"})
        QCOMPARE(m_server->call("GET", std::string("/vocab?") + bad, std::nullopt, a).status, 400);
}

// Words are matched with Unicode case folding and normalisation: accented capitals, the decomposed
// form (E followed by U+0301, the combining acute accent), ß matched with SS, and runs of spaces
// collapsed. Words that differ only in their accent, such as ú and ù, stay apart.
void TestDevserverApi::vocabDedupesAcrossUnicodeCase_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("deduped");
    QTest::newRow("accented capital") << "école"
                                      << "École" << true;
    QTest::newRow("all capitals") << "Đường"
                                  << "ĐƯỜNG" << true;
    QTest::newRow("decomposed accent") << "café"
                                       << "CAFE\u0301" << true;
    QTest::newRow("sharp s") << "straße"
                             << "STRASSE" << true;
    QTest::newRow("spaces and case") << "Thành Phố"
                                     << "  thành   PHỐ " << true;
    QTest::newRow("other accent, other word") << "lúa"
                                              << "lùa" << false;
}

void TestDevserverApi::vocabDedupesAcrossUnicodeCase() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, deduped);
    // Static, so all rows save into one wordbook; each row's words differ from the other rows'.
    static const std::string token = signUp(*m_server, "unicode@orvi.test");
    const auto save = [&](const QString &term) {
        return m_server->call("POST", "/vocab", Json{{"term", term.toStdString()}, {"meaningVi", "x"}},
                              token);
    };
    const Reply a = save(first);
    QCOMPARE(a.status, 201);
    const Reply b = save(second);
    QCOMPARE(b.json["deduped"], Json(deduped));
    // The second save returns the first item's id exactly when it was deduped.
    QCOMPARE(b.json["item"]["id"] == a.json["item"]["id"], deduped);
}

// A token expires 30 days after its last use, and each use starts its 30 days again. Trace: `kept`
// is used at day 20, 30 and 59 and is refused at day 89, exactly 30 days after its last use.
// `edge` still works at 30 days minus one second, while `idle`, never used, is refused at exactly
// 30 days.
void TestDevserverApi::unusedTokensExpireAfterThirtyDays() {
    DevServerProcess s(m_dir.path() + "/tokens");
    constexpr std::int64_t day = 86400;
    QVERIFY(s.start(kNow));
    const std::string kept = signUp(s, "tokens@orvi.test");
    const auto signIn = [&] {
        return s.call("POST", "/auth/login", Json{{"email", "tokens@orvi.test"}, {"password", "secret-pass"}})
            .json.value("accessToken", "");
    };
    // Two more sign-ins at kNow, so three tokens start out alike.
    const std::string idle = signIn(), edge = signIn();
    const auto works = [&](const std::string &token) {
        return s.call("GET", "/srs/stats", std::nullopt, token).status == 200;
    };
    // Each check restarts the service at a new clock on the same data folder, so tokens and their
    // last-use times come from disk.
    const auto restartAt = [&](std::int64_t offset) { return s.stop() == 0 && s.start(at(offset)); };

    QVERIFY(restartAt(20 * day));
    QVERIFY(works(kept)); // its 30 days start again
    QVERIFY(restartAt(30 * day - 1));
    QVERIFY(works(edge));
    QVERIFY(restartAt(30 * day));
    QVERIFY(!works(idle));
    QVERIFY(works(kept) && works(edge));
    QVERIFY(restartAt(59 * day));
    QVERIFY(works(kept));
    QVERIFY(restartAt(89 * day));
    QVERIFY(!works(kept) && !works(edge));
    // Setting the clock back to kNow revives none of the expired tokens, so expired tokens do not
    // come back when the clock goes back.
    QVERIFY(restartAt(0)); // gone for good, whatever the clock says later
    QVERIFY(!works(kept) && !works(idle) && !works(edge));
}

// Word mode trims and lower-cases the word, matches an inflected form to its base, and handles a
// phrase. An unknown word gets an empty translation but still an IPA field. Sentence mode has no
// IPA and glosses each word.
void TestDevserverApi::translateUsesTheGlossary_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("contains");
    QTest::addColumn<bool>("hasIpa");
    QTest::newRow("known word") << "water"
                                << "word"
                                << "nước" << true;
    QTest::newRow("capitals and spaces") << "  Book "
                                         << "word"
                                         << "sách" << true;
    QTest::newRow("inflected form") << "books"
                                    << "word"
                                    << "sách" << true;
    QTest::newRow("phrase") << "look up"
                            << "word"
                            << "tra" << true;
    QTest::newRow("unknown word") << "zqxvw"
                                  << "word"
                                  << "" << true;
    QTest::newRow("sentence") << "I drink water."
                              << "sentence"
                              << "nước" << false;
}

void TestDevserverApi::translateUsesTheGlossary() {
    QFETCH(QString, text);
    QFETCH(QString, mode);
    QFETCH(QString, contains);
    QFETCH(bool, hasIpa);
    static const std::string token = login("demo@orvi.test", "orvi-demo");
    const Reply r = m_server->call("POST", "/translate",
                                   Json{{"text", text.toStdString()}, {"mode", mode.toStdString()}}, token);
    QCOMPARE(r.status, 200);
    // The default "?" makes a missing field fail both branches: it is not empty, and it contains
    // none of the expected words.
    const QString translation = QString::fromStdString(r.json.value("translation", "?"));
    if (contains.isEmpty())
        QCOMPARE(translation, QString());
    else
        QVERIFY2(translation.contains(contains), qPrintable(translation));
    QCOMPARE(r.json.contains("ipa"), hasIpa);
    // The IPA must be longer than two bytes.
    if (hasIpa) QVERIFY(r.json["ipa"].get<std::string>().size() > 2);
    if (mode == "sentence") {
        // Sentence mode reports its method, and the three-word sentence gives at least three
        // glosses.
        QCOMPARE(r.json["method"], Json("word_by_word"));
        QVERIFY(r.json["glosses"].size() >= 3);
    }
}

// With richVi=1 the entry groups its senses by part of speech. Each group has a definition,
// example and synonym arrays, and synonyms carrying a word and its Vietnamese. The flat senses
// list also covers both noun and verb. Without richVi there are no groups, and an unknown word's
// entry is null.
void TestDevserverApi::dictionaryGroupsSensesAndServesAudio() {
    const std::string token = login("demo@orvi.test", "orvi-demo");
    const Reply r = m_server->call("GET", "/dictionary/lookup?word=book&richVi=1", std::nullopt, token);
    QCOMPARE(r.status, 200);
    const Json &entry = r.json["entry"];
    std::set<std::string> groupPos, sensePos;
    for (const auto &g : entry["senseGroups"]) {
        groupPos.insert(g["pos"].get<std::string>());
        QVERIFY(!g["def"].get<std::string>().empty());
        QVERIFY(g["ex"].is_array() && g["syn"].is_array());
        for (const auto &s : g["syn"])
            QVERIFY(!s["w"].get<std::string>().empty() && s["vi"].is_string());
    }
    for (const auto &s : entry["senses"]) {
        sensePos.insert(s["pos"].get<std::string>());
        QVERIFY(!s["vi"].get<std::string>().empty());
    }
    QVERIFY(groupPos.count("noun") && groupPos.count("verb"));
    QVERIFY(sensePos.count("noun") && sensePos.count("verb"));
    QVERIFY(entry["senseGroups"][0]["vi"].get<std::string>().find("sách") != std::string::npos);

    // Without richVi there are no groups; an unknown word has no entry.
    const Reply plain = m_server->call("GET", "/dictionary/lookup?word=book", std::nullopt, token);
    QVERIFY(!plain.json["entry"].contains("senseGroups"));
    QCOMPARE(m_server->call("GET", "/dictionary/lookup?word=zqxvw", std::nullopt, token).json["entry"],
             Json(nullptr));

    const std::string audio = plain.json["entry"]["audioUs"].get<std::string>();
    // The audio link starts with this server's base address, so it is an absolute URL the client
    // can fetch directly.
    QVERIFY(audio.rfind(m_server->base(), 0) == 0);
    const Reply whole = m_server->fetch(audio);
    QCOMPARE(whole.status, 200);
    // Bytes 0 to 3 read "RIFF" and bytes 8 to 11 read "WAVE", the header of a WAV file; bytes 4 to
    // 7 hold a size and are skipped.
    QCOMPARE(whole.body.substr(0, 4), std::string("RIFF"));
    QCOMPARE(whole.body.substr(8, 4), std::string("WAVE"));
    QVERIFY(whole.body.size() > 1000);
    const Reply part = m_server->fetch(audio, {{"Range", "bytes=0-99"}});
    QCOMPARE(part.status, 206);
    QCOMPARE(part.body, whole.body.substr(0, 100));
    // Content-Range gives the clip's total length after the slash.
    QCOMPARE(part.header("Content-Range"), "bytes 0-99/" + std::to_string(whole.body.size()));
    QCOMPARE(m_server->fetch(audio).body, whole.body); // served from the cache
    // The link is its own permission: a tampered one is refused.
    QCOMPARE(m_server->fetch(audio.substr(0, audio.size() - 2) + "00").status, 401);
}

// The service starts one day before kNow. "ok" moves a card past the local midnight, "forgot"
// brings it back within ten minutes, and the streak counts consecutive local days with a review.
void TestDevserverApi::schedulerAndStreakFollowTheClock() {
    DevServerProcess s(m_dir.path() + "/clock");
    constexpr std::int64_t day = 86400;
    QVERIFY(s.start(at(-day)));
    const std::string token = signUp(s, "clock@orvi.test");
    for (const char *term : {"apple", "river", "window", "garden"})
        QCOMPARE(s.call("POST", "/vocab", Json{{"term", term}}, token).status, 201);
    const auto due = [&] {
        std::map<std::string, std::string> cards; // term → card id
        const Reply r = s.call("GET", "/srs/due?limit=50", std::nullopt, token);
        for (const auto &c : r.json["cards"])
            cards[c["vocab"]["term"].get<std::string>()] = c["id"].get<std::string>();
        return cards;
    };
    const auto stats = [&] { return s.call("GET", "/srs/stats", std::nullopt, token).json; };
    const auto grade = [&](const std::string &id, const char *g) {
        return s.call("POST", "/srs/" + id + "/review", Json{{"grade", g}}, token);
    };

    // Yesterday: nothing reviewed yet, all four new cards due.
    QCOMPARE(stats()["streak"], Json(0));
    QCOMPARE(stats()["dueToday"], Json(4));
    auto cards = due();
    QCOMPARE(cards.size(), size_t(4));
    const Reply ok = grade(cards["apple"], "ok");
    QCOMPARE(ok.status, 200);
    // kNowEpoch − day is 09:00 local on the day before, and 15 hours later is local midnight. The
    // card is therefore due no earlier than the next local day.
    QVERIFY(epochOf(ok.json["card"]["due"]) > kNowEpoch - day + 15 * 3600); // past the local midnight
    const Reply forgot = grade(cards["river"], "forgot");
    const std::int64_t back = epochOf(forgot.json["card"]["due"]);
    QVERIFY(back > kNowEpoch - day);
    // A forgotten card comes back within 600 seconds. It still appears in the due list below,
    // although its due time is a few minutes ahead.
    QVERIFY(back < kNowEpoch - day + 600);
    cards = due();
    QVERIFY(!cards.count("apple"));
    QVERIFY(cards.count("river"));
    // Three cards are due today: river again, window and garden. apple has moved to a later day.
    QCOMPARE(stats()["dueToday"], Json(3));
    QCOMPARE(stats()["streak"], Json(1));
    QCOMPARE(grade(cards["river"], "ok").status, 200);
    QCOMPARE(s.stop(), 0);

    // Today: yesterday's streak holds until a review today extends it.
    QVERIFY(s.start(kNow));
    // The day after the first reviews, the streak still reads 1 before any review today, and a
    // review today raises it to 2.
    QCOMPARE(stats()["streak"], Json(1));
    cards = due();
    QVERIFY(cards.count("window") && cards.count("garden") && !cards.count("apple"));
    QCOMPARE(grade(cards["window"], "easy").status, 200);
    QCOMPARE(stats()["streak"], Json(2));
    QCOMPARE(stats()["reviewedToday"], Json(1));
    QCOMPARE(s.stop(), 0);

    // Two days later, having missed a day: the streak starts again.
    QVERIFY(s.start(at(2 * day)));
    // Two days after the last reviews, one local day had no review, so the streak reads 0 until a
    // review today makes it 1.
    QCOMPARE(stats()["streak"], Json(0));
    cards = due();
    QVERIFY(cards.count("apple")); // "ok" yesterday-but-one is due again by now
    QCOMPARE(grade(cards["garden"], "hard").status, 200);
    QCOMPARE(stats()["streak"], Json(1));
    // Another learner's card cannot be graded.
    const std::string stranger = signUp(s, "stranger@orvi.test");
    // Another learner grading this card gets 404.
    QCOMPARE(s.call("POST", "/srs/" + cards["apple"] + "/review", Json{{"grade", "ok"}}, stranger).status,
             404);
}

// Case, surrounding spaces and trailing punctuation are stripped from the word before its audio
// link is made. All four spellings give one link to garden.wav and add only one clip file.
void TestDevserverApi::audioLinksNameTheNormalisedWord() {
    const std::string token = login("demo@orvi.test", "orvi-demo");
    const QDir clips(m_server->dataDir() + "/audio/us");
    const auto clipCount = [&] { return clips.entryList({"*.wav"}, QDir::Files).size(); };
    const qsizetype before = clipCount();
    std::set<std::string> links;
    for (const char *word : {"garden", "Garden.", " GARDEN.. ", "garden!"}) {
        // The word is percent-encoded, so spaces and punctuation reach the service as part of the
        // query value.
        const Reply r = m_server->call(
            "GET", std::string("/dictionary/lookup?word=") + QUrl::toPercentEncoding(word).toStdString(),
            std::nullopt, token);
        QCOMPARE(r.status, 200);
        QVERIFY2(r.json["entry"].contains("audioUs"), word);
        const std::string link = r.json["entry"]["audioUs"];
        links.insert(link);
        QCOMPARE(m_server->fetch(link).status, 200);
    }
    QCOMPARE(links.size(), size_t(1));
    QVERIFY2(links.begin()->find("/audio/us/garden.wav?sig=") != std::string::npos, links.begin()->c_str());
    QCOMPARE(clipCount(), before + 1);
}

void TestDevserverApi::audioRangesAreBounded_data() {
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contentRange"); // {L} is the clip's length, {E} its last byte
    QTest::addColumn<int>("first");            // of the clip, for the bytes answered
    QTest::addColumn<int>("size");             // -1: the whole clip
    QTest::newRow("first bytes") << "bytes=0-99" << 206 << "bytes 0-99/{L}" << 0 << 100;
    QTest::newRow("open end") << "bytes=100-" << 206 << "bytes 100-{E}/{L}" << 100 << -2;
    QTest::newRow("past the end, clipped") << "bytes=10-99999999" << 206 << "bytes 10-{E}/{L}" << 10 << -2;
    QTest::newRow("last bytes") << "bytes=-100" << 206 << "bytes {L-100}-{E}/{L}" << -100 << 100;
    QTest::newRow("beyond the end") << "bytes=99999999-" << 416 << "bytes */{L}" << 0 << 0;
    QTest::newRow("none of the end") << "bytes=-0" << 416 << "bytes */{L}" << 0 << 0;
    QTest::newRow("malformed") << "bytes=abc" << 200 << "" << 0 << -1;
    QTest::newRow("backwards") << "bytes=50-10" << 200 << "" << 0 << -1;
    QTest::newRow("other unit") << "items=0-1" << 200 << "" << 0 << -1;
    QTest::newRow("two ranges") << "bytes=0-0,2-3" << 200 << "" << 0 << -1;
    QString many = "bytes=0-";
    for (int i = 0; i < 499; ++i)
        many += ",0-";
    QTest::newRow("500 ranges") << many << 200 << "" << 0 << -1;
}

void TestDevserverApi::audioRangesAreBounded() {
    QFETCH(QString, range);
    QFETCH(int, status);
    QFETCH(QString, contentRange);
    QFETCH(int, first);
    QFETCH(int, size);
    static const std::string token = login("demo@orvi.test", "orvi-demo");
    // The link and the whole clip are fetched once for all rows and serve as the reference for the
    // ranges.
    static const std::string link =
        m_server->call("GET", "/dictionary/lookup?word=river", std::nullopt, token).json["entry"]["audioUs"];
    static const std::string clip = m_server->fetch(link).body;
    QVERIFY(clip.size() > 1000);
    const Reply r = m_server->fetch(link, {{"Range", range.toStdString()}});
    QCOMPARE(r.status, status);
    const QString length = QString::number(clip.size());
    // Worked example for a 5000-byte clip: "bytes {L-100}-{E}/{L}" becomes "bytes 4900-4999/5000".
    contentRange.replace("{L-100}", QString::number(clip.size() - 100))
        .replace("{L}", length)
        .replace("{E}", QString::number(clip.size() - 1));
    QCOMPARE(QString::fromStdString(r.header("Content-Range")), contentRange);
    // A 416 reply has no bytes of the clip to compare.
    if (status == 416) return;
    // For "bytes=100-" on a 5000-byte clip, `from` is 100 and size -2 makes `count` 4900. For
    // "bytes=-100", `first` is -100, so `from` is 4900 and `count` is 100.
    const size_t from = first < 0 ? clip.size() + first : first;
    const size_t count = size == -1 ? clip.size() : size == -2 ? clip.size() - from : size;
    QCOMPARE(r.body.size(), count);
    QVERIFY(r.body == clip.substr(from, count));
}

// Each path is percent-decoded and logged with its control bytes escaped as \xNN. The backslash
// itself is escaped too, as \x5c, so an escape in the log cannot be forged. A complete UTF-8 é is
// kept, while the two-byte sequence before it and a lone 0xFF byte are escaped byte by byte. The
// requests carry no token, so each gets 401 and is still logged.
void TestDevserverApi::requestLogEscapesControlCharacters() {
    DevServerProcess s(m_dir.path() + "/log");
    QVERIFY(s.start(kNow, {"--log-requests"}));
    const struct {
        const char *path, *logged;
    } cases[] = {
        {"/v1/a%0AGET%20/v1/forged%20200", R"(/v1/a\x0aGET /v1/forged)"},
        {"/v1/b%0D%1B%5B2J", R"(/v1/b\x0d\x1b[2J)"},
        {"/v1/c%7F%5C", R"(/v1/c\x7f\x5c)"},
        {"/v1/d%C2%85%C3%A9", R"(/v1/d\xc2\x85é)"},
        {"/v1/e%FF", R"(/v1/e\xff)"},
    };
    for (const auto &c : cases) {
        RawConnection raw(s.port());
        QVERIFY(raw.send(rawRequest("GET", c.path, {"Host: 127.0.0.1"})));
        QCOMPARE(raw.receive(4000).status, 401);
    }
    QCOMPARE(s.stop(), 0);
    const QStringList lines = s.stderrText().split('\n');
    for (const auto &c : cases) {
        const QString expected = "GET " + QString::fromUtf8(c.logged);
        QVERIFY2(
            std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(expected); }),
            qPrintable(s.stderrText()));
    }
    // The newline in the first path must not start a line of its own that looks like a separate
    // request.
    for (const QString &l : lines)
        QVERIFY2(!l.startsWith("GET /v1/forged"), qPrintable(l));
}

// Forty "easy" reviews in a row at one service time. The due date must never move back, must stay
// at least a day ahead and at most 36500 days ahead, and must end exactly at that cap. The new
// account has only this card, so back() takes it.
void TestDevserverApi::fortyEasyReviewsStayWithinACentury() {
    const std::string token = signUp(*m_server, "easy@orvi.test");
    const Reply saved = m_server->call("POST", "/vocab", Json{{"term", "effortless"}}, token);
    QCOMPARE(saved.status, 201);
    const std::string card =
        m_server->call("GET", "/srs/due?limit=500", std::nullopt, token).json["cards"].back()["id"];
    constexpr std::int64_t day = 86400, century = 36500 * day;
    std::int64_t previous = 0;
    for (int review = 1; review <= 40; ++review) {
        const Reply r = m_server->call("POST", "/srs/" + card + "/review", Json{{"grade", "easy"}}, token);
        QCOMPARE(r.status, 200);
        const std::int64_t due = epochOf(r.json["card"]["due"]);
        QVERIFY2(
            due >= previous && due >= kNowEpoch + day && due <= kNowEpoch + century,
            qPrintable(
                QString("review %1 due %2").arg(review).arg(QString::fromStdString(r.json["card"]["due"]))));
        // Stability must stay a JSON number at every review; a value that overflowed would come
        // out as null.
        QVERIFY(r.json["card"]["stability"].is_number()); // not an overflowed null
        previous = due;
    }
    // The cap of 36500 days is reached within the forty reviews and held.
    QCOMPARE(previous, kNowEpoch + century);
}

// launch() does not wait for the service to listen, so the three processes set up the same fresh
// folder at the same time. waitUntilListening runs only after all three are launched. A token from
// one process works on the other two, so all three share one database. Their audio signatures
// match, so they share one signing key, and only data.key exists among files whose names start
// with it.
void TestDevserverApi::concurrentStartsShareOneSchemaAndKey() {
    // Processes started together on a fresh folder each create the schema and the key unless
    // they take turns; the one that loses must use the key on disk.
    for (int round = 0; round < 5; ++round) {
        const QString dir = m_dir.path() + "/race-" + QString::number(round);
        std::vector<std::unique_ptr<DevServerProcess>> servers;
        for (int i = 0; i < 3; ++i) {
            servers.push_back(std::make_unique<DevServerProcess>(dir));
            QVERIFY(servers.back()->launch(kNow, {"--wordnet", m_dir.path() + "/no-wordnet"}));
        }
        for (auto &s : servers)
            QVERIFY2(s->waitUntilListening(), qPrintable(s->stderrText()));
        const std::string token = signUp(*servers[0], "race@orvi.test");
        QVERIFY(!token.empty());
        std::set<std::string> signatures;
        for (auto &s : servers) {
            const Reply r = s->call("GET", "/dictionary/lookup?word=book", std::nullopt, token);
            const std::string link = r.json["entry"]["audioUs"];
            signatures.insert(link.substr(link.find("sig=")));
        }
        QCOMPARE(signatures.size(), size_t(1));
        QCOMPARE(QDir(dir).entryList({"data.key*"}, QDir::Files), QStringList{"data.key"});
    }
}

// A folder the service creates gets 0700. An existing folder keeps the mode it had. The pair-code
// command is enough to open the data folder.
void TestDevserverApi::dataFolderModeIsSetOnlyWhenCreated_data() {
    QTest::addColumn<int>("existingMode"); // -1: the folder does not exist yet
    QTest::addColumn<int>("expected");
    QTest::newRow("created") << -1 << 0700;
    QTest::newRow("existing, shared with the group") << 0750 << 0750;
    QTest::newRow("existing, readable by all") << 0755 << 0755;
}

void TestDevserverApi::dataFolderModeIsSetOnlyWhenCreated() {
    QFETCH(int, existingMode);
    QFETCH(int, expected);
    const std::filesystem::path dir =
        (m_dir.path() + "/mode-" + QString::number(existingMode)).toStdString() + "/data";
    if (existingMode >= 0) {
        std::filesystem::create_directories(dir);
        std::filesystem::permissions(dir, static_cast<std::filesystem::perms>(existingMode));
    }
    int exit = -1;
    DevServerProcess s(QString::fromStdString(dir.string()));
    s.runCommand({"pair-code"}, &exit);
    QCOMPARE(exit, 0);
    // Masking with perms::all keeps only the nine permission bits, so setgid or sticky bits do not
    // affect the comparison.
    const auto mode =
        static_cast<int>(std::filesystem::status(dir).permissions() & std::filesystem::perms::all);
    QCOMPARE(mode, expected);
}

// Starting twice with --demo on the same folder must give the same number of words, at least 24.
// Cards must be due and the streak above zero after each start, and the two-factor demo account
// must still ask for its code.
void TestDevserverApi::demoSeedIsIdempotent() {
    DevServerProcess s(m_dir.path() + "/demo");
    size_t words = 0;
    for (int run = 0; run < 2; ++run) {
        QVERIFY(s.start(kNow, {"--demo"}));
        const Reply login =
            s.call("POST", "/auth/login", Json{{"email", "demo@orvi.test"}, {"password", "orvi-demo"}});
        QCOMPARE(login.status, 200);
        const std::string token = login.json["accessToken"];
        const size_t count = s.call("GET", "/vocab?limit=500", std::nullopt, token).json["items"].size();
        QVERIFY(count >= 24);
        if (run == 0)
            words = count;
        else
            QCOMPARE(count, words);
        const Json st = s.call("GET", "/srs/stats", std::nullopt, token).json;
        QVERIFY(st["dueToday"].get<int>() > 0);
        QVERIFY(st["streak"].get<int>() > 0);
        QCOMPARE(
            s.call("POST", "/auth/login", Json{{"email", "demo2fa@orvi.test"}, {"password", "orvi-demo"}})
                .error(),
            std::string("2fa_required"));
        QCOMPARE(s.stop(), 0);
    }
}

// A learner with thousands of words, for trying the wordbook at size: made-up words older than
// the demo's own; a second start adds none.
void TestDevserverApi::demoWordsFillALargeWordbook() {
    // Both runs report a total of 1200, and the made-up words follow the demo's own. The made-up
    // count is 1200 minus the demo's words, so --demo-words sets the size of the whole wordbook.
    // The second start adds nothing.
    DevServerProcess s(m_dir.path() + "/large");
    for (int run = 0; run < 2; ++run) {
        QVERIFY(s.start(kNow, {"--demo", "--demo-words", "1200"}));
        const Reply login =
            s.call("POST", "/auth/login", Json{{"email", "demo@orvi.test"}, {"password", "orvi-demo"}});
        const std::string token = login.json["accessToken"];
        std::vector<std::string> terms;
        std::set<std::string> ids;
        std::string query = "limit=500";
        // Pages of 500 give 500, 500 and 200 words, three requests. The cap of five pages stops
        // the loop if `next` never ends.
        for (int pages = 0; pages < 5; ++pages) {
            const Reply r = s.call("GET", "/vocab?" + query, std::nullopt, token);
            QCOMPARE(r.json["total"], Json(1200));
            for (const auto &item : r.json["items"]) {
                terms.push_back(item["term"].get<std::string>());
                ids.insert(item["id"].get<std::string>());
            }
            if (!r.json.contains("next")) break;
            query = "limit=500&before=" + r.json["next"].get<std::string>();
        }
        QCOMPARE(terms.size(), size_t(1200));
        QCOMPARE(ids.size(), size_t(1200));
        // The demo's own words first, then the made-up ones, each older than the one before:
        // "apple 1", "bridge 2", ..., the oldest with the highest number.
        const auto madeUp = std::find(terms.begin(), terms.end(), std::string("apple 1"));
        QVERIFY(madeUp != terms.begin() && madeUp != terms.end());
        QCOMPARE(*(madeUp + 1), std::string("bridge 2"));
        const size_t count = size_t(terms.end() - madeUp);
        QVERIFY(count > 1000);
        // The oldest word carries the highest number, equal to the count of made-up words. For
        // example, with 1176 made-up words the last term ends in " 1176".
        QVERIFY(terms.back().ends_with(" " + std::to_string(count)));
        QCOMPARE(s.stop(), 0);
    }
}

void TestDevserverApi::stopsCleanlyOnSignals_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

// One request is served before the signal, and stop(signal) must then end the process with exit
// status 0.
void TestDevserverApi::stopsCleanlyOnSignals() {
    QFETCH(int, signal);
    DevServerProcess s(m_dir.path() + "/signals");
    QVERIFY(s.start(kNow));
    QCOMPARE(s.call("POST", "/auth/login", Json{{"email", "x@orvi.test"}, {"password", "123456"}}).status,
             401);
    QCOMPARE(s.stop(signal), 0);
}

void TestDevserverApi::refusesNonLoopbackAddresses_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("any") << "0.0.0.0";
    QTest::newRow("private") << "192.168.1.10";
    QTest::newRow("any v6") << "::";
}

// The binary is run directly with port 0. Asked to listen on a non-loopback address, it must exit
// with a non-zero status, print no "listening" line on stdout, and name loopback in its error on
// stderr.
void TestDevserverApi::refusesNonLoopbackAddresses() {
    QFETCH(QString, host);
    QProcess p;
    p.start(devserverBinary(), {"--host", host, "--port", "0", "--data", m_dir.path() + "/refused"});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY(p.exitCode() != 0);
    QVERIFY(!p.readAllStandardOutput().contains("listening"));
    QVERIFY(p.readAllStandardError().contains("loopback"));
}

QTEST_GUILESS_MAIN(TestDevserverApi)
#include "tst_devserver_api.moc"
