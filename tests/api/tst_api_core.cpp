/*
 * Exercises Api against an in-process FakeServer held by ApiFixture, along with in-memory secure
 * and preference stores whose delays, failures, held calls and read and write counts the tests
 * set. Most tests build a fresh fixture, register canned replies by method and path, and drive
 * Api's coroutine tasks with start() or finish(). They then check either the decoded Json or the
 * (status, code) pair that apiError takes from an API failure. The tests cover answer decoding and
 * size bounds, session expiry on 401, redirects, time limits, token loading, migration and
 * storage, user-facing messages, base-URL rules and the service clock.
 */
#include "answer_bounds.h"
#include "api.h"
#include "api_exception.h"
#include "api_fixture.h"
#include "api_msg.h"
#include "base_url.h"
#include "memory_stores.h"
#include "task_helpers.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvi;
using namespace orvi::test;
using namespace std::chrono_literals;

// Row-driven tests pair a _data slot that fills QTest columns with the slot of the same name that
// fetches them; QtTest runs the private slots in the order they are declared here.
class TestApiCore : public QObject {
    Q_OBJECT

    using Fixture = ApiFixture;

private slots:
    void httpDates_data();
    void httpDates();
    void theServiceTimeFollowsItsLatestDate();
    void decodesAnswers_data();
    void decodesAnswers();
    void unauthorizedEndsSession_data();
    void unauthorizedEndsSession();
    void deleteRules_data();
    void deleteRules();
    void expiryWaitsForLogoutOnlyOnDelete_data();
    void expiryWaitsForLogoutOnlyOnDelete();
    void lateUnauthorizedFromOlderSession_data();
    void lateUnauthorizedFromOlderSession();
    void redirectsAreFailures_data();
    void redirectsAreFailures();
    void silentServerTimesOut_data();
    void silentServerTimesOut();
    void endlessAnswerIsStopped();
    void lateAnswerIsIgnored();
    void hungRequestsFreeTheirConnections();
    void defaultLimitIsTwentySeconds();
    void transportFailuresAreNotApiExceptions();
    void requestCarriesJsonBodyAndHeaders();
    void tokenIsLoadedOnceAndCached();
    void tokenMigratesFromPreferences();
    void emptyPreferenceIsIgnored();
    void logoutClearsEveryCopy();
    void signOutDuringALoadWins();
    void saveTokenRules();
    void silentStoreWriteIsBounded();
    void signOutTellsTheService();
    void unreadableStoreStillLetsRequestsGo();
    void silentStoreIsReadOnceAndBounded();
    void requestLimitCoversTheTokenWait();
    void apiMsgTable_data();
    void apiMsgTable();
    void baseUrlRules_data();
    void baseUrlRules();
    void baseUrlChoice();
};

