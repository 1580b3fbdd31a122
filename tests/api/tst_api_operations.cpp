/*
 * Table-driven checks of the Api client against a fake server. Each Case gives an operation, the
 * request the server must see (method, target under /v1, exact body) and the answer it sends back,
 * and then the decoded result or a ShapeError. The operations slot registers one reply on the
 * fixture's server, drives the call to completion with finish, and inspects the single recorded
 * request. The other slots check wordsSaved emissions, token storage after sign-in, encoding of
 * identifiers inside a path segment, and that any answer to any operation ends in a
 * std::exception.
 */
#include "api.h"
#include "api_exception.h"
#include "api_fixture.h"
#include "api_paths.h"
#include "memory_stores.h"
#include "task_helpers.h"

#include <QTest>
#include <functional>

using namespace orvi;
using namespace orvi::test;

namespace {

// Every operation as a task that gives JSON (operations that give nothing give null).
using Call = std::function<QCoro::Task<Json>(Api &)>;

// Adapts an operation whose task yields nothing to the Call type. Its result is a default Json,
// which dumps as "null", so rows built with none expect "null".
template <typename F> Call none(F f) {
    return [f](Api &api) -> QCoro::Task<Json> {
        co_await f(api);
        co_return Json();
    };
}

// One row of the operations table. The name is also the QTest row tag, so each name must be
// unique. The client is expected to add "/v1" in front of the target.
struct Case {
    const char *name;
    Call call;
    QByteArray method;
    QByteArray target;  // as the server sees it, under /v1
    const char *body;   // expected request body; nullptr when none is sent
    const char *answer; // what the server answers
    const char *result; // expected result; "shape" for a ShapeError
};

// A two-turn tutor history. The tutor row expects it back in the body with each message's keys in
// the order role, content.
const Json kHistory =
    Json::array({{{"role", "user"}, {"content", "Hi"}}, {{"role", "assistant"}, {"content", "Hello"}}});

// Built once, on first use. operations_data and operations both index into it by position, and
// anyAnswerEndsInACatchableFailure walks all of it. Several rows pin how answers are normalised:
// the vocabPage rows expect total to become null when it is missing, negative or text, and next to
// become a string (42 gives "42") or null when missing or empty. The getProfile rows expect a
// missing or null profile to become {}, and a list to raise a ShapeError.
const std::vector<Case> &cases() {
    static const std::vector<Case> all = {
        {"getProfile", [](Api &a) { return a.getProfile(); }, "GET", "/class/profile/me", nullptr,
         R"({"profile":{"fullName":"An","age":12}})", R"({"fullName":"An","age":12})"},
        {"getProfile without profile", [](Api &a) { return a.getProfile(); }, "GET", "/class/profile/me",
         nullptr, R"({})", R"({})"},
        {"getProfile null profile", [](Api &a) { return a.getProfile(); }, "GET", "/class/profile/me",
         nullptr, R"({"profile":null})", R"({})"},
        {"getProfile profile is a list", [](Api &a) { return a.getProfile(); }, "GET", "/class/profile/me",
         nullptr, R"({"profile":[]})", "shape"},
        {"saveProfile age number", none([](Api &a) {
             // The empty phone is sent as "" and not dropped, and age stays a JSON number.
             return a.saveProfile(Json{{"fullName", "An"}, {"age", 12}, {"phone", ""}});
         }),
         "PUT", "/class/profile/me", R"({"fullName":"An","age":12,"phone":""})", "{}", "null"},
        {"saveProfile age null", none([](Api &a) {
             // A null age must reach the server as JSON null, not be left out.
             return a.saveProfile(Json{{"fullName", "An"}, {"age", nullptr}});
         }),
         "PUT", "/class/profile/me", R"({"fullName":"An","age":null})", "{}", "null"},
        {"getSettings", [](Api &a) { return a.getSettings(); }, "GET", "/settings", nullptr,
         R"({"settings":{}})", R"({"settings":{}})"},
        {"getSettings not an object", [](Api &a) { return a.getSettings(); }, "GET", "/settings", nullptr,
         "[]", "shape"},
        {"patchSettings",
         [](Api &a) {
             return a.patchSettings(Json{{"preferredEngine", "deepl"}});
         },
         "PATCH", "/settings", R"({"preferredEngine":"deepl"})", R"({"ok":true})", R"({"ok":true})"},
        {"devicesMine", [](Api &a) { return a.devicesMine(); }, "GET", "/dodidev/device/mine", nullptr,
         R"({"devices":[{"id":"d1"}]})", R"([{"id":"d1"}])"},
        {"devicesMine missing", [](Api &a) { return a.devicesMine(); }, "GET", "/dodidev/device/mine",
         nullptr, R"({})", "shape"},
        {"deviceBind", [](Api &a) { return a.deviceBind("123456"); }, "POST", "/dodidev/device/bind",
         R"({"code":"123456"})", R"({"device":{}})", R"({"device":{}})"},
        {"deviceUnbind", none([](Api &a) { return a.deviceUnbind("d1"); }), "POST", "/dodidev/device/unbind",
         R"({"deviceId":"d1"})", "{}", "null"},
        {"ocr", [](Api &a) { return a.ocr("data:image/png;base64,AAA="); }, "POST", "/ocr",
         R"({"imageBase64":"data:image/png;base64,AAA=","translateTo":"vi"})", R"({"text":"x"})",
         R"({"text":"x"})"},
        {"translate", [](Api &a) { return a.translate("apple", "word"); }, "POST", "/translate",
         R"({"text":"apple","mode":"word"})", R"({"translation":"quả táo"})", R"({"translation":"quả táo"})"},
        {"vocab", [](Api &a) { return a.vocab(); }, "GET", "/vocab?limit=200", nullptr, R"({"items":[]})",
         "[]"},
        {"vocab without items", [](Api &a) { return a.vocab(); }, "GET", "/vocab?limit=200", nullptr, R"({})",
         "shape"},
        {"vocab items not a list", [](Api &a) { return a.vocab(); }, "GET", "/vocab?limit=200", nullptr,
         R"({"items":{}})", "shape"},
        {"vocabPage first page", [](Api &a) { return a.vocabPage(""); }, "GET", "/vocab?limit=500", nullptr,
         R"({"items":[{"id":"9"}],"total":3,"next":"7"})", R"({"items":[{"id":"9"}],"total":3,"next":"7"})"},
        {"vocabPage after a cursor", [](Api &a) { return a.vocabPage("7 x&y", 20); }, "GET",
         "/vocab?limit=20&before=7+x%26y", nullptr, R"({"items":[],"total":3})",
         R"({"items":[],"total":3,"next":null})"},
        {"vocabPage from an older service", [](Api &a) { return a.vocabPage(""); }, "GET", "/vocab?limit=500",
         nullptr, R"({"items":[{"id":1}]})", R"({"items":[{"id":1}],"total":null,"next":null})"},
        {"vocabPage numeric cursor, odd total", [](Api &a) { return a.vocabPage(""); }, "GET",
         "/vocab?limit=500", nullptr, R"({"items":[],"total":-1,"next":42})",
         R"({"items":[],"total":null,"next":"42"})"},
        {"vocabPage empty cursor, total as text", [](Api &a) { return a.vocabPage(""); }, "GET",
         "/vocab?limit=500", nullptr, R"({"items":[],"total":"3","next":""})",
         R"({"items":[],"total":null,"next":null})"},
        {"vocabPage without items", [](Api &a) { return a.vocabPage(""); }, "GET", "/vocab?limit=500",
         nullptr, R"({"total":3})", "shape"},
        {"saveVocab",
         [](Api &a) {
             // The null ipa is kept in the body, after term and meaningVi and before sourceType.
             return a.saveVocab(Json{
                 {"term", "apple"}, {"meaningVi", "quả táo"}, {"ipa", nullptr}, {"sourceType", "manual"}});
         },
         "POST", "/vocab", R"({"term":"apple","meaningVi":"quả táo","ipa":null,"sourceType":"manual"})",
         R"({"id":"v1"})", R"({"id":"v1"})"},
        {"deleteVocab", none([](Api &a) { return a.deleteVocab("v-1_a"); }), "DELETE", "/vocab/v-1_a",
         nullptr, "", "null"},
        {"dictLookup phrase", [](Api &a) { return a.dictLookup("look up"); }, "GET",
         "/dictionary/lookup?word=look+up", nullptr, R"({"entry":{}})", R"({"entry":{}})"},
        {"dictLookup reserved", [](Api &a) { return a.dictLookup("a&b=c?#"); }, "GET",
         "/dictionary/lookup?word=a%26b%3Dc%3F%23", nullptr, R"({})", R"({})"},
        {"dictLookupRich phrase", [](Api &a) { return a.dictLookupRich("look up"); }, "GET",
         "/dictionary/lookup?word=look+up&richVi=1", nullptr, R"({"entry":{}})", R"({"entry":{}})"},
        {"stats", [](Api &a) { return a.stats(); }, "GET", "/srs/stats", nullptr, R"({"dueToday":3})",
         R"({"dueToday":3})"},
        {"dueCards", [](Api &a) { return a.dueCards(); }, "GET", "/srs/due?limit=50", nullptr,
         R"({"cards":[{"id":"c1"}]})", R"([{"id":"c1"}])"},
        {"dueCards missing", [](Api &a) { return a.dueCards(); }, "GET", "/srs/due?limit=50", nullptr,
         R"({})", "shape"},
        {"review", [](Api &a) { return a.review("c1", "ok"); }, "POST", "/srs/c1/review", R"({"grade":"ok"})",
         R"({})", R"({})"},
        {"exercises bare", [](Api &a) { return a.exercises("", ""); }, "GET", "/content/exercises?limit=10",
         nullptr, R"({"items":[1]})", "[1]"},
        {"exercises level and skill", [](Api &a) { return a.exercises("B1", "vocab"); }, "GET",
         "/content/exercises?limit=10&level=B1&skill=vocab", nullptr, R"({})", "[]"},
        {"exercises skill only", [](Api &a) { return a.exercises("", "listening"); }, "GET",
         "/content/exercises?limit=10&skill=listening", nullptr, R"({"items":null})", "[]"},
        {"exercises items not a list", [](Api &a) { return a.exercises("", ""); }, "GET",
         "/content/exercises?limit=10", nullptr, R"({"items":"x"})", "shape"},
        {"examList", [](Api &a) { return a.examList("aptis"); }, "GET", "/exams?type=aptis", nullptr, R"({})",
         "[]"},
        {"examStart", [](Api &a) { return a.examStart("p1"); }, "POST", "/exams/p1/start", "{}",
         R"({"attemptId":"a1"})", R"({"attemptId":"a1"})"},
        {"examSubmit",
         [](Api &a) {
             // The answers object is wrapped under "answers", and the empty answer for q2 is still
             // sent.
             return a.examSubmit("a1", Json{{"q1", "B"}, {"q2", ""}});
         },
         "POST", "/exams/attempt/a1/submit", R"({"answers":{"q1":"B","q2":""}})", R"({})", R"({})"},
        {"pronounce", [](Api &a) { return a.pronounce("apple", "apple"); }, "POST", "/pronounce",
         R"({"target":"apple","transcript":"apple"})", R"({"score":90})", R"({"score":90})"},
        {"grammar", [](Api &a) { return a.grammar("He go"); }, "POST", "/ai/grammar", R"({"text":"He go"})",
         R"({"issues":[]})", R"({"issues":[]})"},
        {"tutor without voice", [](Api &a) { return a.tutor(kHistory, false); }, "POST", "/ai/tutor",
         R"({"history":[{"role":"user","content":"Hi"},{"role":"assistant","content":"Hello"}],"topic":"daily life"})",
         R"({"reply":"x"})", R"({"reply":"x"})"},
        {"tutor with voice", [](Api &a) { return a.tutor(Json::array(), true); }, "POST", "/ai/tutor",
         R"({"history":[],"topic":"daily life","voice":true})", R"({})", R"({})"},
        {"classesMine", [](Api &a) { return a.classesMine(); }, "GET", "/class/mine", nullptr,
         R"({"classes":[]})", R"({"classes":[]})"},
        {"classJoin", [](Api &a) { return a.classJoin("ABC123"); }, "POST", "/class/join",
         R"({"code":"ABC123"})", R"({})", R"({})"},
        {"classDetail", [](Api &a) { return a.classDetail("k1"); }, "GET", "/class/k1", nullptr, R"({})",
         R"({})"},
        {"classTests", [](Api &a) { return a.classTests("k1"); }, "GET", "/class/k1/tests", nullptr, R"({})",
         R"({})"},
        {"classMaterials", [](Api &a) { return a.classMaterials("k1"); }, "GET", "/class/k1/materials",
         nullptr, R"({"materials":[]})", "[]"},
        {"classTestGet", [](Api &a) { return a.classTestGet("t1"); }, "GET", "/class/test/t1", nullptr,
         R"({})", R"({})"},
        {"classTestSubmit",
         [](Api &a) {
             // A list of answers travels as given, also wrapped under "answers".
             return a.classTestSubmit("t1", Json::array({{{"questionId", "q1"}, {"answer", ""}}}));
         },
         "POST", "/class/test/t1/submit", R"({"answers":[{"questionId":"q1","answer":""}]})", R"({})",
         R"({})"},
        {"courseCatalog", [](Api &a) { return a.courseCatalog(); }, "GET", "/course/catalog", nullptr,
         R"({"courses":[]})", "[]"},
        {"courseEnroll", [](Api &a) { return a.courseEnroll("c9"); }, "POST", "/course/c9/enroll", "{}",
         R"({})", R"({})"},
        {"courseDetail", [](Api &a) { return a.courseDetail("c9"); }, "GET", "/course/c9", nullptr, R"({})",
         R"({})"},
        {"courseCertificate", [](Api &a) { return a.courseCertificate("c9"); }, "GET",
         "/course/c9/certificate", nullptr, R"({})", R"({})"},
        {"courseLesson", [](Api &a) { return a.courseLesson("l1"); }, "GET", "/course/lesson/l1", nullptr,
         R"({})", R"({})"},
        {"courseComments", [](Api &a) { return a.courseComments("l1"); }, "GET", "/course/lesson/l1/comments",
         nullptr, R"({"comments":[]})", "[]"},
        {"coursePostComment", none([](Api &a) { return a.coursePostComment("l1", "Hay quá!"); }), "POST",
         "/course/lesson/l1/comments", R"({"body":"Hay quá!"})", R"({})", "null"},
    };
    return all;
}

// Turns a task's stored exception into text for QVERIFY2 messages. A null pointer gives "no
// failure". An exception that is not a std::exception is swallowed by the catch-all, and control
// falls through to "unknown failure".
std::string describe(const std::exception_ptr &error) {
    if (!error) return "no failure";
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
    }
    return "unknown failure";
}

} // namespace

