// The class tab's states (the class list, a class's page, taking a test) against a real HTTP
// server on loopback.
#include "api_fixture.h"
#include "class_detail_state.h"
#include "class_screen_state.h"
#include "countdown_clock_fake.h"
#include "page_return.h"
#include "test_take_state.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>
#include <QTimeZone>

using namespace orvi;
using namespace orvi::test;
using namespace std::chrono_literals;

namespace {

// Every deadline in the tests is an offset from this, so the seconds left come out exact.
constexpr qint64 kNow = 1'760'000'000'000; // the fake clock's start, in epoch milliseconds

// Compared as text: QCOMPARE has no overload for JSON values.
QString dumped(const Json &json) {
    return QString::fromStdString(json.dump());
}

// Serialises a Json value for a FakeServer reply body.
QByteArray bytes(const Json &json) {
    return QByteArray::fromStdString(json.dump());
}

// Requests of one method and path, in the order they came.
int count(const FakeServer &server, const QByteArray &method, const QByteArray &target) {
    int n = 0;
    for (const auto &r : server.requests())
        n += r.method == method && r.target == target;
    return n;
}

// Each request as "METHOD path", in arrival order, for comparing a whole sequence of requests at
// once.
QStringList targets(const FakeServer &server) {
    QStringList out;
    for (const auto &r : server.requests())
        out << QString::fromLatin1(r.method + ' ' + r.target);
    return out;
}

// An index past the end gives an empty map, so a short list fails on its values instead of
// indexing out of range.
QVariantMap rowOf(const QVariantList &rows, int i) {
    return i < rows.size() ? rows[i].toMap() : QVariantMap();
}

// Points Api at this client for its lifetime. The derived fixtures destroy their states in their
// own destructors, which run before this one clears the instance.
struct Client : ApiFixture {
    Client() { Api::setInstance(&api); }
    ~Client() { Api::setInstance(nullptr); }
    // For tests that only count submissions, so a submit that does go out gets a well-formed
    // answer.
    void serveSubmitPlaceholder() {
        server.onJson("POST", "/v1/class/test/t1/submit", 200, R"({"score":0,"maxScore":1})");
    }
    // Walks the requests newest first and re-dumps the parsed body so it can be compared with
    // dumped() of an expected Json; an empty string means no request went to that target.
    QString lastBody(const QByteArray &target) const {
        for (auto it = server.requests().crbegin(); it != server.requests().crend(); ++it)
            if (it->target == target) return dumped(Json::parse(it->body.toStdString()));
        return {};
    }
};

// Class list fixture: make() creates the state, which starts loading at once, and spies on its
// page requests and notices.
struct Screen : Client {
    std::unique_ptr<ClassScreenState> state;
    std::unique_ptr<QSignalSpy> pages, notices;
    void make() {
        state = std::make_unique<ClassScreenState>();
        pages = std::make_unique<QSignalSpy>(state.get(), &ClassScreenState::classPageRequested);
        notices = std::make_unique<QSignalSpy>(state.get(), &ClassScreenState::notice);
    }
    // Settled means neither the list load nor a join is in progress; false after 10 s.
    bool settled() {
        return QTest::qWaitFor([&] { return !state->loading() && !state->joining(); }, 10000);
    }
    // Serves the list under "learning"; a delay keeps the request pending so in-progress states
    // can be checked, and a later call replaces the route.
    void mine(const Json &learning, int delayMs = 0) {
        FakeServer::Reply r;
        r.body = bytes({{"learning", learning}});
        r.delayMs = delayMs;
        server.on("GET", "/v1/class/mine", r);
    }
    // Spies first, since they watch the state, then the state, all before Client clears Api.
    ~Screen() {
        pages.reset();
        notices.reset();
        state.reset();
    }
};

// Class page fixture; serve() answers the three requests for class 7, which is make()'s default
// id.
struct Detail : Client {
    std::unique_ptr<ClassDetailState> state;
    void make(const QString &id = QStringLiteral("7")) {
        state = std::make_unique<ClassDetailState>();
        state->setClassId(id);
        state->load();
    }
    // Settled means neither a first load nor a refresh is in progress.
    bool settled() {
        return QTest::qWaitFor([&] { return !state->loading() && !state->refreshing(); }, 10000);
    }
    void serve(const Json &detail, const Json &materials, const Json &tests) {
        server.onJson("GET", "/v1/class/7", 200, bytes(detail));
        server.onJson("GET", "/v1/class/7/materials", 200, bytes(materials));
        server.onJson("GET", "/v1/class/7/tests", 200, bytes(tests));
    }
    ~Detail() { state.reset(); }
};

// Builds a question record: a null kind leaves "kind" out, null options leave "options" out,
// points default to 2, and the prompt is "Prompt " followed by the id.
Json question(const char *id, const char *kind, Json options = nullptr, Json points = 2) {
    Json q = {{"id", id}, {"prompt", std::string("Prompt ") + id}, {"points", points}};
    if (kind) q["kind"] = kind;
    if (!options.is_null()) q["options"] = options;
    return q;
}

// Test-taking fixture. The fake countdown clock is installed before any state exists, so a
// countdown the state makes starts at kNow; clock() stays null when none was made.
struct Taking : Client {
    FakeCountdownClock::Installed clocks{kNow};
    std::unique_ptr<TestTakeState> state;
    std::unique_ptr<QSignalSpy> notices;
    // A null deadline leaves the key out, giving a test without a countdown.
    void serveTest(const Json &questions, Json deadline = nullptr) {
        Json test = {{"id", "t1"}, {"title", "Unit 3"}};
        if (!deadline.is_null()) test["deadline"] = deadline;
        server.onJson("GET", "/v1/class/test/t1", 200, bytes({{"test", test}, {"questions", questions}}));
    }
    // Replaces the submit route; a delay keeps the submission in flight.
    void serveSubmit(int status, const Json &answer, int delayMs = 0) {
        FakeServer::Reply r;
        r.status = status;
        r.body = bytes(answer);
        r.delayMs = delayMs;
        server.on("POST", "/v1/class/test/t1/submit", r);
    }
    void make() {
        state = std::make_unique<TestTakeState>();
        notices = std::make_unique<QSignalSpy>(state.get(), &TestTakeState::notice);
        state->setTestId(QStringLiteral("t1"));
        state->load();
    }
    bool loaded() {
        return QTest::qWaitFor([&] { return !state->loading(); }, 10000);
    }
    // Both conditions are needed: submitting is also false before the first request goes out.
    bool submitted() {
        return QTest::qWaitFor(
            [&] { return count(server, "POST", "/v1/class/test/t1/submit") > 0 && !state->submitting(); },
            10000);
    }
    int submissions() const { return count(server, "POST", "/v1/class/test/t1/submit"); }
    FakeCountdownClock *clock() const { return clocks.clock(); }
    ~Taking() {
        notices.reset();
        state.reset();
    }
};

} // namespace

class TestClassStates : public QObject {
    Q_OBJECT
private slots:
    // ----- the class list -----