void TestApiCore::decodesAnswers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expectedJson"); // empty when a failure is expected
    QTest::addColumn<int>("failStatus");
    QTest::addColumn<QString>("failCode");

    const QByteArray json = "application/json";
    // A 204 with no body decodes as an empty object rather than failing as empty input, unlike the
    // 200 whitespace row further down, which fails as bad_response.
    QTest::newRow("204 empty") << 204 << json << QByteArray() << "{}" << 0 << "";
    QTest::newRow("array") << 200 << json << QByteArray("[]") << "[]" << 0 << "";
    QTest::newRow("scalar") << 200 << json << QByteArray("5.0") << "5.0" << 0 << "";
    // The result is compared through dump(), so the Json type must keep insertion order: a sorting
    // type would print a before b and fail this row.
    QTest::newRow("keeps key order") << 200 << json << QByteArray(R"({"b":1,"a":2})") << R"({"b":1,"a":2})"
                                     << 0 << "";
    // A body that is not JSON fails with code bad_response and keeps the reply's own status,
    // whether that is 200 or 500.
    QTest::newRow("html 200") << 200 << QByteArray("text/html") << QByteArray("<html>oops</html>") << ""
                              << 200 << "bad_response";
    QTest::newRow("html 500") << 500 << QByteArray("text/html") << QByteArray("<html>down</html>") << ""
                              << 500 << "bad_response";
    // For an error status the code is the body's error string; a null or empty error string, an
    // array body or an empty body all fall back to the code error.
    QTest::newRow("422 with code") << 422 << json << QByteArray(R"({"error":"too_short"})") << "" << 422
                                   << "too_short";
    QTest::newRow("400 null error") << 400 << json << QByteArray(R"({"error":null})") << "" << 400 << "error";
    QTest::newRow("429 empty error") << 429 << json << QByteArray(R"({"error":""})") << "" << 429 << "error";
    QTest::newRow("500 array body") << 500 << json << QByteArray("[1]") << "" << 500 << "error";
    QTest::newRow("500 empty body") << 500 << json << QByteArray() << "" << 500 << "error";
    QTest::newRow("whitespace only") << 200 << json << QByteArray("  ") << "" << 200 << "bad_response";

    // The same non-ASCII text is sent as UTF-8 and must come back unchanged whether the charset is
    // spelled utf-8, the quoted upper-case alias UTF8, or left out for application/json.
    const QString vi = QStringLiteral("Tiếng Việt");
    const QByteArray viJson = QStringLiteral(R"({"t":"%1"})").arg(vi).toUtf8();
    const QString viExpected = QStringLiteral(R"({"t":"%1"})").arg(vi);
    QTest::newRow("utf-8 declared") << 200 << QByteArray("application/json; charset=utf-8") << viJson
                                    << viExpected << 0 << "";
    QTest::newRow("utf8 alias quoted")
        << 200 << QByteArray("application/json;charset=\"UTF8\"") << viJson << viExpected << 0 << "";
    QTest::newRow("json without charset is utf-8") << 200 << json << viJson << viExpected << 0 << "";
    // Declared Latin-1 is decoded byte by byte, so 0xE9 becomes é; a non-JSON content type with no
    // charset is read the same way.
    QTest::newRow("latin-1 declared")
        << 200 << QByteArray("application/json; charset=ISO-8859-1") << QByteArray("{\"t\":\"caf\xE9\"}")
        << QStringLiteral(R"({"t":"café"})") << 0 << "";
    QTest::newRow("other type read as latin-1")
        << 200 << QByteArray("text/plain") << QByteArray("{\"t\":\"\xE9\"}") << QStringLiteral(R"({"t":"é"})")
        << 0 << "";
    // A lone 0xC3 lead byte is invalid UTF-8, and a byte above 0x7F is invalid US-ASCII; both fail
    // the answer rather than being replaced.
    QTest::newRow("malformed utf-8") << 200 << QByteArray("application/json; charset=utf-8")
                                     << QByteArray("{\"t\":\"\xC3\"}") << "" << 200 << "bad_response";
    QTest::newRow("ascii with high byte") << 200 << QByteArray("application/json; charset=us-ascii")
                                          << QByteArray("{\"t\":\"\xE9\"}") << "" << 200 << "bad_response";
    // JSON cut off mid-value fails like any other unreadable body.
    QTest::newRow("truncated json") << 200 << json << QByteArray(R"({"a":)") << "" << 200 << "bad_response";
    // Deep enough to exhaust the stack of any reader that walks it.
    QTest::newRow("nested 100000 deep")
        << 200 << json << QByteArray(100000, '[') + QByteArray(100000, ']') << "" << 200 << "bad_response";
    // 99 brackets plus the object make 100 levels, which must still decode; the brackets and
    // braces inside the string value must not count toward the depth.
    QTest::newRow("nested 100 deep, brackets in text")
        << 200 << json << QByteArray(99, '[') + QByteArray(R"({"a":"[[{{"})") + QByteArray(99, ']')
        << QString(99, u'[') + R"({"a":"[[{{"})" + QString(99, u']') << 0 << "";

    // Texts and lists past the client's bounds: no answer of the service holds them, and the
    // views would lay them out in full.
    const std::string atBound(kMaxAnswerText, 'a');
    // A run of a needs no escaping, so the text is exactly kMaxAnswerText bytes, and the all-ASCII
    // body read as Latin-1 is the expected dump.
    const QByteArray atBoundJson = QByteArray::fromStdString(Json({{"t", atBound}}).dump());
    QTest::newRow("text at the bound")
        << 200 << json << atBoundJson << QString::fromLatin1(atBoundJson) << 0 << "";
    // One byte more fails the whole answer, not just that field.
    QTest::newRow("text one byte past the bound")
        << 200 << json << QByteArray::fromStdString(Json({{"t", atBound + "a"}}).dump()) << "" << 200
        << "bad_response";
    // Repeats a phrase with multibyte characters until the string holds at least 1,000,000 bytes,
    // since std::string::size counts bytes, not characters.
    std::string megabyte;
    while (megabyte.size() < 1'000'000)
        megabyte += "Lớp tối thứ Ba ";
    // The text bound applies inside nested records, to object keys and to the error text of a
    // failed answer; that failure reports bad_response with status 500 instead of a code read from
    // the body.
    QTest::newRow("1 MB text deep in a record")
        << 200 << json
        << QByteArray::fromStdString(Json({{"class", {{"id", "1"}, {"name", megabyte}}}}).dump()) << "" << 200
        << "bad_response";
    QTest::newRow("1 MB key") << 200 << json << QByteArray::fromStdString(Json({{megabyte, 1}}).dump()) << ""
                              << 200 << "bad_response";
    QTest::newRow("1 MB error body") << 500 << json
                                     << QByteArray::fromStdString(Json({{"error", megabyte}}).dump()) << ""
                                     << 500 << "bad_response";
    // Exactly kMaxAnswerList numbers pass; appending one more makes the next row fail.
    Json list = Json::array();
    for (std::size_t i = 0; i < kMaxAnswerList; ++i)
        list.push_back(i);
    const QByteArray listJson = QByteArray::fromStdString(Json({{"items", list}}).dump());
    QTest::newRow("list at the bound") << 200 << json << listJson << QString::fromLatin1(listJson) << 0 << "";
    list.push_back(0);
    QTest::newRow("list one past the bound")
        << 200 << json << QByteArray::fromStdString(Json({{"items", list}}).dump()) << "" << 200
        << "bad_response";
    // Each of these 10,000 records is only a few bytes, yet the row expects the whole answer to be
    // refused when they sit under due.cards.
    Json cards = Json::array();
    for (int i = 0; i < 10000; ++i)
        cards.push_back({{"id", std::to_string(i)}});
    Json texts = Json::object();
    // The condition is checked before each insertion, so the loop adds texts of the bound's size
    // until their total first exceeds kMaxAnswerBytes. The body is then over the byte bound while
    // each text is within the text bound.
    for (int i = 0; texts.size() * atBound.size() <= kMaxAnswerBytes; ++i)
        texts[std::to_string(i)] = atBound;
    QTest::newRow("every text within the bound, the whole past it")
        << 200 << json << QByteArray::fromStdString(texts.dump()) << "" << 200 << "bad_response";
    QTest::newRow("10,000 records in a record")
        << 200 << json << QByteArray::fromStdString(Json({{"due", {{"cards", cards}}}}).dump()) << "" << 200
        << "bad_response";
}

// Serves the row's reply on GET /thing. An empty expectedJson selects the failure branch, so no
// success row can expect an empty string.
void TestApiCore::decodesAnswers() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expectedJson);
    QFETCH(int, failStatus);
    QFETCH(QString, failCode);

    Fixture f;
    FakeServer::Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", contentType}};
    reply.body = body;
    f.server.on("GET", "/thing", reply);

    auto out = finish(f.api.get("/thing"));
    QVERIFY(out->done);
    if (expectedJson.isEmpty()) {
        // apiError gives a value only for an API failure; a success, or a failure of another kind,
        // makes the optional comparison fail.
        QCOMPARE(apiError(*out), std::optional(std::pair(failStatus, failCode)));
    } else {
        QVERIFY(!out->error);
        // The value is compared after dump(), so numbers must round-trip as written: 5.0 stays 5.0
        // here.
        QCOMPARE(QString::fromStdString(out->value->dump()), expectedJson);
    }
}

void TestApiCore::unauthorizedEndsSession_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("signedOut");

    QTest::newRow("json with code") << QByteArray("application/json")
                                    << QByteArray(R"({"error":"token_expired"})") << "token_expired" << true;
    QTest::newRow("empty body") << QByteArray("application/json") << QByteArray() << "error" << true;
    QTest::newRow("not json") << QByteArray("text/html") << QByteArray("<h1>401</h1>") << "bad_response"
                              << false;
}

// A 401 ends the session only when its body is JSON. The token then leaves the Api, the secure
// store and the preference copy, and sessionExpired fires once. A 401 with an HTML body fails as
// bad_response and leaves all three in place.
void TestApiCore::unauthorizedEndsSession() {
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, code);
    QFETCH(bool, signedOut);

    Fixture f;
    // Different tokens sit in both stores so the test can see that each copy is removed.
    f.secure.values.insert(Api::kTokenKey, "t0k");
    f.prefs.values.insert(Api::kTokenKey, "old");
    FakeServer::Reply reply;
    reply.status = 401;
    reply.headers = {{"Content-Type", contentType}};
    reply.body = body;
    f.server.on("GET", "/me", reply);
    QSignalSpy expired(&f.api, &Api::sessionExpired);

    auto out = finish(f.api.get("/me"));
    QCOMPARE(apiError(*out), std::optional(std::pair(401, code)));
    QCOMPARE(f.api.hasToken(), !signedOut);
    QCOMPARE(expired.count(), signedOut ? 1 : 0);
    QCOMPARE(f.secure.values.contains(Api::kTokenKey), !signedOut);
    QCOMPARE(f.prefs.values.contains(Api::kTokenKey), !signedOut);
}

void TestApiCore::deleteRules_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("failStatus"); // 0: success

    QTest::newRow("204") << 204 << QByteArray() << 0;
    QTest::newRow("200 html is not read") << 200 << QByteArray("<html>") << 0;
    QTest::newRow("404 with code keeps 'error'") << 404 << QByteArray(R"({"error":"not_found"})") << 404;
    QTest::newRow("401") << 401 << QByteArray(R"({"error":"x"})") << 401;
}

// DELETE does not read a success body, so HTML on 200 still succeeds. On failure these rows expect
// the code error even when the body names not_found. A 401 still ends the session and empties the
// secure store.
void TestApiCore::deleteRules() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, failStatus);

    Fixture f;
    f.secure.values.insert(Api::kTokenKey, "t0k");
    FakeServer::Reply reply;
    reply.status = status;
    reply.body = body;
    f.server.on("DELETE", "/vocab/1", reply);
    QSignalSpy expired(&f.api, &Api::sessionExpired);

    auto out = finish(f.api.deleteRequest("/vocab/1"));
    if (failStatus == 0) {
        QVERIFY(!out->error);
    } else {
        QCOMPARE(apiError(*out), std::optional(std::pair(failStatus, QStringLiteral("error"))));
    }
    QCOMPARE(expired.count(), status == 401 ? 1 : 0);
    QCOMPARE(f.api.hasToken(), status != 401);
    QCOMPARE(f.secure.values.contains(Api::kTokenKey), status != 401);
}

