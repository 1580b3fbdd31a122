// The settings tab's state against a real HTTP server on loopback: loading, the engine and own-key
// save, the profile, pairing, the hot-key warning and sign-out.
#include "api_fixture.h"
#include "desktop_capture.h"
#include "desktop_fakes.h"
#include "settings_preferences.h"
#include "settings_screen_state.h"

#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

// Serialises a Json value as compact text for the fake server's reply bodies.
QByteArray bytes(const Json &json) {
    return QByteArray::fromStdString(json.dump());
}

// Counts every recorded request whose method and target both match; each bool adds 0 or 1. The
// count runs from the server's start, so the tests compare totals, e.g. 2 GETs of /v1/settings
// after a save's reload.
int count(const FakeServer &server, const QByteArray &method, const QByteArray &target) {
    int n = 0;
    for (const auto &r : server.requests())
        n += r.method == method && r.target == target;
    return n;
}

// Builds the body GET /v1/settings answers with: the settings object (null is allowed, as the
// first test uses) beside the engine list, empty unless given.
Json settingsAnswer(Json settings, Json engines = Json::array()) {
    return {{"settings", std::move(settings)}, {"engines", std::move(engines)}};
}

// A neutral answer: engine "auto", no own-key provider and no key held, so nothing on the screen
// depends on it.
const Json kPlainSettings = {{"preferredEngine", "auto"}, {"byoProvider", nullptr}, {"hasByoKey", false}};

// Holds the screen state built on demand by make(), against this fixture's api and fake server.
struct Screen : ApiFixture {
    std::unique_ptr<SettingsScreenState> state;
    Screen() {
        // Kept short so a request that never gets an answer fails within pairingFailures' 5000 ms
        // wait.
        api.setRequestTimeout(std::chrono::milliseconds(1500));
        // The state is built with no arguments, so the api is registered as the shared instance
        // before any make().
        Api::setInstance(&api);
    }
    ~Screen() {
        // The state goes first, while the api it was built against is still registered; clearing
        // the instance first would leave it without one.
        state.reset();
        Api::setInstance(nullptr);
    }
    // Calling it again replaces the answer for later fetches, which the save tests use to change
    // what the reload sees.
    void serveSettings(const Json &answer) { server.onJson("GET", "/v1/settings", 200, bytes(answer)); }
    void serveProfile(const Json &profile) {
        server.onJson("GET", "/v1/class/profile/me", 200, bytes({{"profile", profile}}));
    }
    void serveDevices(const Json &devices) {
        server.onJson("GET", "/v1/dodidev/device/mine", 200, bytes({{"devices", devices}}));
    }
    // Building the state starts the first load at once (loading() is already true right after), so
    // every route must be served before this call.
    void make() { state = std::make_unique<SettingsScreenState>(); }
    // Settled once the settings, the devices and the profile have all answered.
    bool loaded(int profiles = 1) {
        // Each counted request is enough whatever its answer, so a route that was never served
        // still lets this settle; loaded(2) waits for the second round of fetches that follows a
        // successful save.
        return QTest::qWaitFor(
            [&] {
                return !state->loading() && count(server, "GET", "/v1/class/profile/me") >= profiles &&
                       count(server, "GET", "/v1/dodidev/device/mine") >= profiles;
            },
            5000);
    }
    // Walks the requests newest first, so the body of the latest matching one is parsed; with no
    // match it returns a null Json.
    Json lastBody(const QByteArray &method, const QByteArray &target) const {
        for (auto it = server.requests().crbegin(); it != server.requests().crend(); ++it)
            if (it->method == method && it->target == target) return Json::parse(it->body.toStdString());
        return nullptr;
    }
    // A fixed wait before asserting that something did not happen, giving a stray request or
    // message time to appear.
    void settle(int ms = 150) { QTest::qWait(ms); }
};

} // namespace

class TestSettingsStates : public QObject {
    Q_OBJECT
private slots:
    void loadingStaysWhileSettingsAreNull();
    void settingsFillTheSelectorsAndPills_data();
    void settingsFillTheSelectorsAndPills();
    void failedLoadFetchesNothingElseAndRetries();
    void saveBodies_data();
    void saveBodies();
    void successfulSaveClearsTheKeyAndShowsTheServersForm();
    void failedSaveKeepsTheKey();
    void theKeyLeavesNoTrace();
    void ages_data();
    void ages();
    void profileSaveReportsAndKeepsTyping();
    void reloadAfterSaveKeepsUnsavedProfileTyping();
    void pairingCodes_data();
    void pairingCodes();
    void pairingFailures_data();
    void pairingFailures();
    void devicesByNameOrIdAndUnpairing();
    void oneHotKeyIsEnoughForNoWarning();
    void signOutForgetsTheSession();
};