class TestApiOperations : public QObject {
    Q_OBJECT

    struct Fixture : ApiFixture {
        // Every test that uses this fixture starts signed in with the token "tok". This is why
        // operations can expect "Bearer tok" on each request.
        Fixture() { secure.values.insert(Api::kTokenKey, "tok"); }
    };

private slots:
    // Each row carries only its index into cases(), and the case name is the row tag.
    void operations_data() {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << int(i);
    }

    void operations() {
        QFETCH(int, row);
        const Case &c = cases()[size_t(row)];
        Fixture f;
        // The server route is matched on the path alone, so the query is cut off at the first '?'.
        // For example, "/vocab?limit=200" registers "/vocab". The full target, query included, is
        // still compared with the recorded request further down.
        const QByteArray path =
            c.target.left(c.target.indexOf('?') < 0 ? c.target.size() : c.target.indexOf('?'));
        FakeServer::Reply reply;
        // DELETE is answered with 204 and the deleteVocab row's empty answer. Every other method
        // gets 200.
        reply.status = c.method == "DELETE" ? 204 : 200;
        reply.body = c.answer;
        f.server.on(c.method, path, reply);

        // finish runs the task until it completes; done shows that it did not hang waiting.
        auto out = finish(c.call(f.api));
        QVERIFY(out->done);
        // Exactly one request is allowed: no retry, prefetch or second call.
        QCOMPARE(f.server.requests().size(), 1);
        const auto &req = f.server.requests().first();
        QCOMPARE(req.method, c.method);
        QCOMPARE(req.target, "/v1" + c.target);
        QCOMPARE(req.header("authorization"), QByteArray("Bearer tok"));
        if (c.body) {
            // Compared as text, so key order, absent keys and JSON types all count.
            QCOMPARE(req.body, QByteArray(c.body));
        } else {
            QVERIFY(req.body.isEmpty());
        }
        // A malformed answer must surface as a ShapeError and not be reported as an API error from
        // the server.
        if (QByteArray(c.result) == "shape") {
            QVERIFY(failedWith<ShapeError>(*out));
            QVERIFY(!apiError(*out));
        } else {
            QVERIFY2(!out->error, describe(out->error).c_str());
            // The result is compared as dumped text. As with bodies, key order, null versus absent
            // and number versus string all matter.
            QCOMPARE(QString::fromStdString(out->value->dump()), QString::fromUtf8(c.result));
        }
    }