void TestApiCore::expiryWaitsForLogoutOnlyOnDelete_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("storeClearedFirst");
    // A 401 on DELETE ends the session before it tells anyone; elsewhere the stores are
    // cleared in the background.
    QTest::newRow("DELETE") << QByteArray("DELETE") << true;
    QTest::newRow("GET") << QByteArray("GET") << false;
}

void TestApiCore::expiryWaitsForLogoutOnlyOnDelete() {
    QFETCH(QByteArray, method);
    QFETCH(bool, storeClearedFirst);
    // removeDelayMs makes the store's removal take 100 ms, so the slot can record whether the
    // token was already gone when sessionExpired fired.
    Fixture f;
    f.secure.values.insert(Api::kTokenKey, "t0k");
    f.secure.removeDelayMs = 100;
    f.server.onJson(method, "/vocab/1", 401, R"({"error":"x"})");
    std::optional<bool> storeEmptyAtExpiry;
    QObject::connect(&f.api, &Api::sessionExpired, &f.api,
                     [&] { storeEmptyAtExpiry = !f.secure.values.contains(Api::kTokenKey); });

    // The DELETE branch expects the code error and the GET branch expects the body's x, matching
    // deleteRules and decodesAnswers.
    if (method == "DELETE")
        QCOMPARE(apiError(*finish(f.api.deleteRequest("/vocab/1"))),
                 std::optional(std::pair(401, QStringLiteral("error"))));
    else
        QCOMPARE(apiError(*finish(f.api.get("/vocab/1"))),
                 std::optional(std::pair(401, QStringLiteral("x"))));
    // For GET the removal completes only after the signal, and QTRY_VERIFY waits until it has.
    QCOMPARE(storeEmptyAtExpiry, std::optional(storeClearedFirst));
    QTRY_VERIFY(!f.secure.values.contains(Api::kTokenKey));
}

void TestApiCore::lateUnauthorizedFromOlderSession_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::newRow("GET") << QByteArray("GET");
    QTest::newRow("DELETE") << QByteArray("DELETE");
}