// A settings answer of null is neither data nor failure: the state keeps loading and shows no
// error.
void TestSettingsStates::loadingStaysWhileSettingsAreNull() {
    Screen f;
    f.serveSettings(settingsAnswer(nullptr));
    f.make();
    QVERIFY(f.state->loading());
    // Waits for the one fetch, then settles, so loading() is checked after the null answer has
    // arrived.
    QTRY_VERIFY(count(f.server, "GET", "/v1/settings") == 1);
    f.settle();
    QVERIFY(f.state->loading());
    QVERIFY(f.state->error().isEmpty());
}

// Going by these rows and saveBodies, engines run auto, libretranslate, google, deepl (0 to 3) and
// providers run none, deepl, google (0 to 2); a value outside them is added as one more choice
// labelled with the raw value (engine 4 "argos", provider 3 "azure").
void TestSettingsStates::settingsFillTheSelectorsAndPills_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<int>("engineIndex");
    QTest::addColumn<int>("providerIndex");
    QTest::addColumn<QString>("lastEngineLabel");
    QTest::addColumn<QString>("lastProviderLabel");
    QTest::addColumn<QString>("hint");
    QTest::newRow("nothing set") << QByteArray("{}") << 0 << 0 << "DeepL"
                                 << "Google"
                                 << "Dán API key riêng…";
    // An empty provider string picks the "none" choice, index 0, as a missing one does.
    QTest::newRow("empty provider is none")
        << QByteArray(R"({"preferredEngine":"deepl","byoProvider":""})") << 3 << 0 << "DeepL"
        << "Google"
        << "Dán API key riêng…";
    QTest::newRow("a held key")
        << QByteArray(
               R"({"preferredEngine":"google","byoProvider":"google","hasByoKey":true,"byoKey":"••••9abc"})")
        << 2 << 2 << "DeepL"
        << "Google"
        << "Đang dùng key ••••9abc";
    // hasByoKey must be the boolean true before the hint shows the held key; the string "yes"
    // leaves the paste prompt.
    QTest::newRow("hasByoKey not true")
        << QByteArray(R"({"byoProvider":"deepl","hasByoKey":"yes","byoKey":"••••9abc"})") << 0 << 1 << "DeepL"
        << "Google"
        << "Dán API key riêng…";
    QTest::newRow("values outside the choices")
        << QByteArray(R"({"preferredEngine":"argos","byoProvider":"azure"})") << 4 << 3 << "argos"
        << "azure"
        << "Dán API key riêng…";
}

void TestSettingsStates::settingsFillTheSelectorsAndPills() {
    QFETCH(QByteArray, settings);
    QFETCH(int, engineIndex);
    QFETCH(int, providerIndex);
    QFETCH(QString, lastEngineLabel);
    QFETCH(QString, lastProviderLabel);
    QFETCH(QString, hint);
    Screen f;
    // The engine list has mixed types on purpose: a numeric id, 7, is shown as "7", and only a
    // boolean true counts as available, so "true" and false both give the ✗ pill.
    f.serveSettings(settingsAnswer(Json::parse(settings.toStdString()),
                                   Json::array({{{"id", "glossary"}, {"available", true}},
                                                {{"id", 7}, {"available", "true"}},
                                                {{"id", "deepl"}, {"available", false}}})));
    f.make();
    QVERIFY(f.loaded());
    QCOMPARE(f.state->engineIndex(), engineIndex);
    QCOMPARE(f.state->providerIndex(), providerIndex);
    // The label of the last choice shows whether an extra choice was added for an unknown value.
    QCOMPARE(f.state->engineChoices().last().toMap().value("label").toString(), lastEngineLabel);
    QCOMPARE(f.state->providerChoices().last().toMap().value("label").toString(), lastProviderLabel);
    QCOMPARE(f.state->providerChoices().first().toMap().value("label").toString(),
             "— Không dùng key riêng —");
    QCOMPARE(f.state->keyHint(), hint);
    QStringList pills;
    for (const QVariant &pill : f.state->enginePills())
        pills << pill.toMap().value("label").toString() +
                     (pill.toMap().value("available").toBool() ? "+" : "-");
    QCOMPARE(pills, QStringList({"glossary ✓+", "7 ✗-", "deepl ✗-"}));
}

