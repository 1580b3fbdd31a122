// The development service end to end: a real process on a free loopback port, driven over
// HTTP the way the client drives it.
#include "devserver_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <set>

namespace {

// 09:00 on 12 March 2024 in the service's zone (UTC+7): well inside one local day.
const QString kNow = "2024-03-12T09:00:00+07:00";
constexpr std::int64_t kNowEpoch = 1710208800;

QString at(std::int64_t offsetSeconds) {
    return QString::number(kNowEpoch + offsetSeconds);
}

std::int64_t epochOf(const std::string &iso) {
    // The service writes "YYYY-MM-DDTHH:MM:SSZ".
    QDateTime t = QDateTime::fromString(QString::fromStdString(iso), Qt::ISODate);
    return t.toSecsSinceEpoch();
}

QByteArray dataFiles(const QString &dir) {
    QByteArray all;
    for (const QString &name : QDir(dir).entryList({"orvi.sqlite3*"}, QDir::Files)) {
        QFile f(dir + "/" + name);
        if (f.open(QIODevice::ReadOnly)) all += f.readAll();
    }
    return all;
}

} // namespace

class TestDevserverApi : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void registerValidates_data();
    void registerValidates();
    void loginChecksPasswordAndIssuesFreshTokens();
    void secondFactorAcceptsCurrentAndPreviousStepOnce();
    void routesNeedAToken_data();
    void routesNeedAToken();
    void badInputIsRejectedWithoutHarm_data();
    void badInputIsRejectedWithoutHarm();
    void settingsKeepTheOwnKeySecret();
    void profileValidatesAge_data();
    void profileValidatesAge();
    void pairingCodesAreSingleUseAndExpire();
    void vocabDedupesAndIsolatesLearners();
    void translateUsesTheGlossary_data();
    void translateUsesTheGlossary();
    void dictionaryGroupsSensesAndServesAudio();
    void schedulerAndStreakFollowTheClock();
    void demoSeedIsIdempotent();
    void stopsCleanlyOnSignals_data();
    void stopsCleanlyOnSignals();
    void refusesNonLoopbackAddresses_data();
    void refusesNonLoopbackAddresses();

private:
    std::string signUp(DevServerProcess &s, const std::string &email);
    std::string login(const std::string &email, const std::string &password, const std::string &code = {});

    QTemporaryDir m_dir;
    std::unique_ptr<DevServerProcess> m_server;
};

void TestDevserverApi::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_server = std::make_unique<DevServerProcess>(m_dir.path() + "/main");
    QVERIFY2(m_server->start(kNow, {"--demo"}), qPrintable(m_server->stderrText()));
}

void TestDevserverApi::cleanupTestCase() {
    m_server.reset();
}

std::string TestDevserverApi::signUp(DevServerProcess &s, const std::string &email) {
    const Reply r = s.call("POST", "/auth/register", Json{{"email", email}, {"password", "secret-pass"}});
    if (r.status != 201) return {};
    return r.json.value("accessToken", "");
}

std::string TestDevserverApi::login(const std::string &email, const std::string &password,
                                    const std::string &code) {
    Json body = {{"email", email}, {"password", password}};
    if (!code.empty()) body["code"] = code;
    const Reply r = m_server->call("POST", "/auth/login", body);
    return r.status == 200 ? r.json.value("accessToken", "") : r.error();
}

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
    const Reply r = m_server->callRaw("POST", "/auth/register", body.toStdString());
    QCOMPARE(r.status, status);
    QCOMPARE(r.header("Content-Type"), std::string("application/json; charset=utf-8"));
    if (status == 201) {
        const std::string token = r.json.value("accessToken", "");
        QVERIFY(token.size() >= 43); // 256 bits in Base64
        QCOMPARE(m_server->call("GET", "/vocab", std::nullopt, token).status, 200);
    } else {
        QCOMPARE(QString::fromStdString(r.error()), error);
    }
}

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
    QVERIFY(!files.isEmpty());
    QVERIFY(!files.contains(QByteArray::fromStdString(first)));
    QVERIFY(!files.contains(QByteArray::fromStdString(second)));
    QVERIFY(!files.contains("secret-pass"));
}