// A 401 answering a request sent under an older token must not end a newer session. The reply is
// held for 300 ms while logout and saveToken install new; the caller still sees its failure, but
// no sessionExpired fires and new stays stored.
void TestApiCore::lateUnauthorizedFromOlderSession() {
    QFETCH(QByteArray, method);
    Fixture f;
    f.secure.values.insert(Api::kTokenKey, "old");
    FakeServer::Reply refused;
    refused.status = 401;
    refused.body = R"({"error":"token_expired"})";
    refused.delayMs = 300;
    f.server.on(method, "/vocab/1", refused);
    QSignalSpy expired(&f.api, &Api::sessionExpired);

    // Only one of the two is started; the other stays null and selects the branch below.
    auto pending = method == "GET" ? start(f.api.get("/vocab/1")) : nullptr;
    auto pendingDelete = method == "DELETE" ? start(f.api.deleteRequest("/vocab/1")) : nullptr;
    // Waits until the server has received the request, so the sign-out happens strictly after it
    // was sent.
    QTRY_COMPARE(f.server.requests().size(), 1);
    // Meanwhile the learner signs out and in again.
    QVERIFY(!finish(f.api.logout())->error);
    QVERIFY(!finish(f.api.saveToken("new"))->error);

    if (pending) {
        QTRY_VERIFY(pending->done);
        QCOMPARE(apiError(*pending), std::optional(std::pair(401, QStringLiteral("token_expired"))));
    } else {
        QTRY_VERIFY(pendingDelete->done);
        QCOMPARE(apiError(*pendingDelete), std::optional(std::pair(401, QStringLiteral("error"))));
    }
    // Without this wait, a background clearing of the store could still be pending when the
    // asserts run.
    QTest::qWait(50); // a background sign-out would have run by now
    QCOMPARE(expired.count(), 0);
    QVERIFY(f.api.hasToken());
    QCOMPARE(f.secure.values.value(Api::kTokenKey), QStringLiteral("new"));
}

// Six redirect statuses, five methods and two bodies each make 60 rows, plus an HTML login page,
// for 61 in all.
void TestApiCore::redirectsAreFailures_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    for (int status : {300, 301, 302, 303, 307, 308})
        for (const char *m : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
            // A proxy's empty answer, and one that passes on a body that looks like ours.
            QTest::newRow(qPrintable(QStringLiteral("%1 %2 empty").arg(m).arg(status)))
                << QByteArray(m) << status << QByteArray();
            QTest::newRow(qPrintable(QStringLiteral("%1 %2 json").arg(m).arg(status)))
                << QByteArray(m) << status << QByteArray(R"({"ok":true})");
        }
    QTest::newRow("GET 302 html") << QByteArray("GET") << 302 << QByteArray("<html>login</html>");
}

void TestApiCore::redirectsAreFailures() {
    QFETCH(QByteArray, method);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    // A second server waits at the Location target. The client must neither follow the redirect
    // nor decode its body, and must fail with code redirect and the redirect's own status.
    Fixture f;
    f.secure.values.insert(Api::kTokenKey, "t0k");
    FakeServer elsewhere;
    elsewhere.onJson(method, "/v1/moved", 200, R"({"moved":true})");
    FakeServer::Reply redirect;
    redirect.status = status;
    redirect.headers = {{"Location", (elsewhere.baseUrl() + "/moved").toUtf8()}};
    // Content-Type is set only when there is a body, so the JSON rows look like genuine answers of
    // the service.
    if (!body.isEmpty())
        redirect.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    redirect.body = body;
    f.server.on(method, "/thing", redirect);

    std::shared_ptr<Outcome<Json>> out;
    // DELETE is finished in its own variable, apart from the Json outcome the other methods share.
    if (method == "DELETE") {
        auto deleted = finish(f.api.deleteRequest("/thing"));
        QCOMPARE(apiError(*deleted), std::optional(std::pair(status, QStringLiteral("redirect"))));
    } else {
        if (method == "GET")
            out = finish(f.api.get("/thing"));
        else if (method == "POST")
            out = finish(f.api.post("/thing", Json::object()));
        else if (method == "PUT")
            out = finish(f.api.put("/thing", Json::object()));
        else
            out = finish(f.api.patch("/thing", Json::object()));
        QCOMPARE(apiError(*out), std::optional(std::pair(status, QStringLiteral("redirect"))));
    }
    // Still signed in: a redirect says nothing about the token.
    QVERIFY(f.api.hasToken());
    QTest::qWait(100); // a followed redirect would arrive there by now
    // Exactly one request reached the first server, and none reached the second.
    QCOMPARE(f.server.requests().size(), 1);
    QVERIFY(elsewhere.requests().isEmpty());
}

void TestApiCore::silentServerTimesOut_data() {
    QTest::addColumn<QByteArray>("method");
    for (const char *m : {"GET", "POST", "PUT", "PATCH", "DELETE"})
        QTest::newRow(m) << QByteArray(m);
}

// Every method must fail with status 0 and code timeout once the 200 ms limit passes while the
// server stays silent.
void TestApiCore::silentServerTimesOut() {
    QFETCH(QByteArray, method);
    Fixture f;
    f.api.setRequestTimeout(200ms);
    FakeServer::Reply silent;
    silent.neverAnswer = true;
    f.server.on(method, "/slow", silent);

    std::shared_ptr<Outcome<Json>> out;
    if (method == "DELETE") {
        auto d = finish(f.api.deleteRequest("/slow"));
        QCOMPARE(apiError(*d), std::optional(std::pair(0, QStringLiteral("timeout"))));
        return;
    }
    if (method == "GET")
        out = finish(f.api.get("/slow"));
    else if (method == "POST")
        out = finish(f.api.post("/slow", Json::object()));
    else if (method == "PUT")
        out = finish(f.api.put("/slow", Json::object()));
    else
        out = finish(f.api.patch("/slow", Json::object()));
    QCOMPARE(apiError(*out), std::optional(std::pair(0, QStringLiteral("timeout"))));
}

// An answer without a length that never ends is cut off at the bound as it arrives: before, the
// client held all of it until the time limit, a gigabyte from a fast enough service.
void TestApiCore::endlessAnswerIsStopped() {
    Fixture f;
    // The limit is a minute, so only the size bound, not the time limit, can end this request; the
    // 50,000 ms passed to finish only caps how long the test waits.
    f.api.setRequestTimeout(60s);
    FakeServer::Reply endless;
    endless.endless = true;
    endless.body = QByteArray(64 * 1024, ' ');
    f.server.on("GET", "/endless", endless);
    auto out = finish(f.api.get("/endless"), 50000);
    QVERIFY(out->done);
    // The cut-off answer fails like any oversized one: status 200, code bad_response.
    QCOMPARE(apiError(*out), std::optional(std::pair(200, QStringLiteral("bad_response"))));

    // The client goes on as before.
    f.server.onJson("GET", "/thing", 200, R"({"ok":true})");
    // A normal request afterwards shows that stopping the endless answer left the client able to
    // send and decode.
    auto next = finish(f.api.get("/thing"));
    QVERIFY(next->done && !next->error);
}