// A failed settings fetch stops the load there: the profile and devices are never asked for,
// although both are served.
void TestSettingsStates::failedLoadFetchesNothingElseAndRetries() {
    Screen f;
    f.server.onJson("GET", "/v1/settings", 500, R"({"error":"boom"})");
    f.serveProfile({{"fullName", "An"}});
    f.serveDevices(Json::array());
    f.make();
    QTRY_COMPARE(f.state->error(), "Không tải được cài đặt.");
    QVERIFY(!f.state->loading());
    // Settles first so a late profile or devices request would be counted.
    f.settle();
    QCOMPARE(count(f.server, "GET", "/v1/class/profile/me"), 0);
    QCOMPARE(count(f.server, "GET", "/v1/dodidev/device/mine"), 0);

    f.serveSettings(settingsAnswer(kPlainSettings));
    // load() clears the error at once, before any answer, and the retry then goes on to fetch the
    // profile.
    f.state->load();
    QVERIFY(f.state->error().isEmpty());
    QVERIFY(f.loaded());
    QTRY_COMPARE(f.state->fullName(), "An");
}

// Index -1 means the row leaves that selector untouched. A blank key, all spaces, is left out of
// the body like an empty one; a real key is sent trimmed.
void TestSettingsStates::saveBodies_data() {
    QTest::addColumn<int>("engineIndex");
    QTest::addColumn<int>("providerIndex");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("no key") << 1 << 1 << ""
                            << QByteArray(R"({"preferredEngine":"libretranslate","byoProvider":"deepl"})");
    QTest::newRow("blank key") << 0 << 2 << "   "
                               << QByteArray(R"({"preferredEngine":"auto","byoProvider":"google"})");
    QTest::newRow("key trimmed")
        << 3 << 1 << "  sk-abc-123 \n"
        << QByteArray(R"({"preferredEngine":"deepl","byoProvider":"deepl","byoKey":"sk-abc-123"})");
    QTest::newRow("no provider") << 2 << 0 << ""
                                 << QByteArray(R"({"preferredEngine":"google","byoProvider":null})");
    // Unchosen, the server's own unknown values go back as they came.
    QTest::newRow("unknown values untouched")
        << -1 << -1 << "" << QByteArray(R"({"preferredEngine":"argos","byoProvider":"azure"})");
}

void TestSettingsStates::saveBodies() {
    QFETCH(int, engineIndex);
    QFETCH(int, providerIndex);
    QFETCH(QString, key);
    QFETCH(QByteArray, body);
    Screen f;
    // The server holds values outside the choices, so the last row shows they are sent back
    // unchanged when nothing was chosen.
    f.serveSettings(settingsAnswer({{"preferredEngine", "argos"}, {"byoProvider", "azure"}}));
    f.server.onJson("PATCH", "/v1/settings", 200, bytes(settingsAnswer(kPlainSettings)));
    f.make();
    QVERIFY(f.loaded());
    if (engineIndex >= 0) f.state->setEngineIndex(engineIndex);
    if (providerIndex >= 0) f.state->setProviderIndex(providerIndex);
    f.state->save(key);
    QTRY_COMPARE(count(f.server, "PATCH", "/v1/settings"), 1);
    // Compares the exact compact text, so both the order of the keys and the absence of byoKey are
    // checked.
    QCOMPARE(QString::fromStdString(f.lastBody("PATCH", "/v1/settings").dump()), QString::fromUtf8(body));
}

// A successful save empties the key field through keyCleared once, then reloads everything and
// shows the hint from the server's new answer.
void TestSettingsStates::successfulSaveClearsTheKeyAndShowsTheServersForm() {
    Screen f;
    f.serveSettings(settingsAnswer(kPlainSettings));
    f.serveProfile(Json::object());
    f.serveDevices(Json::array());
    f.server.onJson("PATCH", "/v1/settings", 200, bytes(settingsAnswer(kPlainSettings)));
    f.make();
    QVERIFY(f.loaded());
    QSignalSpy cleared(f.state.get(), &SettingsScreenState::keyCleared);
    f.state->setProviderIndex(1);
    // What the server answers from now on: the key is held and shown in its display form.
    f.serveSettings(settingsAnswer({{"preferredEngine", "auto"},
                                    {"byoProvider", "deepl"},
                                    {"hasByoKey", true},
                                    {"byoKey", "••••-xyz"}}));
    // A provider must be picked (deepl, index 1) for the key to go with it, as saveBodies' rows
    // show.
    f.state->save(QStringLiteral("deepl-secret-xyz"));
    QTRY_COMPARE(f.state->engineMsg(), "✓ Đã lưu cài đặt engine.");
    QCOMPARE(cleared.count(), 1);
    // The reload fetches the settings, the devices and the profile again.
    QVERIFY(f.loaded(2));
    QTRY_COMPARE(f.state->keyHint(), "Đang dùng key ••••-xyz");
    QCOMPARE(count(f.server, "GET", "/v1/settings"), 2);
}