    // One signal for every way a word reaches the wordbook, and none for a failure.
    void wordsSavedFollowsEverySave_data() {
        // Each row gives an operation, the status and answer the server returns, and the ids
        // wordsSaved must carry, in order.
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("expected");
        // The id is read from item.id. A numeric id such as 12 is emitted as the text "12",
        // whether or not the word was deduplicated.
        QTest::newRow("saved") << "save" << 201 << QByteArray(R"({"item":{"id":"v9"},"deduped":false})")
                               << QStringList{"v9"};
        QTest::newRow("there already, numeric id")
            << "save" << 200 << QByteArray(R"({"item":{"id":12},"deduped":true})") << QStringList{"12"};
        QTest::newRow("save refused")
            << "save" << 400 << QByteArray(R"({"error":"invalid_term"})") << QStringList{};
        QTest::newRow("save answer not an object") << "save" << 200 << QByteArray("[]") << QStringList{};
        // Joining a class or opening a vocabulary lesson emits a single empty id. A reading lesson
        // or any failed call emits nothing.
        QTest::newRow("class joined") << "join" << 200 << QByteArray(R"({"classId":"1"})") << QStringList{""};
        QTest::newRow("class join refused")
            << "join" << 404 << QByteArray(R"({"error":"not_found"})") << QStringList{};
        QTest::newRow("vocabulary lesson")
            << "lesson" << 200 << QByteArray(R"({"lesson":{"type":"vocab","termCount":3}})")
            << QStringList{""};
        QTest::newRow("reading lesson")
            << "lesson" << 200 << QByteArray(R"({"lesson":{"type":"reading"}})") << QStringList{};
    }
    void wordsSavedFollowsEverySave() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, expected);
        Fixture f;
        // Only the lesson is fetched with GET; saving a word and joining a class both POST.
        const QByteArray method = op == "lesson" ? "GET" : "POST";
        const QByteArray path = op == "save" ? "/vocab" : op == "join" ? "/class/join" : "/course/lesson/l1";
        f.server.onJson(method, path, status, answer);
        QStringList seen;
        // Connected before the call starts, so an emission made during the call is recorded.
        // Collecting into a list also catches a double emission.
        QObject::connect(&f.api, &Api::wordsSaved, &f.api, [&seen](const QString &id) { seen << id; });
        auto out = op == "save"   ? finish(f.api.saveVocab(Json{{"term", "apple"}}))
                   : op == "join" ? finish(f.api.classJoin("ABC123"))
                                  : finish(f.api.courseLesson("l1"));
        QVERIFY(out->done);
        // Only a call that failed emits nothing; a reading lesson answers and saves nothing.
        QCOMPARE(bool(out->error), status >= 400 || answer == "[]");
        // The list must match exactly, so an extra emission fails just like a missing one.
        QCOMPARE(seen, expected);
    }

    void signInOperationsStoreTheToken_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        // The password " pw" keeps its leading space in the body. A code key appears only in rows
        // with a non-empty code.
        QTest::newRow("login without code")
            << "login"
            << "" << QByteArray("/auth/login") << QByteArray(R"({"email":"a@b.vn","password":" pw"})");
        QTest::newRow("login with code")
            << "login"
            << "123456" << QByteArray("/auth/login")
            << QByteArray(R"({"email":"a@b.vn","password":" pw","code":"123456"})");
        QTest::newRow("register") << "register"
                                  << "" << QByteArray("/auth/register")
                                  << QByteArray(R"({"email":"a@b.vn","password":" pw"})");
        QTest::newRow("google") << "google"
                                << "" << QByteArray("/auth/google") << QByteArray(R"({"idToken":"gid"})");
        QTest::newRow("google with code")
            << "google"
            << "654321" << QByteArray("/auth/google") << QByteArray(R"({"idToken":"gid","code":"654321"})");
    }

    void signInOperationsStoreTheToken() {
        QFETCH(QString, op);
        QFETCH(QString, code);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);

        // Four answers are tried for every row: a usable token, an empty token, no token at all,
        // and an answer that is not an object.
        for (const char *answer :
             {R"({"accessToken":"new-token"})", R"({"accessToken":""})", R"({})", "[]"}) {
            // Each answer gets a fresh server and fresh stores, so a token saved for one answer
            // cannot be seen by the next. The Api is built directly, not through Fixture, so it
            // starts without a token.
            FakeServer server;
            MemorySecureStore secure;
            MemoryPreferences prefs;
            Api api(server.baseUrl(), &secure, &prefs);
            server.onJson("POST", path, 200, answer);
            // Chooses the sign-in operation for the row. registerAccount takes no code, so the
            // code column is ignored for it.
            auto call = [&]() -> QCoro::Task<> {
                if (op == u"login") return api.login("a@b.vn", " pw", code);
                if (op == u"register") return api.registerAccount("a@b.vn", " pw");
                return api.googleLogin("gid", code);
            };
            auto out = finish(call());
            // value(0) yields an empty request if none was made, so a missing request fails the
            // comparison instead of crashing.
            QCOMPARE(server.requests().value(0).body, body);
            // Only a non-empty accessToken is stored. The other three answers must fail with
            // status 500 and "no_token" and leave the client without a token.
            if (QByteArray(answer).contains("new-token")) {
                QVERIFY(!out->error);
                QCOMPARE(secure.values.value(Api::kTokenKey), QStringLiteral("new-token"));
            } else {
                QCOMPARE(apiError(*out), std::optional(std::pair(500, QStringLiteral("no_token"))));
                QVERIFY(!api.hasToken());
            }
        }
    }

    void identifiersStayInTheirSegment_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("target");
        // The id must stay one encoded segment between /srs/ and /review. "/" becomes %2F, "?"
        // becomes %3F, "=" becomes %3D, "#" becomes %23, and "từ 1" is UTF-8 encoded with the
        // space as %20. An empty target marks ids that are refused before any request is sent;
        // "a..b" is not refused.
        QTest::newRow("plain") << "abc-DEF_123" << QByteArray("/v1/srs/abc-DEF_123/review");
        QTest::newRow("slash") << "../../auth/login" << QByteArray("/v1/srs/..%2F..%2Fauth%2Flogin/review");
        QTest::newRow("query") << "x?admin=1" << QByteArray("/v1/srs/x%3Fadmin%3D1/review");
        QTest::newRow("fragment") << "x#y" << QByteArray("/v1/srs/x%23y/review");
        QTest::newRow("dot dot is refused") << ".." << QByteArray();
        QTest::newRow("dot is refused") << "." << QByteArray();
        QTest::newRow("dots inside") << "a..b" << QByteArray("/v1/srs/a..b/review");
        QTest::newRow("space and unicode") << "từ 1" << QByteArray("/v1/srs/t%E1%BB%AB%201/review");
    }

    void identifiersStayInTheirSegment() {
        QFETCH(QString, id);
        QFETCH(QByteArray, target);
        Fixture f;
        // Any route answers {}, so the request succeeds wherever it lands and only the recorded
        // target tells the rows apart.
        f.server.setFallback({200, {{"Content-Type", "application/json"}}, "{}"});
        auto out = finish(f.api.review(id, "ok"));
        // Refused ids must fail with a ShapeError and leave the server untouched.
        if (target.isEmpty()) {
            QVERIFY2(failedWith<ShapeError>(*out), describe(out->error).c_str());
            QVERIFY(f.server.requests().isEmpty());
            return;
        }
        QVERIFY(!out->error);
        QCOMPARE(f.server.requests().value(0).target, target);
    }

    void anyAnswerEndsInACatchableFailure_data() {
        QTest::addColumn<QByteArray>("body");
        // The bodies include empty, JSON scalars, wrong shapes, HTML, truncated JSON and raw
        // non-text bytes. Each body is also used as its own row tag.
        for (const char *b : {"", "null", "42", "\"text\"", "[]", "[{}]", "{\"items\":5}", "{\"cards\":null}",
                              "{\"profile\":7}", "<html>", "{\"a\":", "\xff\xfe"})
            QTest::newRow(b) << QByteArray(b);
    }

    void anyAnswerEndsInACatchableFailure() {
        QFETCH(QByteArray, body);
        Fixture f;
        f.server.setFallback({200, {{"Content-Type", "application/json"}}, body});
        // Every operation in the table runs against the same fallback answer. Success is accepted;
        // the only demands are that the call finishes and that any failure is a std::exception.
        for (const Case &c : cases()) {
            auto out = finish(c.call(f.api));
            QVERIFY2(out->done, c.name);
            if (out->error) {
                try {
                    std::rethrow_exception(out->error);
                } catch (const std::exception &) {
                    // every failure is a std::exception the screens catch
                } catch (...) {
                    // Anything else thrown fails the row and names the operation.
                    QFAIL(c.name);
                }
            }
        }
    }
};

// A test runner without a GUI application object, which is enough for the network client.
QTEST_GUILESS_MAIN(TestApiOperations)
#include "tst_api_operations.moc"