// The reply arrives 300 ms after the 100 ms limit; the 600 ms wait after completion checks that
// the coroutine resumes only once and the request is not sent again.
void TestApiCore::lateAnswerIsIgnored() {
    Fixture f;
    f.api.setRequestTimeout(100ms);
    FakeServer::Reply late;
    late.delayMs = 400;
    late.body = R"({"late":true})";
    f.server.on("GET", "/late", late);

    // The caller hears of the request once, as a time-out, and never again.
    int timeouts = 0;
    int answers = 0;
    // The counters are passed as parameters instead of captured, because a coroutine lambda's
    // captures live in the closure object, which here is a temporary that dies while the coroutine
    // is still suspended; parameters are kept in the coroutine frame.
    auto out = start([](Api &api, int &timeouts, int &answers) -> QCoro::Task<> {
        try {
            co_await api.get("/late");
            ++answers;
        } catch (const ApiException &e) {
            if (e.error() == u"timeout") ++timeouts;
        }
    }(f.api, timeouts, answers));
    QTRY_VERIFY(out->done);
    QTest::qWait(600); // the late answer would arrive in this window
    QCOMPARE(timeouts, 1);
    QCOMPARE(answers, 0);
    QCOMPARE(f.server.requests().size(), 1);
}

void TestApiCore::hungRequestsFreeTheirConnections() {
    // Each of the seven hung requests must time out with status 0 before the follow-up request is
    // tried.
    Fixture f;
    f.api.setRequestTimeout(300ms);
    FakeServer::Reply silent;
    silent.neverAnswer = true;
    f.server.on("GET", "/hang", silent);
    f.server.onJson("GET", "/ok", 200, R"({"ok":true})");

    // More than the connections a host gets; each must give its connection back when it times out.
    QList<std::shared_ptr<Outcome<Json>>> hung;
    for (int i = 0; i < 7; ++i)
        hung.append(start(f.api.get("/hang")));
    QTRY_VERIFY(std::all_of(hung.begin(), hung.end(), [](const auto &o) { return o->done; }));
    for (const auto &o : hung)
        QCOMPARE(apiError(*o), std::optional(std::pair(0, QStringLiteral("timeout"))));

    // If a timed-out request kept its connection, this one would queue behind them and fail or
    // wait past finish's limit.
    auto out = finish(f.api.get("/ok"));
    QVERIFY2(!out->error, "a request after the hung ones still waits for a connection");
    QCOMPARE(QString::fromStdString(out->value->dump()), QStringLiteral(R"({"ok":true})"));
}

void TestApiCore::defaultLimitIsTwentySeconds() {
    Fixture f;
    // Checks the default without setting any limit, so a changed default shows up here.
    QCOMPARE(f.api.requestTimeout(), 20000ms);
}

// A refused connection and a connection closed without an answer both fail with TransportError.
// That error carries no status or code, so apiMsg returns the caller's fallback.
void TestApiCore::transportFailuresAreNotApiExceptions() {
    MemorySecureStore secure;
    MemoryPreferences prefs;
    Api refused(refusedBaseUrl(), &secure, &prefs);
    auto out = finish(refused.get("/x"));
    QVERIFY(failedWith<TransportError>(*out));
    QVERIFY(!apiError(*out));
    QCOMPARE(apiMsg(out->error, "fallback"), QStringLiteral("fallback"));

    Fixture f;
    FakeServer::Reply dropped;
    dropped.closeConnection = true;
    f.server.on("GET", "/drop", dropped);
    auto out2 = finish(f.api.get("/drop"));
    QVERIFY(failedWith<TransportError>(*out2));
}

// A GET made with no token sends no Authorization header but still declares a JSON content type.
// The token put into the store after that first request is still picked up by the POST, which
// carries it as a bearer token. The path gains the base URL's /v1 prefix, and the body round-trips
// including its null field.
void TestApiCore::requestCarriesJsonBodyAndHeaders() {
    Fixture f;
    f.server.onJson("POST", "/echo", 200, "{}");
    f.server.onJson("GET", "/plain", 200, "{}");
    QVERIFY(finish(f.api.get("/plain"))->done);
    QCOMPARE(f.server.requests().last().header("authorization"), QByteArray());
    QCOMPARE(f.server.requests().last().header("content-type"), QByteArray("application/json"));

    f.secure.values.insert(Api::kTokenKey, "abc");
    Json body = {{"term", "phở"}, {"n", 2}, {"ipa", nullptr}};
    auto out = finish(f.api.post("/echo", body));
    QVERIFY(!out->error);
    const auto &req = f.server.requests().last();
    QCOMPARE(req.method, QByteArray("POST"));
    QCOMPARE(req.target, QByteArray("/v1/echo"));
    QCOMPARE(req.header("authorization"), QByteArray("Bearer abc"));
    QVERIFY(Json::parse(req.body.toStdString()) == body);
}

// Two requests and isLoggedIn share one store read: reads counts calls made to the secure store,
// and it stays at 1.
void TestApiCore::tokenIsLoadedOnceAndCached() {
    Fixture f;
    f.secure.values.insert(Api::kTokenKey, "abc");
    f.server.onJson("GET", "/a", 200, "{}");
    QVERIFY(!finish(f.api.get("/a"))->error);
    QVERIFY(!finish(f.api.get("/a"))->error);
    QCOMPARE(f.secure.reads, 1);
    auto logged = finish(f.api.isLoggedIn());
    QCOMPARE(logged->value, std::optional(true));
    QCOMPARE(f.secure.reads, 1);
}