// A 400 on save keeps the typed key (no keyCleared) and starts no reload: the settings are fetched
// only the first time.
void TestSettingsStates::failedSaveKeepsTheKey() {
    Screen f;
    f.serveSettings(settingsAnswer(kPlainSettings));
    f.server.onJson("PATCH", "/v1/settings", 400, R"({"error":"invalid_key"})");
    f.make();
    QVERIFY(f.loaded());
    QSignalSpy cleared(f.state.get(), &SettingsScreenState::keyCleared);
    f.state->save(QStringLiteral("short"));
    QTRY_COMPARE(f.state->engineMsg(), "⚠️ Lưu thất bại, thử lại.");
    // Settles so a late keyCleared or reload would be seen.
    f.settle();
    QCOMPARE(cleared.count(), 0);
    QCOMPARE(count(f.server, "GET", "/v1/settings"), 1);
}

namespace {
// A global, since a message handler is a plain function that cannot capture; only
// theKeyLeavesNoTrace fills it.
QStringList g_log;
void keepLog(QtMsgType, const QMessageLogContext &context, const QString &message) {
    // Each line starts with its logging category, or nothing when there is none, so a failing line
    // shows where it came from.
    g_log << QString::fromUtf8(context.category ? context.category : "") + QStringLiteral(": ") + message;
}
} // namespace

// Saves an own key through the real preferences store, with debug logging on, then checks that
// neither a file in the settings folder nor any log line holds it.
void TestSettingsStates::theKeyLeavesNoTrace() {
    // The real preferences store, writing its ini file into a folder of this test.
    QTemporaryDir home;
    // Test mode and the two setPath calls send the settings for both formats into the temporary
    // folder; the check below fails early if they would land elsewhere.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
    QVERIFY(QSettings(QStringLiteral("Orvi"), QStringLiteral("Orvi")).fileName().startsWith(home.path()));
    // A marked secret whose "TRACE-ME" prefix is what the log scan looks for, so part of the key
    // in a log line is caught too.
    const QString secret = QStringLiteral("TRACE-ME-deepl-8f3a91c2");
    {
        SettingsPreferences prefs;
        MemorySecureStore secure;
        FakeServer server;
        Api api(server.baseUrl(), &secure, &prefs);
        Api::setInstance(&api);
        server.onJson("GET", "/v1/settings", 200, bytes(settingsAnswer(kPlainSettings)));
        server.onJson("PATCH", "/v1/settings", 200, bytes(settingsAnswer(kPlainSettings)));
        // A session token makes the api able to send the settings requests.
        QCoro::waitFor(api.saveToken(Json("token-1")));
        // Turns every debug category on, so a line that would carry the key is written and
        // captured.
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        // The earlier handler is kept and put back below, so later tests log as before.
        const auto previous = qInstallMessageHandler(keepLog);
        {
            SettingsScreenState state;
            QTRY_VERIFY(!state.loading());
            state.setProviderIndex(1);
            state.save(secret);
            QTRY_COMPARE(state.engineMsg(), SettingsScreenState::kSaved);
            // Waits for the reload that follows the save, so the whole save path ran while the log
            // was captured.
            QTRY_COMPARE(count(server, "GET", "/v1/settings"), 2);
        }
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QString());
        Api::setInstance(nullptr);
        // It went where it belongs, and nowhere else.
        QByteArray patched;
        for (const auto &r : server.requests())
            if (r.method == "PATCH") patched = r.body;
        // Proves the key did travel in the PATCH body; without this, the absence checks below
        // could pass even if nothing was sent.
        QVERIFY(patched.contains("\"byoKey\":\"" + secret.toUtf8() + '"'));
    }
    // Reads every file under the folder, subfolders included, and fails naming the file that holds
    // the secret.
    QDirIterator files(home.path(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(secret.toUtf8()), qPrintable(file.fileName()));
    }
    for (const QString &line : g_log)
        QVERIFY2(!line.contains(QStringLiteral("TRACE-ME")), qPrintable(line));
    QStandardPaths::setTestModeEnabled(false);
}