    void codeIsTrimmedAndUpperCased_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent"); // empty: no request at all
        QTest::newRow("three after trimming") << " ab1  "
                                              << "";
        QTest::newRow("blank") << "    "
                               << "";
        QTest::newRow("lower case with blanks") << "  abcd \t"
                                                << "ABCD";
        QTest::newRow("four exactly") << "x7k2"
                                      << "X7K2";
        QTest::newRow("inner blank kept") << " ab cd "
                                          << "AB CD";
    }
    // When nothing is sent there is also no notice, and the field is not rewritten with the
    // trimmed text.
    void codeIsTrimmedAndUpperCased() {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        Screen s;
        s.mine(Json::array());
        s.server.onJson("POST", "/v1/class/join", 200, R"({})");
        s.make();
        QVERIFY(s.settled());
        s.state->setCode(typed);
        s.state->join();
        QVERIFY(s.settled());
        if (sent.isEmpty()) {
            QVERIFY(!s.state->joining());
            // Gives a request sent by mistake time to reach the server before the count is
            // checked.
            QTest::qWait(100);
            QCOMPARE(count(s.server, "POST", "/v1/class/join"), 0);
            QCOMPARE(s.notices->count(), 0);
            QCOMPARE(s.state->code(), typed); // nothing happened to the field either
            return;
        }
        QCOMPARE(count(s.server, "POST", "/v1/class/join"), 1);
        QCOMPARE(s.lastBody("/v1/class/join"), dumped(Json({{"code", sent.toStdString()}})));
    }

    // The page to open comes from classId, text or number, or else from class.id; a null classId
    // falls through to the class object, and an answer with neither opens nothing.
    void joinedClassOpensAfterTheReload_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("opened"); // empty: no page
        QTest::newRow("classId") << QByteArray(R"({"classId":"c9"})") << "c9";
        QTest::newRow("numeric classId") << QByteArray(R"({"classId":5})") << "5";
        QTest::newRow("only class with id 42") << QByteArray(R"({"class":{"id":42,"name":"A"}})") << "42";
        QTest::newRow("null classId, then class")
            << QByteArray(R"({"classId":null,"class":{"id":3}})") << "3";
        QTest::newRow("neither") << QByteArray(R"({"ok":true})") << "";
        QTest::newRow("class without id") << QByteArray(R"({"class":{"name":"A"}})") << "";
    }
    // After a successful join the list is fetched again and only then is the class page requested.
    // The page's title is the class's name when its id is in the new list, otherwise "Lớp học".
    void joinedClassOpensAfterTheReload() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, opened);
        Screen s;
        s.mine(Json::array());
        s.server.onJson("POST", "/v1/class/join", 200, answer);
        s.make();
        QVERIFY(s.settled());
        // The reload brings the joined class, whose name titles the page.
        s.mine(Json::array({{{"id", 42}, {"name", "Lớp IELTS 6.5"}, {"teacher", "Cô Lan"}}}));
        int loadsWhenOpened = -1;
        // Records how many list loads had been made when the page was requested, to show the page
        // waits for the reload.
        connect(s.state.get(), &ClassScreenState::classPageRequested, s.state.get(),
                [&] { loadsWhenOpened = count(s.server, "GET", "/v1/class/mine"); });
        s.state->setCode(QStringLiteral("abcd"));
        s.state->join();
        // The join is in progress as soon as join() returns, and the button shows "…" until it
        // ends.
        QVERIFY(s.state->joining());
        QCOMPARE(s.state->joinLabel(), QStringLiteral("…"));
        QVERIFY(s.settled());
        QCOMPARE(s.state->joinLabel(), QStringLiteral("Vào lớp"));
        QCOMPARE(s.state->code(), QString()); // cleared on success
        // The first load plus the reload after the join.
        QCOMPARE(count(s.server, "GET", "/v1/class/mine"), 2);
        QCOMPARE(s.state->classes().size(), 1);
        if (opened.isEmpty()) {
            QCOMPARE(s.pages->count(), 0);
            return;
        }
        QCOMPARE(s.pages->count(), 1);
        QCOMPARE(loadsWhenOpened, 2); // after the list came back
        QCOMPARE(s.pages->at(0).at(0).toString(), opened);
        QCOMPARE(s.pages->at(0).at(1).toString(),
                 opened == u"42" ? QStringLiteral("Lớp IELTS 6.5") : QStringLiteral("Lớp học"));
        QCOMPARE(s.notices->count(), 0);
    }

    // Known error codes get their own message; any other code, and a dropped connection, get the
    // general "Không vào được lớp.".
    void failedJoinSaysWhy_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // empty: the connection drops
        QTest::addColumn<QString>("message");
        QTest::newRow("invalid_code")
            << 404 << QByteArray(R"({"error":"invalid_code"})") << "Mã lớp không đúng.";
        QTest::newRow("class_archived")
            << 409 << QByteArray(R"({"error":"class_archived"})") << "Lớp đã đóng.";
        QTest::newRow("you_are_teacher")
            << 409 << QByteArray(R"({"error":"you_are_teacher"})") << "Bạn là giáo viên lớp này.";
        QTest::newRow("class_full") << 409 << QByteArray(R"({"error":"class_full"})") << "Lớp đã đầy.";
        QTest::newRow("another code")
            << 400 << QByteArray(R"({"error":"bad_request"})") << "Không vào được lớp.";
        QTest::newRow("a code the message table knows elsewhere")
            << 429 << QByteArray(R"({"error":"too_many_attempts"})") << "Không vào được lớp.";
        QTest::newRow("network failure") << 0 << QByteArray() << "Không vào được lớp.";
    }
    // A failed join raises one notice, keeps the code as typed, untrimmed, for another try,
    // restores the button label, opens nothing and does not reload the list.
    void failedJoinSaysWhy() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        Screen s;
        s.mine(Json::array());
        FakeServer::Reply r;
        r.status = status;
        r.body = body;
        // With closeConnection the status is never sent; the connection just drops.
        r.closeConnection = body.isEmpty();
        s.server.on("POST", "/v1/class/join", r);
        s.make();
        QVERIFY(s.settled());
        s.state->setCode(QStringLiteral(" wxyz "));
        s.state->join();
        QVERIFY(s.settled());
        QCOMPARE(s.notices->count(), 1);
        QCOMPARE(s.notices->at(0).at(0).toString(), message);
        QCOMPARE(s.state->code(), QStringLiteral(" wxyz ")); // kept for another try
        QCOMPARE(s.state->joinLabel(), QStringLiteral("Vào lớp"));
        QCOMPARE(s.pages->count(), 0);
        QCOMPARE(count(s.server, "GET", "/v1/class/mine"), 1);
    }

    // The learner may type on while a join is under way; whatever the join's answer, that text stays.
    void typingDuringAJoinStays_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("opens");
        QTest::newRow("joined") << 200 << QByteArray(R"({"classId":"1"})") << true;
        // A class field of the wrong shape does not stop classId from opening the page.
        QTest::newRow("joined, wrong-shaped class")
            << 200 << QByteArray(R"({"classId":"1","class":[7]})") << true;
        QTest::newRow("joined, no id") << 200 << QByteArray(R"({"class":"x"})") << false;
        QTest::newRow("refused") << 404 << QByteArray(R"({"error":"invalid_code"})") << false;
        // A 200 whose body is not JSON opens no page.
        QTest::newRow("html") << 200 << QByteArray("<html>oops</html>") << false;
    }
    // The answer is held 300 ms. Text typed meanwhile is neither cleared by success nor replaced
    // by anything else, and the request carries the code as it was when join() was called,
    // upper-cased.
    void typingDuringAJoinStays() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, opens);
        Screen s;
        s.mine(Json::array());
        FakeServer::Reply r;
        r.status = status;
        r.body = body;
        r.delayMs = 300;
        s.server.on("POST", "/v1/class/join", r);
        s.make();
        QVERIFY(s.settled());
        s.state->setCode(QStringLiteral("ff354x"));
        s.state->join();
        QVERIFY(s.state->joining());
        s.state->setCode(QStringLiteral("answer1 apple"));
        QVERIFY(s.settled());
        QCOMPARE(s.state->code(), QStringLiteral("answer1 apple"));
        QCOMPARE(s.lastBody("/v1/class/join"), dumped(Json({{"code", "FF354X"}})));
        QCOMPARE(s.pages->count(), opens ? 1 : 0);
    }

    // A class is archived only when "archived" is the number 1 (as 1 or 1.0), which adds " · đã
    // đóng" to the subtitle; true, "1", 0 and 2 do not. A missing or null name gives the title
    // "Lớp", and a missing teacher leaves "GV: " with nothing after it.
    void classCards_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("archived 1") << QByteArray(
                                           R"({"id":1,"name":"A1","teacher":"Thầy Minh","archived":1})")
                                    << "A1"
                                    << "GV: Thầy Minh · đã đóng";
        QTest::newRow("archived 1.0")
            << QByteArray(R"({"id":1,"name":"A1","teacher":"T","archived":1.0})") << "A1"
            << "GV: T · đã đóng";
        QTest::newRow("archived true")
            << QByteArray(R"({"id":1,"name":"A1","teacher":"T","archived":true})") << "A1"
            << "GV: T";
        QTest::newRow("archived text 1")
            << QByteArray(R"({"id":1,"name":"A1","teacher":"T","archived":"1"})") << "A1"
            << "GV: T";
        QTest::newRow("archived 0") << QByteArray(R"({"id":1,"name":"A1","teacher":"T","archived":0})")
                                    << "A1"
                                    << "GV: T";
        QTest::newRow("archived 2") << QByteArray(R"({"id":1,"name":"A1","teacher":"T","archived":2})")
                                    << "A1"
                                    << "GV: T";
        QTest::newRow("no name, no teacher") << QByteArray(R"({"id":1})") << "Lớp"
                                             << "GV: ";
        QTest::newRow("null name") << QByteArray(R"({"id":1,"name":null,"teacher":"T"})") << "Lớp"
                                   << "GV: T";
    }
    // A second record with a text id checks that rows keep the server's order and that the numeric
    // id 1 is turned into the text "1".
    void classCards() {
        QFETCH(QByteArray, record);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        Screen s;
        s.mine(Json::array({Json::parse(record.toStdString()), {{"id", "second"}, {"name", "B"}}}));
        s.make();
        QVERIFY(s.settled());
        QCOMPARE(s.state->error(), QString());
        QCOMPARE(s.state->classes().size(), 2); // in the server's order
        const QVariantMap row = rowOf(s.state->classes(), 0);
        QCOMPARE(row.value("id").toString(), QStringLiteral("1"));
        QCOMPARE(row.value("title").toString(), title);
        QCOMPARE(row.value("subtitle").toString(), subtitle);
        QCOMPARE(rowOf(s.state->classes(), 1).value("id").toString(), QStringLiteral("second"));
    }

    // A list already on screen survives a failed refresh: the error appears only once the 500
    // arrives, and the retry afterwards brings in the two-class list.
    void reloadKeepsTheListUntilItFails() {
        Screen s;
        s.mine(Json::array({{{"id", 1}, {"name", "A"}}}));
        s.make();
        QVERIFY(s.state->loading());
        QVERIFY(s.settled());
        QCOMPARE(s.state->classes().size(), 1);

        // A slow refresh: the old list stays and the loading flag is not set again.
        FakeServer::Reply slow;
        slow.status = 500;
        slow.body = R"({"error":"internal"})";
        slow.delayMs = 300;
        s.server.on("GET", "/v1/class/mine", slow);
        s.state->refresh();
        QVERIFY(s.state->refreshing());
        QVERIFY(!s.state->loading());
        QCOMPARE(s.state->classes().size(), 1);
        QCOMPARE(s.state->error(), QString());
        QVERIFY(QTest::qWaitFor([&] { return !s.state->refreshing(); }, 10000));
        QCOMPARE(s.state->error(), ClassScreenState::kLoadFailed);

        // The retry clears the error at once and shows the new list.
        s.mine(Json::array({{{"id", 1}}, {{"id", 2}}}));
        s.state->load();
        QCOMPARE(s.state->error(), QString());
        QVERIFY(QTest::qWaitFor([&] { return s.state->classes().size() == 2; }, 10000));
        QCOMPARE(s.state->error(), QString());
    }

    // A 500, a JSON array instead of an object and a dropped connection all end the first load
    // with kLoadFailed and no rows.
    void firstLoadFailureIsOneSentence_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"internal"})");
        QTest::newRow("not an object") << 200 << QByteArray(R"([1,2])");
        QTest::newRow("dropped") << 0 << QByteArray();
    }
    void firstLoadFailureIsOneSentence() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Screen s;
        FakeServer::Reply r;
        r.status = status;
        r.body = body;
        r.closeConnection = body.isEmpty();
        s.server.on("GET", "/v1/class/mine", r);
        s.make();
        QVERIFY(s.settled());
        QCOMPARE(s.state->error(), ClassScreenState::kLoadFailed);
        QVERIFY(s.state->classes().isEmpty());
    }

    // A retry after a failed first load, to a slow service: the loading state shows until the
    // answer, never "Bạn chưa vào lớp nào." for a learner whose classes are on their way.
    void aRetryBeforeAnyListShowsLoading() {
        Screen s;
        s.server.onJson("GET", "/v1/class/mine", 500, R"({"error":"internal"})");
        s.make();
        QVERIFY(s.settled());
        QCOMPARE(s.state->error(), ClassScreenState::kLoadFailed);
        s.mine(Json::array({{{"id", 1}, {"name", "A"}}}), 300);
        s.state->load();
        // No list has been shown yet, so the retry sets loading and clears the error before the
        // answer arrives 300 ms later.
        QVERIFY(s.state->loading());
        QCOMPARE(s.state->error(), QString());
        QVERIFY(s.settled());
        QCOMPARE(s.state->classes().size(), 1);
        // Once a list came, a reload keeps it and never shows the loading state again.
        s.server.onJson("GET", "/v1/class/mine", 500, R"({"error":"internal"})");
        s.state->load();
        // Checked right after load(): a list has been shown, so loading stays off even though this
        // load fails.
        QVERIFY(!s.state->loading());
    }

    // The class page behaves the same way: after a failed first load the retry sets loading, held
    // by a 300 ms delay on the class request, and success clears the error and sets the title.
    void aRetryOfTheClassPageShowsLoading() {
        Detail d;
        d.server.onJson("GET", "/v1/class/7", 500, R"({"error":"internal"})");
        d.make();
        QVERIFY(d.settled());
        QCOMPARE(d.state->error(), ClassDetailState::kLoadFailed);
        FakeServer::Reply slow;
        slow.body = R"({"class":{"name":"A"}})";
        slow.delayMs = 300;
        d.server.on("GET", "/v1/class/7", slow);
        d.server.onJson("GET", "/v1/class/7/materials", 200, R"({"materials":[]})");
        d.server.onJson("GET", "/v1/class/7/tests", 200, R"({"tests":[]})");
        d.state->load();
        QVERIFY(d.state->loading());
        QVERIFY(d.settled());
        QCOMPARE(d.state->error(), QString());
        QCOMPARE(d.state->title(), QStringLiteral("A"));
    }

    // An answer without a "learning" key is an empty list rather than an error, whatever else it
    // holds.
    void missingLearningIsAnEmptyList() {
        Screen s;
        s.server.onJson("GET", "/v1/class/mine", 200, R"({"teaching":[{"id":1}]})");
        s.make();
        QVERIFY(s.settled());
        QCOMPARE(s.state->error(), QString());
        QVERIFY(s.state->classes().isEmpty());
    }

    // openClass emits the class id, its title from the list and a PageReturn; finishing that
    // PageReturn reloads the list, whatever its result. After the Api reports an expired session,
    // finishing a page's PageReturn loads nothing.
    void closingTheClassPageReloads() {
        Screen s;
        s.mine(Json::array({{{"id", 1}, {"name", "A"}}}));
        s.make();
        QVERIFY(s.settled());
        s.state->openClass(QStringLiteral("1"));
        QCOMPARE(s.pages->count(), 1);
        QCOMPARE(s.pages->at(0).at(1).toString(), QStringLiteral("A"));
        // The third argument is the PageReturn through which the class page reports that it has
        // closed.
        auto *ret = s.pages->at(0).at(2).value<PageReturn *>();
        QVERIFY(ret);
        // Whatever the page returns.
        ret->finish();
        QVERIFY(QTest::qWaitFor([&] { return count(s.server, "GET", "/v1/class/mine") == 2; }, 10000));

        // Pages the shell drops after a 401 ask for nothing more.
        s.state->openClass(QStringLiteral("1"));
        ret = s.pages->at(1).at(2).value<PageReturn *>();
        QVERIFY(ret);
        emit s.api.sessionExpired();
        ret->setResult(true);
        ret->finish();
        QTest::qWait(200);
        QCOMPARE(count(s.server, "GET", "/v1/class/mine"), 2);
    }

    // The segment starts at 0; after setSegment(2) it still reads 1, and setSegment(0) brings it
    // back. Switching makes no request.
    void segmentIsZeroOrOne() {
        Screen s;
        s.mine(Json::array());
        s.make();
        QCOMPARE(s.state->segment(), 0);
        s.state->setSegment(1);
        QCOMPARE(s.state->segment(), 1);
        s.state->setSegment(2);
        QCOMPARE(s.state->segment(), 1);
        s.state->setSegment(0);
        QCOMPARE(s.state->segment(), 0);
        // Switching segments fetches nothing.
        QVERIFY(s.settled());
        QCOMPARE(count(s.server, "GET", "/v1/class/mine"), 1);
    }

    // The state is destroyed while its list request waits 300 ms; the test waits past the answer
    // and checks that only that one request was ever made.
    void answerAfterTheScreenWentIsDropped() {
        Screen s;
        s.mine(Json::array(), 300);
        s.make();
        s.state.reset(); // the tab goes while the list is on its way
        QTest::qWait(500);
        QCOMPARE(count(s.server, "GET", "/v1/class/mine"), 1);
    }

    // ----- a class's page -----

    void classPageLoadsThreeThingsInOrder() {
        // The page requests the class, its materials and its tests one after another. Before the
        // answers the title is "Lớp học". A material's link is "🔗 " plus its url, empty when the
        // url is empty or missing. A test's subtitle is its maxScore in points followed by "Chưa
        // làm", or by "✓ score/myMax điểm" once done, and its tag comes from its type.
        Detail d;
        d.serve(
            {{"class", {{"id", 7}, {"name", "Lớp TOEIC"}}},
             {"assignments", {{{"title", "Unit 1"}, {"termCount", 12}}, {{"title", "Unit 2"}}}}},
            {{"materials",
              {{{"title", "Bài 1"}, {"body", "<b>Đọc</b> trước"}, {"url", "https://e.test/a"}},
               {{"title", "Bài 2"}, {"url", ""}},
               {{"body", "Chỉ có nội dung"}}}}},
            {{"tests",
              {{{"id", 11}, {"title", "Đầu vào"}, {"type", "placement"}, {"maxScore", 10}},
               {{"id", 12},
                {"title", "Giữa kỳ"},
                {"type", "quiz"},
                {"maxScore", 20},
                {"done", true},
                {"score", 17.5},
                {"myMax", 20}},
               {{"id", 13}, {"type", "exit"}},
               {{"id", 14}, {"title", "Khác"}, {"type", "homework"}, {"maxScore", 5}, {"done", "true"}}}}});
        d.make();
        QCOMPARE(d.state->title(), QStringLiteral("Lớp học"));
        QVERIFY(d.settled());
        QCOMPARE(d.state->error(), QString());
        // Exactly three requests, in this order: nothing is fetched twice.
        QCOMPARE(targets(d.server),
                 QStringList({"GET /v1/class/7", "GET /v1/class/7/materials", "GET /v1/class/7/tests"}));
        QCOMPARE(d.state->title(), QStringLiteral("Lớp TOEIC"));

        const QVariantList m = d.state->materials();
        QCOMPARE(m.size(), 3);
        QCOMPARE(rowOf(m, 0).value("title").toString(), QStringLiteral("Bài 1"));
        QCOMPARE(rowOf(m, 0).value("body").toString(), QStringLiteral("<b>Đọc</b> trước"));
        QCOMPARE(rowOf(m, 0).value("link").toString(), QStringLiteral("🔗 https://e.test/a"));
        QCOMPARE(rowOf(m, 1).value("body").toString(), QString());
        QCOMPARE(rowOf(m, 1).value("link").toString(), QString());
        // A material with only a body has an empty title.
        QCOMPARE(rowOf(m, 2).value("title").toString(), QString());

        const QVariantList a = d.state->assignments();
        QCOMPARE(a.size(), 2);
        QCOMPARE(rowOf(a, 0).value("subtitle").toString(), QStringLiteral("12 từ · đã vào Ôn tập"));
        QCOMPARE(rowOf(a, 1).value("subtitle").toString(), QStringLiteral("null từ · đã vào Ôn tập"));

        const QVariantList t = d.state->tests();
        QCOMPARE(t.size(), 4);
        QCOMPARE(rowOf(t, 0).value("tag").toString(), QStringLiteral("Đầu vào"));
        QCOMPARE(rowOf(t, 0).value("subtitle").toString(), QStringLiteral("10 điểm · Chưa làm"));
        QCOMPARE(rowOf(t, 0).value("done").toBool(), false);
        QCOMPARE(rowOf(t, 1).value("tag").toString(), QStringLiteral("Bài KT"));
        QCOMPARE(rowOf(t, 1).value("subtitle").toString(), QStringLiteral("20 điểm · ✓ 17.5/20 điểm"));
        QCOMPARE(rowOf(t, 1).value("done").toBool(), true);
        QCOMPARE(rowOf(t, 2).value("tag").toString(), QStringLiteral("Đầu ra"));
        QCOMPARE(rowOf(t, 2).value("title").toString(), QString());
        QCOMPARE(rowOf(t, 2).value("subtitle").toString(), QStringLiteral("null điểm · Chưa làm"));
        QCOMPARE(rowOf(t, 3).value("tag").toString(), QStringLiteral("KT"));
        QCOMPARE(rowOf(t, 3).value("done").toBool(), false); // only the boolean true is done
    }

    // Only the exact lower-case types have their own tag; "Quiz", a missing type and a number get
    // the general "KT".
    void testTags_data() {
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<QString>("tag");
        QTest::newRow("quiz") << QByteArray(R"("quiz")") << "Bài KT";
        QTest::newRow("placement") << QByteArray(R"("placement")") << "Đầu vào";
        QTest::newRow("exit") << QByteArray(R"("exit")") << "Đầu ra";
        QTest::newRow("capitalised") << QByteArray(R"("Quiz")") << "KT";
        QTest::newRow("missing") << QByteArray("null") << "KT";
        QTest::newRow("a number") << QByteArray("3") << "KT";
    }
    void testTags() {
        QFETCH(QByteArray, type);
        QFETCH(QString, tag);
        // tagFor is static, so it is checked on bare JSON values without a page.
        QCOMPARE(ClassDetailState::tagFor(Json::parse(type.toStdString())), tag);
    }

    // The page fails when the class is missing or not an object, when materials is missing or not
    // a list, or when any of the three requests gets a 500. An object without tests or assignments
    // is not a failure: both lists are just empty.
    void classPageFailures_data() {
        QTest::addColumn<QByteArray>("detail");
        QTest::addColumn<QByteArray>("materials");
        QTest::addColumn<QByteArray>("tests");
        QTest::addColumn<bool>("fails");
        const QByteArray ok = R"({"class":{"name":"A"}})";
        const QByteArray mats = R"({"materials":[]})";
        const QByteArray tests = R"({"tests":[]})";
        QTest::newRow("all there") << ok << mats << tests << false;
        QTest::newRow("no class") << QByteArray(R"({"assignments":[]})") << mats << tests << true;
        QTest::newRow("class not an object") << QByteArray(R"({"class":"A"})") << mats << tests << true;
        QTest::newRow("no materials") << ok << QByteArray(R"({"items":[]})") << tests << true;
        QTest::newRow("materials not a list") << ok << QByteArray(R"({"materials":{}})") << tests << true;
        QTest::newRow("detail failed") << QByteArray("500") << mats << tests << true;
        QTest::newRow("tests failed") << ok << mats << QByteArray("500") << true;
        QTest::newRow("no tests, no assignments") << ok << mats << QByteArray("{}") << false;
    }
    void classPageFailures() {
        QFETCH(QByteArray, detail);
        QFETCH(QByteArray, materials);
        QFETCH(QByteArray, tests);
        QFETCH(bool, fails);
        Detail d;
        // The body "500" stands for a 500 answer with an error body; any other body is served with
        // status 200.
        const auto put = [&](const QByteArray &path, const QByteArray &body) {
            if (body == "500")
                d.server.onJson("GET", path, 500, R"({"error":"internal"})");
            else
                d.server.onJson("GET", path, 200, body);
        };
        put("/v1/class/7", detail);
        put("/v1/class/7/materials", materials);
        put("/v1/class/7/tests", tests);
        d.make();
        QVERIFY(d.settled());
        QCOMPARE(d.state->error(), fails ? ClassDetailState::kLoadFailed : QString());
        if (!fails) {
            QVERIFY(d.state->assignments().isEmpty());
            QVERIFY(d.state->tests().isEmpty());
        }
    }

    // A 404 for the class ends the load there: materials and tests are never requested, and the
    // title keeps its default.
    void aFailedStepAsksNoFurther() {
        Detail d;
        d.server.onJson("GET", "/v1/class/7", 404, R"({"error":"not_found"})");
        d.server.onJson("GET", "/v1/class/7/materials", 200, R"({"materials":[]})");
        d.server.onJson("GET", "/v1/class/7/tests", 200, R"({"tests":[]})");
        d.make();
        QVERIFY(d.settled());
        QCOMPARE(d.state->error(), ClassDetailState::kLoadFailed);
        QCOMPARE(targets(d.server), QStringList({"GET /v1/class/7"}));
        QCOMPARE(d.state->title(), QStringLiteral("Lớp học"));
    }

    // openTest ignores a test already done and an index past the end. For an open test it emits
    // the id as text, the title and a PageReturn. Leaving the test page with no result reloads
    // nothing; leaving it with result true reloads the class, materials and tests.
    void openingATest() {
        Detail d;
        d.serve({{"class", {{"name", "A"}}}}, {{"materials", Json::array()}},
                {{"tests",
                  {{{"id", 11}, {"title", "Giữa kỳ"}, {"done", true}},
                   {{"id", 12}, {"title", "Cuối kỳ"}, {"done", false}},
                   {{"id", "t13"}}}}});
        d.make();
        QVERIFY(d.settled());
        QSignalSpy opened(d.state.get(), &ClassDetailState::testPageRequested);
        d.state->openTest(0); // done: nothing
        // Past the three rows: ignored too.
        d.state->openTest(9);
        QCOMPARE(opened.count(), 0);

        d.state->openTest(1);
        QCOMPARE(opened.count(), 1);
        // The numeric id 12 arrives as the text "12".
        QCOMPARE(opened.at(0).at(0).toString(), QStringLiteral("12"));
        QCOMPARE(opened.at(0).at(1).toString(), QStringLiteral("Cuối kỳ"));
        // Left by back: no reload.
        opened.at(0).at(2).value<PageReturn *>()->finish();
        QTest::qWait(200);
        QCOMPARE(count(d.server, "GET", "/v1/class/7"), 1);

        d.state->openTest(2);
        QCOMPARE(opened.count(), 2);
        QCOMPARE(opened.at(1).at(0).toString(), QStringLiteral("t13"));
        // The third test has neither title nor type, so its title falls back to "Bài KT".
        QCOMPARE(opened.at(1).at(1).toString(), QStringLiteral("Bài KT"));
        // Left through "Xong": the class is loaded again, all three in order.
        auto *ret = opened.at(1).at(2).value<PageReturn *>();
        ret->setResult(true);
        ret->finish();
        // Waits for the last of the three requests, since they are made in order.
        QVERIFY(QTest::qWaitFor([&] { return count(d.server, "GET", "/v1/class/7/tests") == 2; }, 10000));
        QCOMPARE(count(d.server, "GET", "/v1/class/7"), 2);
    }

    // The PageReturn is parented to the api object so it outlives the state; destroying the page's
    // state emits closed once.
    void closingTheClassPageTellsTheList() {
        Detail d;
        d.serve({{"class", {{"name", "A"}}}}, {{"materials", Json::array()}}, {{"tests", Json::array()}});
        auto *ret = new PageReturn(&d.api);
        QSignalSpy closed(ret, &PageReturn::closed);
        d.make();
        d.state->setReturnTo(ret);
        QVERIFY(d.settled());
        d.state.reset();
        QCOMPARE(closed.count(), 1);
    }

    // ----- taking a test -----

    void questionsByKind_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QString>("hint");
        QTest::newRow("mcq") << QByteArray(R"({"id":1,"kind":"mcq","options":["go","went",3]})") << "choices"
                             << QStringList{"go", "went", "3"} << "";
        QTest::newRow("mcq without options")
            << QByteArray(R"({"id":1,"kind":"mcq"})") << "lines" << QStringList{} << "Câu trả lời của bạn…";
        QTest::newRow("mcq with no options") << QByteArray(R"({"id":1,"kind":"mcq","options":[]})") << "lines"
                                             << QStringList{} << "Câu trả lời của bạn…";
        QTest::newRow("truefalse") << QByteArray(R"({"id":1,"kind":"truefalse"})") << "choices"
                                   << QStringList{"Đúng", "Sai"} << "";
        QTest::newRow("fill") << QByteArray(R"({"id":1,"kind":"fill"})") << "line" << QStringList{}
                              << "Điền đáp án…";
        QTest::newRow("open") << QByteArray(R"({"id":1,"kind":"open"})") << "lines" << QStringList{}
                              << "Câu trả lời của bạn…";
        QTest::newRow("no kind") << QByteArray(R"({"id":1,"options":["a"]})") << "lines" << QStringList{}
                                 << "Câu trả lời của bạn…";
        QTest::newRow("unknown kind")
            << QByteArray(R"({"id":1,"kind":"essay"})") << "lines" << QStringList{} << "Câu trả lời của bạn…";
    }
    void questionsByKind() {
        QFETCH(QByteArray, record);
        QFETCH(QString, input);
        QFETCH(QStringList, choices);
        QFETCH(QString, hint);
        // The second argument is the question's index: 2 is labelled "Câu 3".
        const auto q = QuestionListModel::from(Json::parse(record.toStdString()), 2);
        QCOMPARE(q.input, input);
        QCOMPARE(q.choices, choices);
        QCOMPARE(q.hint, hint);
        QCOMPARE(q.label, QStringLiteral("Câu 3 · null điểm"));
    }

    // Choices and typed answers are kept per row and sent in one request, in question order. Each
    // answer is text: an mcq choice is its index, truefalse index 1 is "false", typed text goes
    // untrimmed, unanswered questions send "" and a numeric id is sent as text. Labels show the
    // points, so 1 and 2.5 give "1 điểm" and "2.5 điểm".
    void answersGoInQuestionOrder() {
        Taking t;
        // q4 is an mcq without options, so it takes typed text; the sixth question has a numeric
        // id.
        t.serveTest({question("q1", "mcq", {"am", "is", "are"}, 1), question("q2", "truefalse"),
                     question("q3", "fill", nullptr, 2.5), question("q4", "mcq"), question("q5", "open"),
                     Json{{"id", 6}, {"kind", "fill"}}});
        t.serveSubmit(200, {{"score", 3}, {"maxScore", 9}});
        t.make();
        QVERIFY(t.loaded());
        QCOMPARE(t.state->error(), QString());
        QuestionListModel *m = t.state->questions();
        QCOMPARE(m->rowCount(), 6);
        QCOMPARE(m->data(m->index(0), QuestionListModel::LabelRole).toString(),
                 QStringLiteral("Câu 1 · 1 điểm"));
        QCOMPARE(m->data(m->index(2), QuestionListModel::LabelRole).toString(),
                 QStringLiteral("Câu 3 · 2.5 điểm"));
        QCOMPARE(m->data(m->index(0), QuestionListModel::PromptRole).toString(), QStringLiteral("Prompt q1"));
        QVERIFY(!t.state->hasDeadline());

        // Counts row updates: each choose() is expected to emit one for its row.
        QSignalSpy rowsChanged(m, &QAbstractItemModel::dataChanged);
        t.state->choose(0, 1); // the second option
        t.state->choose(1, 1); // "Sai"
        QCOMPARE(rowsChanged.count(), 2);
        QCOMPARE(m->data(m->index(0), QuestionListModel::SelectedRole).toInt(), 1);
        QCOMPARE(m->data(m->index(1), QuestionListModel::SelectedRole).toInt(), 1);
        QCOMPARE(m->data(m->index(2), QuestionListModel::SelectedRole).toInt(), -1);
        t.state->setAnswer(2, QStringLiteral("  went \n"));
        t.state->setAnswer(3, QStringLiteral("Tôi chọn B"));
        QCOMPARE(rowsChanged.count(), 2); // typing leaves the rows alone
        // q5 and question 6 stay unanswered.

        t.state->submit();
        // Submitting starts before the call returns, and the label changes until the answer
        // arrives.
        QVERIFY(t.state->submitting());
        QCOMPARE(t.state->submitLabel(), QStringLiteral("Đang chấm…"));
        t.state->submit(); // a second press while one is on its way sends nothing
        QVERIFY(t.submitted());
        QCOMPARE(t.submissions(), 1);
        QCOMPARE(t.lastBody("/v1/class/test/t1/submit"),
                 dumped(Json({{"answers",
                               {{{"questionId", "q1"}, {"answer", "1"}},
                                {{"questionId", "q2"}, {"answer", "false"}},
                                {{"questionId", "q3"}, {"answer", "  went \n"}},
                                {{"questionId", "q4"}, {"answer", "Tôi chọn B"}},
                                {{"questionId", "q5"}, {"answer", ""}},
                                {{"questionId", "6"}, {"answer", ""}}}}})));
        QVERIFY(t.state->hasResult());
        // The score is shown as score/maxScore.
        QCOMPARE(t.state->scoreText(), QStringLiteral("3/9"));
        QVERIFY(t.state->resultLines().isEmpty()); // a result without answers: only the score
    }

    // The deadline is an offset from kNow in milliseconds, integer or real. Whole seconds left are
    // rounded up, so 60500 ms and 61000 ms both show "01:01" and 59001 ms shows "01:00"; a real
    // deadline first loses its fraction, so 59000.9 shows "00:59". The banner is urgent at 60
    // seconds or less, and minutes are not wrapped into hours: 36000 s shows "600:00".
    void countdownBanner_data() {
        QTest::addColumn<QByteArray>("deadline"); // relative to the clock's start, in ms
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("urgent");
        QTest::newRow("61 s") << QByteArray("61000") << "01:01" << false;
        QTest::newRow("60.5 s is 61") << QByteArray("60500") << "01:01" << false;
        QTest::newRow("60 s") << QByteArray("60000") << "01:00" << true;
        QTest::newRow("59.001 s is 60") << QByteArray("59001") << "01:00" << true;
        QTest::newRow("3725 s") << QByteArray("3725000") << "62:05" << false;
        QTest::newRow("fraction truncated") << QByteArray("59000.9") << "00:59" << true;
        QTest::newRow("ten hours") << QByteArray("36000000") << "600:00" << false;
    }
    void countdownBanner() {
        QFETCH(QByteArray, deadline);
        QFETCH(QString, text);
        QFETCH(bool, urgent);
        Taking t;
        const Json offset = Json::parse(deadline.toStdString());
        // A real offset is added as a double so the deadline stays a JSON real; an integer offset
        // stays a qint64.
        t.serveTest(Json::array({question("q1", "fill")}), offset.is_number_float()
                                                               ? Json(double(kNow) + offset.get<double>())
                                                               : Json(kNow + offset.get<qint64>()));
        t.make();
        QVERIFY(t.loaded());
        QVERIFY(t.state->hasDeadline());
        QCOMPARE(t.state->countdownText(), text);
        QCOMPARE(t.state->urgent(), urgent);
        // Urgent uses one colour for text and background; otherwise the two differ.
        QCOMPARE(t.state->countdownColor(), urgent ? QColor(0xFFEF4444) : QColor(0xFF0F766E));
        QColor back = t.state->countdownBackground();
        QCOMPARE(back.alpha(), 31); // 12 %
        back.setAlpha(255);
        QCOMPARE(back, urgent ? QColor(0xFFEF4444) : QColor(0xFF14B8A6));
        QVERIFY(t.state->countdownRunning());
        // A future deadline only starts the countdown; nothing is submitted on load.
        QCOMPARE(t.submissions(), 0);
    }

    // A deadline that is text, a boolean or null, a missing test object and a test that is not an
    // object all load without error and without a countdown.
    void deadlineThatIsNoDeadline_data() {
        QTest::addColumn<QByteArray>("test");
        QTest::newRow("text") << QByteArray(R"({"deadline":"1760000003000"})");
        QTest::newRow("boolean") << QByteArray(R"({"deadline":true})");
        QTest::newRow("null") << QByteArray(R"({"deadline":null})");
        QTest::newRow("no test") << QByteArray("null");
        QTest::newRow("test not an object") << QByteArray("[1]");
    }
    void deadlineThatIsNoDeadline() {
        QFETCH(QByteArray, test);
        Taking t;
        Json answer = {{"questions", Json::array({question("q1", "fill")})}};
        // The "null" row leaves the test key out entirely rather than sending null.
        if (test != "null") answer["test"] = Json::parse(test.toStdString());
        t.server.onJson("GET", "/v1/class/test/t1", 200, bytes(answer));
        t.make();
        QVERIFY(t.loaded());
        QCOMPARE(t.state->error(), QString());
        QVERIFY(!t.state->hasDeadline());
        // Not even a clock is made, and waiting a little submits nothing.
        QCOMPARE(t.clock(), nullptr); // no countdown was ever made
        QTest::qWait(100);
        QCOMPARE(t.submissions(), 0);
    }

    // The fake clock ticks once per advance(1000). With 3 s left the banner reads 00:03, 00:02
    // and, at the third tick, 00:00, when the state submits on its own and stops the clock.
    // truefalse choice 0 is sent as "true" and the unanswered fill as "". Result lines read "Câu
    // N: points/maxPoints" with the feedback text, empty when there is none.
    void submitsByItselfAtZero() {
        Taking t;
        t.serveTest({question("q1", "truefalse"), question("q2", "fill")}, kNow + 3000);
        t.serveSubmit(200, {{"score", 1},
                            {"maxScore", 4},
                            {"answers",
                             {{{"points", 1}, {"maxPoints", 2}, {"feedback", "<i>Đúng</i>"}},
                              {{"points", 0}, {"maxPoints", 2}}}}});
        t.make();
        QVERIFY(t.loaded());
        QCOMPARE(t.state->countdownText(), QStringLiteral("00:03"));
        t.state->choose(0, 0);
        t.clock()->advance(1000);
        QCOMPARE(t.state->countdownText(), QStringLiteral("00:02"));
        t.clock()->advance(1000);
        QCOMPARE(t.state->secondsLeft(), 1);
        QCOMPARE(t.submissions(), 0);
        QVERIFY(!t.state->submitting());
        t.clock()->advance(1000);
        QCOMPARE(t.state->countdownText(), QStringLiteral("00:00"));
        QVERIFY(t.state->submitting());
        QVERIFY(!t.clock()->running());
        QVERIFY(t.submitted());
        QCOMPARE(t.lastBody("/v1/class/test/t1/submit"),
                 dumped(Json({{"answers",
                               {{{"questionId", "q1"}, {"answer", "true"}},
                                {{"questionId", "q2"}, {"answer", ""}}}}})));
        QCOMPARE(t.state->scoreText(), QStringLiteral("1/4"));
        const QVariantList lines = t.state->resultLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(rowOf(lines, 0).value("title").toString(), QStringLiteral("Câu 1: 1/2"));
        QCOMPARE(rowOf(lines, 0).value("feedback").toString(), QStringLiteral("<i>Đúng</i>"));
        QCOMPARE(rowOf(lines, 1).value("title").toString(), QStringLiteral("Câu 2: 0/2"));
        QCOMPARE(rowOf(lines, 1).value("feedback").toString(), QString());
        // Time passing after the result sends nothing more.
        t.clock()->advance(5000);
        QCOMPARE(t.submissions(), 1);
    }

    // A deadline 90 s in the past submits as soon as the test loads, with every answer empty and
    // the banner at 00:00.
    void aPassedDeadlineSubmitsAtOnce() {
        Taking t;
        t.serveTest({question("q1", "mcq", {"a", "b"}), question("q2", "open")}, kNow - 90'000);
        t.serveSubmit(200, {{"score", 0}, {"maxScore", 2}});
        t.make();
        QVERIFY(t.loaded());
        QVERIFY(t.submitted());
        QCOMPARE(t.state->countdownText(), QStringLiteral("00:00"));
        QCOMPARE(t.clock()->starts(), 0); // the first tick ended it
        QCOMPARE(t.lastBody("/v1/class/test/t1/submit"),
                 dumped(Json(
                     {{"answers",
                       {{{"questionId", "q1"}, {"answer", ""}}, {{"questionId", "q2"}, {"answer", ""}}}}})));
    }

    // A hand-in the service refuses for good ends there; one that failed on the way (the network,
    // a time-out, the service down) is sent again every few seconds until the service answers.
    void failedSubmissions_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body"); // empty: the connection drops
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("retried");
        // 409s with known codes have their own messages; every other failure shows "Không nộp
        // được.". A 404 is refused for good, while 5xx, 429, a 200 that is not an object and a
        // dropped connection count as failures on the way.
        QTest::newRow("already_submitted")
            << 409 << QByteArray(R"({"error":"already_submitted"})") << "Bạn đã nộp bài này rồi." << false;
        QTest::newRow("time_up") << 409 << QByteArray(R"({"error":"time_up"})") << "Đã hết giờ làm bài."
                                 << false;
        QTest::newRow("another code")
            << 404 << QByteArray(R"({"error":"not_found"})") << "Không nộp được." << false;
        QTest::newRow("server error")
            << 500 << QByteArray(R"({"error":"internal"})") << "Không nộp được." << true;
        QTest::newRow("unavailable") << 503 << QByteArray(R"({"error":"unavailable"})") << "Không nộp được."
                                     << true;
        QTest::newRow("too many") << 429 << QByteArray(R"({"error":"rate_limited"})") << "Không nộp được."
                                  << true;
        QTest::newRow("not an object") << 200 << QByteArray(R"([])") << "Không nộp được." << true;
        QTest::newRow("network failure") << 0 << QByteArray() << "Không nộp được." << true;
    }
    // The automatic submission at the deadline fails. Whatever the failure, one notice shows,
    // there is no result, the questions and the typed answer are kept, and the banner stays at
    // 00:00. After a refusal the button says "Nộp bài" and the problem text repeats the reason;
    // after a failure on the way it says "Nộp lại" and counts down to the retry five seconds
    // later, driven by the countdown clock's ticks.
    void failedSubmissions() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, retried);
        Taking t;
        t.serveTest({question("q1", "fill"), question("q2", "mcq", {"x", "y"})}, kNow + 2000);
        FakeServer::Reply r;
        r.status = status;
        r.body = body;
        r.closeConnection = body.isEmpty();
        t.server.on("POST", "/v1/class/test/t1/submit", r);
        t.make();
        QVERIFY(t.loaded());
        t.state->setAnswer(0, QStringLiteral("kept"));
        // The automatic submission at zero fails.
        t.clock()->advance(2000);
        QVERIFY(t.submitted());
        QCOMPARE(t.notices->count(), 1);
        QCOMPARE(t.notices->at(0).at(0).toString(), message);
        QVERIFY(!t.state->hasResult());
        QCOMPARE(t.state->questions()->rowCount(), 2);
        QCOMPARE(t.state->questions()->answerAt(0), QStringLiteral("kept"));
        QCOMPARE(t.state->countdownText(), QStringLiteral("00:00"));
        QCOMPARE(t.state->retrying(), retried);
        // (Qt itself sends a request again once when a kept-alive connection drops unanswered.)
        const int sent = t.submissions();
        if (!retried) {
            // Refused for good: the reason stays in view, nothing more goes by itself, but the
            // learner may press again.
            QCOMPARE(t.state->submitLabel(), QStringLiteral("Nộp bài"));
            QCOMPARE(t.state->submitProblem(), message);
            t.clock()->advance(10'000);
            QTest::qWait(100);
            QCOMPARE(t.submissions(), sent);
            t.state->submit();
            QVERIFY(QTest::qWaitFor([&] { return t.submissions() > sent && !t.state->submitting(); }, 10000));
            return;
        }
        QCOMPARE(t.state->submitLabel(), QStringLiteral("Nộp lại"));
        QCOMPARE(t.state->submitProblem(), QStringLiteral("Không nộp được. Tự thử lại sau 5 giây."));
        // Four ticks in: one second to the retry, and nothing sent yet.
        t.clock()->advance(4000);
        QCOMPARE(t.state->submitProblem(), QStringLiteral("Không nộp được. Tự thử lại sau 1 giây."));
        QCOMPARE(t.submissions(), sent);
        // Still failing: tried again, and again five seconds later, with one notice in all.
        t.clock()->advance(1000);
        QVERIFY(QTest::qWaitFor([&] { return t.submissions() > sent && !t.state->submitting(); }, 10000));
        QVERIFY(t.state->retrying());
        QCOMPARE(t.notices->count(), 1);
        // The service is back: the next try hands in what the learner has now.
        t.state->setAnswer(0, QStringLiteral("kept, then edited"));
        t.serveSubmit(200, {{"score", 1}, {"maxScore", 2}});
        const int before = t.submissions();
        // The route now answers 200, so this retry gives a result, and it sends the answer as
        // edited after the failure.
        t.clock()->advance(5000);
        QVERIFY(QTest::qWaitFor([&] { return t.state->hasResult(); }, 10000));
        QCOMPARE(t.submissions(), before + 1);
        QCOMPARE(t.lastBody("/v1/class/test/t1/submit"),
                 dumped(Json({{"answers",
                               {{{"questionId", "q1"}, {"answer", "kept, then edited"}},
                                {{"questionId", "q2"}, {"answer", ""}}}}})));
        QVERIFY(!t.state->retrying());
        QCOMPARE(t.state->submitProblem(), QString());
        // Once a result is in, retrying stops and no more submissions go out.
        t.clock()->advance(10'000);
        QCOMPARE(t.submissions(), before + 1);
    }

    // "Nộp lại" sends at once; a time-out on the way counts as a failure on the way.
    void nopLaiSendsAtOnce() {
        // The 200 ms client timeout ends the never-answered submission, which then counts as a
        // failure on the way. submit() during the five-second wait sends at once, and the label
        // shows "Đang chấm…" while it is pending.
        Taking t;
        t.api.setRequestTimeout(200ms);
        t.serveTest(Json::array({question("q1", "fill")}), kNow + 1000);
        FakeServer::Reply hang;
        hang.neverAnswer = true;
        t.server.on("POST", "/v1/class/test/t1/submit", hang);
        t.make();
        QVERIFY(t.loaded());
        t.clock()->advance(1000);
        // Waits until the time-out has turned into the retry state.
        QVERIFY(QTest::qWaitFor([&] { return t.state->retrying() && !t.state->submitting(); }, 10000));
        t.serveSubmit(200, {{"score", 1}, {"maxScore", 1}});
        t.state->submit();
        QVERIFY(t.state->submitting());
        QCOMPARE(t.state->submitLabel(), QStringLiteral("Đang chấm…"));
        QVERIFY(QTest::qWaitFor([&] { return t.state->hasResult(); }, 10000));
    }

    // Submitting by hand stops the countdown even when the submission is refused: the banner keeps
    // "00:04" and no automatic submission follows ten seconds later.
    void aManualSubmissionStopsTheCountdown() {
        Taking t;
        t.serveTest(Json::array({question("q1", "fill")}), kNow + 5000);
        t.serveSubmit(404, {{"error", "not_found"}});
        t.make();
        QVERIFY(t.loaded());
        t.clock()->advance(1000);
        QCOMPARE(t.state->countdownText(), QStringLiteral("00:04"));
        t.state->submit();
        QVERIFY(t.submitted());
        QVERIFY(!t.clock()->running());
        t.clock()->advance(10'000);
        QCOMPARE(t.state->countdownText(), QStringLiteral("00:04")); // its last value
        QCOMPARE(t.submissions(), 1);
    }

    // The seconds left come from the service's time (the Date of its answer) and a monotonic
    // clock: a device clock that is a day fast or an hour slow, or that jumps during the test,
    // changes nothing.
    void theServiceTimeDecides_data() {
        QTest::addColumn<qint64>("wallOffset"); // the device clock against the service's, ms
        QTest::addColumn<bool>("dated");        // the answer carries a Date
        QTest::addColumn<QString>("shown");
        QTest::newRow("a day fast") << qint64(86'400'000) << true << "15:00";
        QTest::newRow("an hour slow") << qint64(-3'600'000) << true << "15:00";
        QTest::newRow("seven hours off") << qint64(7 * 3'600'000) << true << "15:00";
        QTest::newRow("right") << qint64(0) << true << "15:00";
        // Without a date, the device clock is the starting point; its jumps still do nothing.
        QTest::newRow("undated, right") << qint64(0) << false << "15:00";
    }
    // The deadline is 15 minutes after kNow on the service's clock. The device's wall clock starts
    // wallOffset away from it, and the Date header, when sent, gives kNow as an HTTP date in UTC.
    // Every row shows 15:00, and the count then follows only advance(): jumpWall moves the wall
    // clock a day forward and back without changing it. After 3 + 896 seconds one second is left,
    // and the next tick submits.
    void theServiceTimeDecides() {
        QFETCH(qint64, wallOffset);
        QFETCH(bool, dated);
        QFETCH(QString, shown);
        // Installed before the client and the state, so the state's countdown uses this fake.
        FakeCountdownClock::Installed clocks(kNow + wallOffset);
        Client c;
        const qint64 deadline = kNow + 15 * 60'000;
        FakeServer::Reply r;
        r.body = bytes({{"test", {{"id", "t1"}, {"deadline", deadline}}},
                        {"questions", Json::array({question("q1", "fill")})}});
        if (dated)
            r.headers.append(
                qMakePair(QByteArray("Date"), QDateTime::fromMSecsSinceEpoch(kNow, QTimeZone::utc())
                                                  .toString(QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
                                                  .toLatin1()));
        c.server.on("GET", "/v1/class/test/t1", r);
        // A submit route for the automatic submission at the end.
        c.serveSubmitPlaceholder();
        // Declared after the client, so it is destroyed first, while Api still points at the
        // client.
        TestTakeState state;
        state.setTestId(QStringLiteral("t1"));
        state.load();
        QVERIFY(QTest::qWaitFor([&] { return !state.loading(); }, 10000));
        QCOMPARE(state.countdownText(), shown);
        FakeCountdownClock *clock = clocks.clock();
        clock->advance(1000);
        // One second of monotonic time: 14:59.
        QCOMPARE(state.countdownText(), QStringLiteral("14:59"));
        clock->jumpWall(86'400'000); // a day forward
        clock->advance(1000);
        QCOMPARE(state.countdownText(), QStringLiteral("14:58"));
        clock->jumpWall(-86'400'000 - 3'600'000); // back, and an hour more
        clock->advance(1000);
        QCOMPARE(state.countdownText(), QStringLiteral("14:57"));
        QVERIFY(!state.submitting());
        QCOMPARE(count(c.server, "POST", "/v1/class/test/t1/submit"), 0);
        // The time runs out on the service's clock, not on the device's.
        clock->advance(14 * 60'000 + 56'000);
        QCOMPARE(state.countdownText(), QStringLiteral("00:01"));
        QCOMPARE(count(c.server, "POST", "/v1/class/test/t1/submit"), 0);
        clock->advance(1000);
        QVERIFY(
            QTest::qWaitFor([&] { return count(c.server, "POST", "/v1/class/test/t1/submit") == 1; }, 10000));
    }

    // closed carries true only when "Xong" is pressed after a result; leaving by back, or pressing
    // "Xong" with no result, reports false.
    void whatThePageReturns_data() {
        QTest::addColumn<bool>("submitted");
        QTest::addColumn<bool>("pressedDone");
        QTest::addColumn<bool>("result");
        QTest::newRow("Xong after the result") << true << true << true;
        QTest::newRow("back after the result") << true << false << false;
        QTest::newRow("back while answering") << false << false << false;
        QTest::newRow("Xong before any result") << false << true << false;
    }
    // finish() asks for the page to close only when there is a result. In every row, destroying
    // the state emits closed once, and only the explicit submit() sends anything.
    void whatThePageReturns() {
        QFETCH(bool, submitted);
        QFETCH(bool, pressedDone);
        QFETCH(bool, result);
        Taking t;
        t.serveTest(Json::array({question("q1", "fill")}), kNow + 60'000);
        t.serveSubmit(200, {{"score", 1}, {"maxScore", 1}, {"answers", Json::array()}});
        // Parented to the api object so it outlives the state whose destruction it reports.
        auto *ret = new PageReturn(&t.api);
        QSignalSpy closed(ret, &PageReturn::closed);
        t.make();
        t.state->setReturnTo(ret);
        QVERIFY(t.loaded());
        if (submitted) {
            t.state->submit();
            QVERIFY(t.submitted());
            QVERIFY(t.state->hasResult());
        }
        QSignalSpy closeAsked(t.state.get(), &TestTakeState::closeRequested);
        if (pressedDone) t.state->finish();
        QCOMPARE(closeAsked.count(), pressedDone && submitted ? 1 : 0);
        t.state.reset(); // the page goes
        QCOMPARE(closed.count(), 1);
        QCOMPARE(closed.at(0).at(0).toBool(), result);
        // Leaving by back never submits.
        QCOMPARE(t.submissions(), submitted ? 1 : 0);
    }

    // The state is destroyed while its automatic submission is held 300 ms; after the late answer
    // the count is still one, so nothing was sent again.
    void aClosedPageDropsItsAnswers() {
        Taking t;
        t.serveTest(Json::array({question("q1", "fill")}), kNow + 1000);
        t.serveSubmit(200, {{"score", 1}, {"maxScore", 1}}, 300);
        t.make();
        QVERIFY(t.loaded());
        t.clock()->advance(1000);
        QVERIFY(t.state->submitting());
        t.state.reset(); // closed while the submission is on its way: the answer is dropped
        QTest::qWait(500);
        QCOMPARE(t.submissions(), 1);
    }

    // A 404 gives kLoadFailed and no deadline; load() clears the error at once, and the second
    // answer fills the questions.
    void failedTestLoad() {
        Taking t;
        t.server.onJson("GET", "/v1/class/test/t1", 404, R"({"error":"not_found"})");
        t.make();
        QVERIFY(t.loaded());
        QCOMPARE(t.state->error(), TestTakeState::kLoadFailed);
        QVERIFY(!t.state->hasDeadline());
        // The retry clears the error at once.
        t.serveTest(Json::array({question("q1", "fill")}));
        t.state->load();
        QCOMPARE(t.state->error(), QString());
        QVERIFY(QTest::qWaitFor([&] { return t.state->questions()->rowCount() == 1; }, 10000));
        QCOMPARE(t.state->error(), QString());
    }

    // Negative seconds show "00:00", and minutes keep counting past 59.
    void countdownText_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "00:00";
        QTest::newRow("9") << 9 << "00:09";
        QTest::newRow("60") << 60 << "01:00";
        QTest::newRow("3725") << 3725 << "62:05";
        QTest::newRow("negative") << -5 << "00:00";
    }
    void countdownText() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(TestTakeState::formatCountdown(seconds), text);
    }

    // The real clock ticks every 1000 ms, reads the system's wall time to within a second, is
    // stopped until start() and emits a tick within 3 s of starting.
    void theRealClockTicksEverySecond() {
        SystemCountdownClock clock;
        QCOMPARE(clock.intervalMs(), 1000);
        QVERIFY(qAbs(clock.nowMs() - QDateTime::currentMSecsSinceEpoch()) < 1000);
        QVERIFY(!clock.running());
        QSignalSpy ticks(&clock, &CountdownClock::tick);
        clock.start();
        QVERIFY(ticks.wait(3000));
        clock.stop();
        QVERIFY(!clock.running());
        // Without a test's own clock installed, pages count down on the real one.
        QVERIFY(dynamic_cast<SystemCountdownClock *>(CountdownClock::make().get()));
    }
};

// Runs without a GUI; the states work on network replies and the clock's timers.
QTEST_GUILESS_MAIN(TestClassStates)
#include "tst_class_states.moc"