// A token found only in preferences is copied to the secure store, removed from preferences and
// used on the same request.
void TestApiCore::tokenMigratesFromPreferences() {
    Fixture f;
    f.prefs.values.insert(Api::kTokenKey, "legacy");
    f.server.onJson("GET", "/a", 200, "{}");
    QVERIFY(!finish(f.api.get("/a"))->error);
    QCOMPARE(f.secure.values.value(Api::kTokenKey), QStringLiteral("legacy"));
    QVERIFY(!f.prefs.values.contains(Api::kTokenKey));
    QCOMPARE(f.server.requests().last().header("authorization"), QByteArray("Bearer legacy"));

    // A store that refuses the copy: still signed in, the plain copy stays, and the next start
    // moves it.
    Fixture g;
    g.prefs.values.insert(Api::kTokenKey, "legacy");
    g.secure.failWrites = true;
    auto out = finish(g.api.isLoggedIn());
    QCOMPARE(out->value, std::optional(true));
    QCOMPARE(g.prefs.values.value(Api::kTokenKey), QStringLiteral("legacy"));
    QVERIFY(g.secure.values.isEmpty());

    g.secure.failWrites = false;
    Api nextStart(g.server.baseUrl(), &g.secure, &g.prefs);
    QCOMPARE(finish(nextStart.isLoggedIn())->value, std::optional(true));
    QCOMPARE(g.secure.values.value(Api::kTokenKey), QStringLiteral("legacy"));
    QVERIFY(!g.prefs.values.contains(Api::kTokenKey));
}

// An empty string in preferences counts as no token; it is neither migrated nor removed.
void TestApiCore::emptyPreferenceIsIgnored() {
    Fixture f;
    f.prefs.values.insert(Api::kTokenKey, "");
    auto out = finish(f.api.isLoggedIn());
    QCOMPARE(out->value, std::optional(false));
    QVERIFY(f.prefs.values.contains(Api::kTokenKey));
    QVERIFY(!f.secure.values.contains(Api::kTokenKey));
}

// logout removes every copy even when the two stores hold different values, and a later isLoggedIn
// reads false.
void TestApiCore::logoutClearsEveryCopy() {
    Fixture f;
    f.secure.values.insert(Api::kTokenKey, "abc");
    f.prefs.values.insert(Api::kTokenKey, "older");
    QCOMPARE(finish(f.api.isLoggedIn())->value, std::optional(true));
    QVERIFY(!finish(f.api.logout())->error);
    QVERIFY(!f.api.hasToken());
    QVERIFY(f.secure.values.isEmpty());
    QVERIFY(f.prefs.values.isEmpty());
    QCOMPARE(finish(f.api.isLoggedIn())->value, std::optional(false));
}

// The store read takes 100 ms. The logout issued meanwhile must win, so the late answer's old
// token is not installed and isLoggedIn reports false.
void TestApiCore::signOutDuringALoadWins() {
    Fixture f;
    f.secure.values.insert(Api::kTokenKey, "old");
    f.secure.readDelayMs = 100;
    auto loading = start(f.api.isLoggedIn()); // the store answers in 100 ms
    QVERIFY(!loading->done);
    auto signedOut = start(f.api.logout());
    QTRY_VERIFY(loading->done && signedOut->done);
    QVERIFY(!f.api.hasToken());
    QCOMPARE(loading->value, std::optional(false));
}

// saveToken accepts only a non-empty string: null, an empty string, a number and an object each
// fail with 500 no_token and leave no token.
void TestApiCore::saveTokenRules() {
    Fixture f;
    for (const Json &bad : {Json(), Json(""), Json(42), Json::object()}) {
        auto out = finish(f.api.saveToken(bad));
        QCOMPARE(apiError(*out), std::optional(std::pair(500, QStringLiteral("no_token"))));
        QVERIFY(!f.api.hasToken());
    }
    QVERIFY(!finish(f.api.saveToken("tok"))->error);
    QCOMPARE(f.secure.values.value(Api::kTokenKey), QStringLiteral("tok"));
    QVERIFY(!f.api.tokenIsSessionOnly());

    // A store that cannot be written keeps the session for this run only.
    Fixture g;
    g.secure.failWrites = true;
    QVERIFY(!finish(g.api.saveToken("tok"))->error);
    QVERIFY(g.api.hasToken());
    QVERIFY(g.api.tokenIsSessionOnly());
    QVERIFY(g.secure.values.isEmpty());
    QVERIFY(g.prefs.values.isEmpty());
}

// The default write limit is 10 s. With writes held and a 150 ms limit, saveToken still succeeds,
// keeping the token for this run only. takeSessionOnlyNotice returns true once and false after
// that.
void TestApiCore::silentStoreWriteIsBounded() {
    Fixture f;
    QCOMPARE(f.api.storeWriteLimit(), 10000ms);
    f.secure.holdWrites = true; // an unlock prompt nobody answers
    f.api.setStoreWriteLimit(150ms);
    auto out = finish(f.api.saveToken("tok"), 5000);
    QVERIFY(out->done && !out->error);
    QVERIFY(f.api.hasToken());
    QVERIFY(f.api.tokenIsSessionOnly());
    QVERIFY(f.api.takeSessionOnlyNotice());
    QVERIFY(!f.api.takeSessionOnlyNotice()); // said once

    // A sign-in again while that write hangs raises no second prompt.
    f.api.setStoreWriteLimit(10000ms);
    // The first write is still pending, so the second sign-in issues no new write: writes stays 1
    // and the session stays session-only.
    out = finish(f.api.saveToken("tok2"), 5000);
    QVERIFY(out->done && !out->error);
    QCOMPARE(f.secure.writes, 1);
    QVERIFY(f.api.tokenIsSessionOnly());

    // Signed out before the store answered: its late copy is taken back.
    QVERIFY(!finish(f.api.logout())->error);
    f.secure.releaseReads();
    QTRY_COMPARE(f.secure.writes, 1);
    QTest::qWait(50);
    // After logout, the write that completes late must not leave a token in the store.
    QVERIFY(!f.secure.values.contains(Api::kTokenKey));

    // A store that answers in time keeps the session.
    f.secure.holdWrites = false;
    // With writes answered in time the token is stored and the session-only flag clears.
    QVERIFY(!finish(f.api.saveToken("tok3"))->error);
    QVERIFY(!f.api.tokenIsSessionOnly());
    QCOMPARE(f.secure.values.value(Api::kTokenKey), QStringLiteral("tok3"));
}