// Only a whole number from 3 to 99, after trimming spaces, is sent; anything else, empty included,
// goes as null.
void TestSettingsStates::ages_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("2") << "2" << QByteArray("null");
    QTest::newRow("3") << "3" << QByteArray("3");
    QTest::newRow("99") << "99" << QByteArray("99");
    QTest::newRow("100") << "100" << QByteArray("null");
    QTest::newRow("empty") << "" << QByteArray("null");
    QTest::newRow("spaces around") << " 7 " << QByteArray("7");
    QTest::newRow("abc") << "abc" << QByteArray("null");
    QTest::newRow("not whole") << "5.5" << QByteArray("null");
}

void TestSettingsStates::ages() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, sent);
    Screen f;
    f.serveSettings(settingsAnswer(kPlainSettings));
    f.server.onJson("PUT", "/v1/class/profile/me", 200, R"({"profile":{}})");
    f.make();
    QVERIFY(f.loaded());
    f.state->setAge(typed);
    // The name is sent trimmed of spaces, which is checked beside each age.
    f.state->setFullName(QStringLiteral("  Bé An "));
    f.state->saveProfile();
    QTRY_COMPARE(f.state->profileMsg(), "✓ Đã lưu");
    const Json body = f.lastBody("PUT", "/v1/class/profile/me");
    QCOMPARE(QByteArray::fromStdString(body["age"].dump()), sent);
    QCOMPARE(QString::fromStdString(body["fullName"].get<std::string>()), "Bé An");
    QCOMPARE(f.state->age(), typed); // an age outside 3 to 99 stays in its field
}

// A failing save answered after 400 ms: "Đang lưu…" shows at once and still at 200 ms, then the
// error, and the typed phone stays.
void TestSettingsStates::profileSaveReportsAndKeepsTyping() {
    Screen f;
    f.serveSettings(settingsAnswer(kPlainSettings));
    FakeServer::Reply slow;
    slow.status = 500;
    slow.body = R"({"error":"boom"})";
    slow.delayMs = 400;
    f.server.on("PUT", "/v1/class/profile/me", slow);
    f.make();
    QVERIFY(f.loaded());
    f.state->setPhone(QStringLiteral("0901 234 567"));
    f.state->saveProfile();
    QCOMPARE(f.state->profileMsg(), "Đang lưu…");
    QTest::qWait(200);
    QCOMPARE(f.state->profileMsg(), "Đang lưu…");
    QTRY_COMPARE(f.state->profileMsg(), "Lỗi, thử lại");
    QCOMPARE(f.state->phone(), "0901 234 567");
}

// The reload after a settings save refetches the profile: fields not touched take the new values,
// a field typed but unsaved keeps the typing.
void TestSettingsStates::reloadAfterSaveKeepsUnsavedProfileTyping() {
    Screen f;
    f.serveSettings(settingsAnswer(kPlainSettings));
    f.serveProfile({{"fullName", "An"}, {"age", 6}, {"phone", "01"}, {"parentName", "Mẹ"}});
    f.serveDevices(Json::array());
    f.server.onJson("PATCH", "/v1/settings", 200, bytes(settingsAnswer(kPlainSettings)));
    f.make();
    QVERIFY(f.loaded());
    // A numeric age arrives as text ("6"), and a missing parentPhone shows as empty.
    QTRY_COMPARE(f.state->age(), "6");
    QCOMPARE(f.state->parentPhone(), "");
    f.state->setFullName(QStringLiteral("Bình")); // typed, not saved
    f.serveProfile(
        {{"fullName", "An"}, {"age", 7}, {"phone", "02"}, {"parentName", "Bố"}, {"parentPhone", 9}});
    // An empty key still saves the settings, which sets off the reload.
    f.state->save(QString());
    QVERIFY(f.loaded(2));
    QTRY_COMPARE(f.state->age(), "7");
    QCOMPARE(f.state->fullName(), "Bình");
    QCOMPARE(f.state->phone(), "02");
    QCOMPARE(f.state->parentName(), "Bố");
    // A numeric parentPhone, 9, is shown as the text "9".
    QCOMPARE(f.state->parentPhone(), "9");
}