void TestDevserverApi::secondFactorAcceptsCurrentAndPreviousStepOnce() {
    const std::string email = "demo2fa@orvi.test";
    const auto codeAt = [&](std::int64_t offset) {
        return m_server->runCommand({"totp", QString::fromStdString(email), "--now", at(offset)})
            .toStdString();
    };
    QCOMPARE(codeAt(0).size(), size_t(6));
    QCOMPARE(login(email, "orvi-demo"), std::string("2fa_required"));
    QCOMPARE(login(email, "wrong-password", codeAt(0)), std::string("invalid_credentials"));
    QCOMPARE(login(email, "orvi-demo", codeAt(-60)), std::string("invalid_2fa")); // two steps old
    QCOMPARE(login(email, "orvi-demo", "12345a"), std::string("invalid_2fa"));
    QVERIFY(login(email, "orvi-demo", codeAt(-30)).size() >= 43); // previous step
    QVERIFY(login(email, "orvi-demo", codeAt(0)).size() >= 43);   // current step
    // Each code works once, and once a step is used an earlier one no longer does.
    QCOMPARE(login(email, "orvi-demo", codeAt(0)), std::string("invalid_2fa"));
    QCOMPARE(login(email, "orvi-demo", codeAt(-30)), std::string("invalid_2fa"));
    // The account without a second factor never asks for one.
    QVERIFY(login("demo@orvi.test", "orvi-demo").size() >= 43);
}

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
    for (const std::string token : {"", "not-a-token-this-service-issued-aaaaaaaaaaaaaaaa"}) {
        const Reply r = m_server->callRaw(method.toStdString(), path.toStdString(), "{}", token);
        QCOMPARE(r.status, 401);
        QCOMPARE(r.error(), std::string("unauthorized"));
        QCOMPARE(r.header("Content-Type"), std::string("application/json; charset=utf-8"));
    }
}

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
    static const std::string token = login("demo@orvi.test", "orvi-demo");
    const Reply r = m_server->callRaw(method.toStdString(), path.toStdString(), body.toStdString(), token);
    QCOMPARE(r.status, status);
    QCOMPARE(QString::fromStdString(r.error()), error);
    QCOMPARE(r.header("Content-Type"), std::string("application/json; charset=utf-8"));
    QCOMPARE(m_server->call("GET", "/srs/stats", std::nullopt, token).status, 200);
}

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

    QCOMPARE(m_server->call("PATCH", "/settings", Json{{"preferredEngine", "babelfish"}}, token).error(),
             std::string("invalid_engine"));
    QCOMPARE(m_server->call("PATCH", "/settings", Json{{"byoKey", secret}}, token).error(),
             std::string("invalid_provider"));
    QCOMPARE(m_server->call("PATCH", "/settings", Json{{"byoProvider", "google"}, {"byoKey", "short"}}, token)
                 .error(),
             std::string("invalid_key"));
}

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
    static const std::string token = signUp(*m_server, "profile@orvi.test");
    const std::string body =
        R"({"fullName":" Nguyễn Văn An ","age":)" + age.toStdString() +
        R"(,"phone":"0901234567","parentName":"Trần Thị Bình","parentPhone":"0912345678"})";
    const Reply r = m_server->callRaw("PUT", "/class/profile/me", body, token);
    QCOMPARE(r.status, status);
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
    QCOMPARE(bind(fresh, owner).error(), std::string("invalid_code")); // used up
    QCOMPARE(bind(fresh == "000000" ? "000001" : "000000", owner).status, 400);
    QCOMPARE(bind(issue(-11 * 60), owner).error(), std::string("invalid_code")); // expired
    QCOMPARE(bind(issue(-9 * 60), owner).status, 200);                           // still valid

    Reply mine = m_server->call("GET", "/dodidev/device/mine", std::nullopt, owner);
    QCOMPARE(mine.json["devices"].size(), size_t(2));
    QCOMPARE(m_server->call("GET", "/dodidev/device/mine", std::nullopt, other).json["devices"].size(),
             size_t(0));

    const Json unbind = {{"deviceId", device["deviceId"]}};
    QCOMPARE(m_server->call("POST", "/dodidev/device/unbind", unbind, other).status, 404);
    QCOMPARE(m_server->call("POST", "/dodidev/device/unbind", unbind, owner).status, 200);
    mine = m_server->call("GET", "/dodidev/device/mine", std::nullopt, owner);
    QCOMPARE(mine.json["devices"].size(), size_t(1));
    QVERIFY(mine.json["devices"][0]["deviceId"] != device["deviceId"]);
}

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
    QCOMPARE(dueTerms(a), (std::set<std::string>{"Resilient", "sturdy", "tough"}));

    // Only the owner can delete; the card goes with the word.
    const std::string path = "/vocab/" + id.get<std::string>();
    QCOMPARE(m_server->call("DELETE", path, std::nullopt, b).status, 404);
    QCOMPARE(m_server->call("GET", "/vocab", std::nullopt, a).json["items"].size(), size_t(3));
    QCOMPARE(m_server->call("DELETE", path, std::nullopt, a).status, 204);
    QCOMPARE(m_server->call("DELETE", path, std::nullopt, a).status, 404);
    list = m_server->call("GET", "/vocab", std::nullopt, a);
    QCOMPARE(list.json["items"].size(), size_t(2));
    QCOMPARE(dueTerms(a), (std::set<std::string>{"sturdy", "tough"}));
    QCOMPARE(m_server->call("GET", "/vocab", std::nullopt, b).json["items"].size(), size_t(1));
}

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
    const QString translation = QString::fromStdString(r.json.value("translation", "?"));
    if (contains.isEmpty())
        QCOMPARE(translation, QString());
    else
        QVERIFY2(translation.contains(contains), qPrintable(translation));
    QCOMPARE(r.json.contains("ipa"), hasIpa);
    if (hasIpa) QVERIFY(r.json["ipa"].get<std::string>().size() > 2);
    if (mode == "sentence") {
        QCOMPARE(r.json["method"], Json("word_by_word"));
        QVERIFY(r.json["glosses"].size() >= 3);
    }
}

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
    QVERIFY(audio.rfind(m_server->base(), 0) == 0);
    const Reply whole = m_server->fetch(audio);
    QCOMPARE(whole.status, 200);
    QCOMPARE(whole.body.substr(0, 4), std::string("RIFF"));
    QCOMPARE(whole.body.substr(8, 4), std::string("WAVE"));
    QVERIFY(whole.body.size() > 1000);
    const Reply part = m_server->fetch(audio, {{"Range", "bytes=0-99"}});
    QCOMPARE(part.status, 206);
    QCOMPARE(part.body, whole.body.substr(0, 100));
    QCOMPARE(part.header("Content-Range"), "bytes 0-99/" + std::to_string(whole.body.size()));
    QCOMPARE(m_server->fetch(audio).body, whole.body); // served from the cache
    // The link is its own permission: a tampered one is refused.
    QCOMPARE(m_server->fetch(audio.substr(0, audio.size() - 2) + "00").status, 401);
}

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
    QVERIFY(epochOf(ok.json["card"]["due"]) > kNowEpoch - day + 15 * 3600); // past the local midnight
    const Reply forgot = grade(cards["river"], "forgot");
    const std::int64_t back = epochOf(forgot.json["card"]["due"]);
    QVERIFY(back > kNowEpoch - day);
    QVERIFY(back < kNowEpoch - day + 600);
    cards = due();
    QVERIFY(!cards.count("apple"));
    QVERIFY(cards.count("river"));
    QCOMPARE(stats()["dueToday"], Json(3));
    QCOMPARE(stats()["streak"], Json(1));
    QCOMPARE(grade(cards["river"], "ok").status, 200);
    QCOMPARE(s.stop(), 0);

    // Today: yesterday's streak holds until a review today extends it.
    QVERIFY(s.start(kNow));
    QCOMPARE(stats()["streak"], Json(1));
    cards = due();
    QVERIFY(cards.count("window") && cards.count("garden") && !cards.count("apple"));
    QCOMPARE(grade(cards["window"], "easy").status, 200);
    QCOMPARE(stats()["streak"], Json(2));
    QCOMPARE(stats()["reviewedToday"], Json(1));
    QCOMPARE(s.stop(), 0);

    // Two days later, having missed a day: the streak starts again.
    QVERIFY(s.start(at(2 * day)));
    QCOMPARE(stats()["streak"], Json(0));
    cards = due();
    QVERIFY(cards.count("apple")); // "ok" yesterday-but-one is due again by now
    QCOMPARE(grade(cards["garden"], "hard").status, 200);
    QCOMPARE(stats()["streak"], Json(1));
    // Another learner's card cannot be graded.
    const std::string stranger = signUp(s, "stranger@orvi.test");
    QCOMPARE(s.call("POST", "/srs/" + cards["apple"] + "/review", Json{{"grade", "ok"}}, stranger).status,
             404);
}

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

void TestDevserverApi::stopsCleanlyOnSignals_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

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