// signOut clears the session locally and finishes within 200 ms even though the logout request
// never answers. The request still goes out with the token that was in use.
void TestApiCore::signOutTellsTheService() {
    Fixture f;
    f.secure.values.insert(Api::kTokenKey, "t0k");
    QVERIFY(finish(f.api.isLoggedIn())->value.value_or(false));
    FakeServer::Reply never;
    never.neverAnswer = true;
    f.server.on("POST", "/auth/logout", never);
    f.api.setRequestTimeout(300ms);
    // Signed out at once, however long the service takes.
    auto out = finish(f.api.signOut(), 200);
    QVERIFY(out->done && !out->error);
    QVERIFY(!f.api.hasToken());
    QVERIFY(f.secure.values.isEmpty());
    QTRY_COMPARE(f.server.requests().size(), 1);
    QCOMPARE(f.server.requests().last().target, QByteArray("/v1/auth/logout"));
    QCOMPARE(f.server.requests().last().header("authorization"), QByteArray("Bearer t0k"));

    // Signed out already: nothing to tell.
    QVERIFY(!finish(f.api.signOut())->error);
    QTest::qWait(50);
    QCOMPARE(f.server.requests().size(), 1);
}

// With reads failing, isLoggedIn reports an error, yet a request still goes out without an
// Authorization header.
void TestApiCore::unreadableStoreStillLetsRequestsGo() {
    Fixture f;
    f.secure.failReads = true;
    f.server.onJson("POST", "/auth/login", 200, R"({"accessToken":"t"})");
    QVERIFY(finish(f.api.isLoggedIn())->error); // the shell shows sign-in with a notice
    auto out = finish(f.api.post("/auth/login", Json::object()));
    QVERIFY(!out->error);
    QCOMPARE(f.server.requests().last().header("authorization"), QByteArray());
}

// isLoggedIn and a request started together share one held read bounded to 200 ms. isLoggedIn
// fails with SecureStoreError, while the request proceeds unauthenticated.
void TestApiCore::silentStoreIsReadOnceAndBounded() {
    Fixture f;
    f.secure.values.insert(Api::kTokenKey, "stored");
    f.secure.holdReads = true; // an unlock prompt nobody answers
    f.api.setStoreReadLimit(200ms);
    f.server.onJson("GET", "/a", 200, "{}");

    auto shell = start(f.api.isLoggedIn());
    auto request = start(f.api.get("/a"));
    QTRY_VERIFY(shell->done && request->done);
    QCOMPARE(f.secure.reads, 1); // one prompt, shared
    QVERIFY(failedWith<SecureStoreError>(*shell));
    QVERIFY(!request->error);
    QCOMPARE(f.server.requests().last().header("authorization"), QByteArray());

    // While that read is still unanswered nobody asks again, and nobody waits for it.
    auto again = finish(f.api.get("/a"), 3000);
    QVERIFY(again->done && !again->error);
    QCOMPARE(f.secure.reads, 1);

    // Its late answer is dropped; the store is asked afresh next time.
    f.secure.releaseReads();
    QTest::qWait(50);
    // The released answer is discarded, so no token appears; the next isLoggedIn reads the store a
    // second time and finds stored.
    QVERIFY(!f.api.hasToken());
    f.secure.holdReads = false;
    QCOMPARE(finish(f.api.isLoggedIn())->value, std::optional(true));
    QCOMPARE(f.secure.reads, 2);
}

// With reads held, the 150 ms request limit ends the wait for the token before the store's 10 s
// read limit. The request fails with 0 timeout and never reaches the server.
void TestApiCore::requestLimitCoversTheTokenWait() {
    Fixture f;
    f.secure.holdReads = true;
    f.api.setRequestTimeout(150ms); // shorter than the store's own limit
    f.server.onJson("GET", "/a", 200, "{}");
    auto out = finish(f.api.get("/a"), 5000);
    QCOMPARE(apiError(*out), std::optional(std::pair(0, QStringLiteral("timeout"))));
    QVERIFY(f.server.requests().isEmpty());
    QCOMPARE(Api::kStoreReadLimit, 10000ms);

    // The store's late answer does not send the request that already timed out (and the read
    // ends here instead of staying suspended past the test).
    f.secure.releaseReads();
    QTest::qWait(50);
    // The request that already timed out is not sent when the late token arrives.
    QVERIFY(f.server.requests().isEmpty());
}

// The codes timeout and bad_response pick their message whatever the status. Otherwise 401, 413,
// 502, 503 and 507 with any code have their own messages. The other statuses here, including 412,
// 400, the 302 redirect, 422 and 500, take the caller's fallback.
void TestApiCore::apiMsgTable_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    const QString fb = QStringLiteral("Không tải được.");
    QTest::newRow("timeout") << 0 << "timeout"
                             << QStringLiteral("Máy chủ phản hồi chậm — kiểm tra mạng rồi thử lại.");
    QTest::newRow("timeout beats status")
        << 503 << "timeout" << QStringLiteral("Máy chủ phản hồi chậm — kiểm tra mạng rồi thử lại.");
    QTest::newRow("bad_response") << 401 << "bad_response"
                                  << QStringLiteral(
                                         "Máy chủ trả về dữ liệu không hợp lệ. Thử lại sau ít phút.");
    QTest::newRow("401") << 401 << "x" << QStringLiteral("Phiên đăng nhập đã hết hạn — đăng nhập lại.");
    QTest::newRow("413") << 413 << "x"
                         << QStringLiteral(
                                "Dữ liệu gửi lên quá lớn — chọn vùng nhỏ hơn hoặc thu âm ngắn lại.");
    QTest::newRow("412 is not 413") << 412 << "x" << fb;
    QTest::newRow("400 is not 413") << 400 << "x" << fb;
    QTest::newRow("502") << 502 << "x"
                         << QStringLiteral("Dịch vụ AI đang gián đoạn. Bạn không bị trừ lượt — thử lại sau.");
    QTest::newRow("503") << 503 << "x" << QStringLiteral("Máy chủ đang bảo trì tính năng này. Thử lại sau.");
    QTest::newRow("507") << 507 << "storage_full" << QStringLiteral("Máy chủ hết chỗ lưu — thử lại sau.");
    QTest::newRow("507 any code") << 507 << "error" << QStringLiteral("Máy chủ hết chỗ lưu — thử lại sau.");
    QTest::newRow("302") << 302 << "redirect" << fb;
    QTest::newRow("422") << 422 << "too_short" << fb;
    QTest::newRow("500") << 500 << "error" << fb;
}