// A code is sent only if, once trimmed, it is 4 to 8 ASCII digits; Arabic-Indic digits, a letter,
// 3 or 9 digits and empty all give the warning instead.
void TestSettingsStates::pairingCodes_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("sent");
    QTest::newRow("3 digits") << "123" << false;
    QTest::newRow("4 digits") << "1234" << true;
    QTest::newRow("6 digits, spaces around") << " 482913 " << true;
    QTest::newRow("8 digits") << "12345678" << true;
    QTest::newRow("9 digits") << "123456789" << false;
    QTest::newRow("a letter") << "12a456" << false;
    QTest::newRow("other digits") << "١٢٣٤٥٦" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSettingsStates::pairingCodes() {
    QFETCH(QString, code);
    QFETCH(bool, sent);
    Screen f;
    f.serveSettings(settingsAnswer(kPlainSettings));
    f.serveDevices(Json::array());
    f.server.onJson("POST", "/v1/dodidev/device/bind", 200, R"({"device":{"deviceId":"b1"}})");
    f.make();
    QVERIFY(f.loaded());
    f.state->setDeviceCode(code);
    f.state->bindDevice();
    // A refused code sends nothing and stays in its field, after a settle long enough for a stray
    // request to show.
    if (!sent) {
        QCOMPARE(f.state->deviceMsg(), "⚠️ Nhập mã 6 số board đọc.");
        f.settle();
        QCOMPARE(count(f.server, "POST", "/v1/dodidev/device/bind"), 0);
        QCOMPARE(f.state->deviceCode(), code);
        return;
    }
    QTRY_COMPARE(f.state->deviceMsg(), "✓ Đã liên kết! Tắt/bật board — Orvi sẽ chào đúng tên bạn.");
    QCOMPARE(QString::fromStdString(f.lastBody("POST", "/v1/dodidev/device/bind")["code"].get<std::string>()),
             code.trimmed());
    // A successful pairing empties the field and refetches the device list, so devices are asked
    // for twice in all.
    QCOMPARE(f.state->deviceCode(), "");
    QTRY_COMPARE(count(f.server, "GET", "/v1/dodidev/device/mine"), 2);
}

// Only 400 gets its own message; 429, 500 and a reply that never comes share the generic one.
void TestSettingsStates::pairingFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("timeOut");
    QTest::addColumn<QString>("message");
    QTest::newRow("400") << 400 << false << "⚠️ Mã không đúng hoặc đã hết hạn.";
    QTest::newRow("429") << 429 << false << "⚠️ Liên kết thất bại, thử lại.";
    QTest::newRow("500") << 500 << false << "⚠️ Liên kết thất bại, thử lại.";
    QTest::newRow("time-out") << 200 << true << "⚠️ Liên kết thất bại, thử lại.";
}

void TestSettingsStates::pairingFailures() {
    QFETCH(int, status);
    QFETCH(bool, timeOut);
    QFETCH(QString, message);
    Screen f;
    f.serveSettings(settingsAnswer(kPlainSettings));
    f.serveDevices(Json::array());
    FakeServer::Reply reply;
    reply.status = status;
    reply.body = R"({"error":"invalid_code"})";
    // With no answer, the bind only ends through the 1500 ms request timeout set in Screen.
    reply.neverAnswer = timeOut;
    f.server.on("POST", "/v1/dodidev/device/bind", reply);
    f.make();
    QVERIFY(f.loaded());
    f.state->setDeviceCode(QStringLiteral("482913"));
    f.state->bindDevice();
    QTRY_COMPARE_WITH_TIMEOUT(f.state->deviceMsg(), message, 5000);
    QCOMPARE(f.state->deviceCode(), "482913");
    // A failed pairing keeps the code and does not refetch the devices: the list was fetched only
    // once, at load.
    QCOMPARE(count(f.server, "GET", "/v1/dodidev/device/mine"), 1);
}