void TestApiCore::apiMsgTable() {
    QFETCH(int, status);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QCOMPARE(apiMsg(ApiException(status, code), QStringLiteral("Không tải được.")), message);
}

void TestApiCore::baseUrlRules_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("https") << "https://api.orvi.vn/v1" << true;
    QTest::newRow("http loopback v4") << "http://127.0.0.1:8080/v1" << true;
    QTest::newRow("http loopback range") << "http://127.2.3.4/v1" << true;
    QTest::newRow("http localhost") << "http://localhost:9/v1" << true;
    QTest::newRow("http loopback v6") << "http://[::1]:8080/v1" << true;
    QTest::newRow("http remote") << "http://api.orvi.vn/v1" << false;
    QTest::newRow("http lan") << "http://192.168.1.2/v1" << false;
    QTest::newRow("http lookalike") << "http://127.0.0.1.evil.example/v1" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/v1" << false;
    QTest::newRow("no host") << "https:///v1" << false;
    QTest::newRow("garbage") << "not a url" << false;
}

void TestApiCore::baseUrlRules() {
    QFETCH(QString, url);
    QFETCH(bool, accepted);
    // baseUrlProblem is empty when the URL is acceptable and holds a value otherwise.
    QCOMPARE(!baseUrlProblem(url).has_value(), accepted);
}

// Precedence is --api-base on the command line, whether given as a separate argument or after =,
// then the second argument, then the built-in default. An empty second argument counts as unset.
void TestApiCore::baseUrlChoice() {
    const QString built = "https://built/v1";
    QCOMPARE(chooseBaseUrl({"orvi"}, "", built), built);
    QCOMPARE(chooseBaseUrl({"orvi"}, "https://env/v1", built), QStringLiteral("https://env/v1"));
    QCOMPARE(chooseBaseUrl({"orvi", "--api-base", "https://arg/v1"}, "https://env/v1", built),
             QStringLiteral("https://arg/v1"));
    QCOMPARE(chooseBaseUrl({"orvi", "--api-base=https://arg/v1"}, "", built),
             QStringLiteral("https://arg/v1"));
}

// ms is milliseconds since the Unix epoch. Only the fixed form with a three-letter weekday and GMT
// is accepted, and surrounding blanks are trimmed. 29 Feb 2024 23:59:59 is 1,709,251,199 s, while
// 31 February, month Foo and hour 25 are rejected.
void TestApiCore::httpDates_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<qint64>("ms"); // -1: not a date
    QTest::newRow("the RFC's example") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << qint64(784111777000);
    QTest::newRow("blanks around") << QByteArray("  Thu, 01 Jan 1970 00:00:00 GMT ") << qint64(0);
    QTest::newRow("leap day") << QByteArray("Thu, 29 Feb 2024 23:59:59 GMT") << qint64(1709251199000);
    QTest::newRow("no zone") << QByteArray("Sun, 06 Nov 1994 08:49:37") << qint64(-1);
    QTest::newRow("another zone") << QByteArray("Sun, 06 Nov 1994 08:49:37 +0700") << qint64(-1);
    QTest::newRow("obsolete form") << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << qint64(-1);
    QTest::newRow("no such day") << QByteArray("Fri, 31 Feb 2025 10:00:00 GMT") << qint64(-1);
    QTest::newRow("no such month") << QByteArray("Fri, 01 Foo 2025 10:00:00 GMT") << qint64(-1);
    QTest::newRow("no such hour") << QByteArray("Fri, 01 Feb 2025 25:00:00 GMT") << qint64(-1);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
}
void TestApiCore::httpDates() {
    QFETCH(QByteArray, value);
    QFETCH(qint64, ms);
    const std::optional<qint64> at = Api::parseHttpDate(value);
    QCOMPARE(at.has_value(), ms >= 0);
    if (at) QCOMPARE(*at, ms);
}

// The service's clock is read from the Date of each answer (a failure's too) and carried forward
// by a monotonic clock; an answer without a readable Date leaves the last one.
void TestApiCore::theServiceTimeFollowsItsLatestDate() {
    Fixture f;
    // No service time is known before any answer has been read.
    QVERIFY(!f.api.serverNowMs());
    FakeServer::Reply dated;
    dated.body = "{}";
    dated.headers.append(qMakePair(QByteArray("Date"), QByteArray("Sun, 06 Nov 1994 08:49:37 GMT")));
    f.server.on("GET", "/v1/a", dated);
    QVERIFY(finish(f.api.get(QStringLiteral("/a")))->done);
    std::optional<qint64> now = f.api.serverNowMs();
    // The clock runs on from the Date, so the 5 s window allows for time the test itself takes.
    QVERIFY(now && *now >= 784111777000 && *now < 784111777000 + 5000);
    // A 500 answer dated one day later, 86,400,000 ms on, still moves the clock.
    dated.status = 500;
    dated.body = R"({"error":"internal"})";
    dated.headers.last().second = "Mon, 07 Nov 1994 08:49:37 GMT";
    f.server.on("GET", "/v1/b", dated);
    QVERIFY(finish(f.api.get(QStringLiteral("/b")))->done);
    now = f.api.serverNowMs();
    QVERIFY(now && *now >= 784198177000 && *now < 784198177000 + 5000);
    f.server.onJson("GET", "/v1/c", 200, "{}");
    // /c carries no Date header set by the test and /d an unreadable one; after both, the clock
    // still follows the second date.
    dated.headers.last().second = "yesterday";
    f.server.on("GET", "/v1/d", dated);
    QVERIFY(finish(f.api.get(QStringLiteral("/c")))->done);
    QVERIFY(finish(f.api.get(QStringLiteral("/d")))->done);
    now = f.api.serverNowMs();
    QVERIFY(now && *now >= 784198177000 && *now < 784198177000 + 5000);
}

QTEST_GUILESS_MAIN(TestApiCore)
#include "tst_api_core.moc"