// A device is labelled by its name, or by its id when the name is null or absent.
void TestSettingsStates::devicesByNameOrIdAndUnpairing() {
    Screen f;
    f.serveSettings(settingsAnswer(kPlainSettings));
    f.serveDevices(Json::array({{{"deviceId", "board-1"}, {"name", "Loa phòng khách"}},
                                {{"deviceId", "board-2"}, {"name", nullptr}},
                                {{"deviceId", "board-3"}}}));
    f.server.onJson("POST", "/v1/dodidev/device/unbind", 200, R"({"ok":true})");
    f.make();
    QVERIFY(f.loaded());
    QTRY_COMPARE(f.state->devices().size(), 3);
    QStringList labels;
    for (const QVariant &d : f.state->devices())
        labels << d.toMap().value("label").toString();
    QCOMPARE(labels, QStringList({"Loa phòng khách", "board-2", "board-3"}));

    // Served before unpairing, so the refetch that follows a successful unbind shows one device.
    f.serveDevices(Json::array({{{"deviceId", "board-1"}, {"name", "Loa phòng khách"}}}));
    f.state->unbindDevice(QStringLiteral("board-2"));
    QTRY_COMPARE(f.state->devices().size(), 1);
    QCOMPARE(QString::fromStdString(f.lastBody("POST", "/v1/dodidev/device/unbind").dump()),
             R"({"deviceId":"board-2"})");

    // A failed unpairing says nothing and keeps the list.
    f.server.onJson("POST", "/v1/dodidev/device/unbind", 404, R"({"error":"not_found"})");
    // Unpairing an unknown device gets a 404: no message appears and the list stays as it was.
    f.state->unbindDevice(QStringLiteral("board-9"));
    f.settle(300);
    QCOMPARE(f.state->devices().size(), 1);
    QCOMPARE(f.state->deviceMsg(), "");
}

void TestSettingsStates::oneHotKeyIsEnoughForNoWarning() {
    Screen f;
    f.serveSettings(settingsAnswer(kPlainSettings));
    FakeWindowManager windowManager;
    FakeHotKeys hotKeys;
    // S is taken, so only T registers; one hot key is enough for the warning to go.
    hotKeys.outcomes.insert(Qt::Key_S, FakeHotKeys::Outcome::Taken);
    // The capture gets the fake window manager and hot keys; the other three slots are null.
    DesktopCapture capture({&windowManager, &hotKeys, nullptr, nullptr, nullptr}, nullptr);
    DesktopCapture::setInstance(&capture);
    f.make();
    // Until registration has finished the warning shows.
    QVERIFY(f.state->hotKeyWarning());
    QSignalSpy changed(f.state.get(), &SettingsScreenState::changed);
    capture.init(&f.api);
    QTRY_VERIFY(!f.state->hotKeyWarning());
    QVERIFY(changed.count() > 0);
    // The diagnostics show each key's outcome, T registered and S not, followed by the last error,
    // naming S.
    QVERIFY2(f.state->diagnostics().contains(QStringLiteral("T: ✓ · S: ✗")),
             qPrintable(f.state->diagnostics()));
    QVERIFY(f.state->diagnostics().contains(QStringLiteral("\nLỗi gần nhất: hotkey S: ")));
    QCOMPARE(f.state->clipboardKeys(), "Ctrl + Shift + T");
    QCOMPARE(f.state->screenKeys(), "Ctrl + Shift + S");
    // Destroys the state before the capture's instance is cleared, the same order Screen's
    // destructor keeps for the api.
    f.state.reset();
    DesktopCapture::setInstance(nullptr);
}

// Sign-out waits for the secure store to forget the token before reporting; removing is slowed to
// 200 ms.
void TestSettingsStates::signOutForgetsTheSession() {
    Screen f;
    f.serveSettings(settingsAnswer(kPlainSettings));
    QCoro::waitFor(f.api.saveToken(Json("token-1")));
    QVERIFY(f.secure.values.contains(Api::kTokenKey));
    f.make();
    QVERIFY(f.loaded());
    QSignalSpy signedOut(f.state.get(), &SettingsScreenState::signedOut);
    f.secure.removeDelayMs = 200;
    f.state->signOut();
    // signingOut() turns true at once and false only after the store has finished.
    QVERIFY(f.state->signingOut());
    QTest::qWait(100);
    QCOMPARE(signedOut.count(), 0); // the sign-out waits for the store
    QTRY_COMPARE(signedOut.count(), 1);
    QVERIFY(!f.secure.values.contains(Api::kTokenKey));
    QVERIFY(!f.api.hasToken());
    QVERIFY(!f.state->signingOut());
    // The service was told, with the token the session had.
    QTRY_COMPARE(count(f.server, "POST", "/v1/auth/logout"), 1);
}

QTEST_MAIN(TestSettingsStates)
#include "tst_settings_states.moc"
