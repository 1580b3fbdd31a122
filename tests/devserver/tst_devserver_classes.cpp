// Classes in the development service: marking answers on its own, and joining, seeing, taking
// and handing in tests through the real service process, set up by the teacher's sub-commands.
#include "classes.h"
#include "devserver_process.h"

#include <QTemporaryDir>
#include <QtTest>

#include <set>

using namespace orvi::devserver;

namespace {

// 09:00 on 12 March 2024 in the service's zone (UTC+7).
const QString kNow = "2024-03-12T09:00:00+07:00";
// The same instant as kNow, counted in seconds since the Unix epoch; deadlines in replies are in
// milliseconds, so expectations multiply it plus an offset by 1000, as in (kNowEpoch + 900) * 1000
// for a 15-minute test opened at start.
constexpr std::int64_t kNowEpoch = 1710208800;

QString at(std::int64_t offsetSeconds) {
    return QString::number(kNowEpoch + offsetSeconds);
}

// Parses and checks a question as a teacher would supply it; questionFromTeacher throws
// std::invalid_argument for a question it refuses, which answersAreMarked lets fail the test and
// teachersQuestionsAreChecked expects.
ClassQuestion question(const char *json) {
    return questionFromTeacher(Json::parse(json));
}

// Collects the terms of the learner's due cards, asking for up to 500 so a deck of this size is
// read whole; a reply without "cards" yields an empty set, and a card without a term adds an empty
// string.
std::set<std::string> dueTerms(DevServerProcess &s, const std::string &token) {
    std::set<std::string> terms;
    const Reply r = s.call("GET", "/srs/due?limit=500", std::nullopt, token);
    for (const Json &card : r.json.value("cards", Json::array()))
        terms.insert(card["vocab"].value("term", ""));
    return terms;
}

} // namespace

// One service process is shared by most tests, so classes, accounts and codes made by one test
// stay visible to the next; each test therefore uses its own class names and learner emails. Qt
// runs the slots in declaration order, and deadlineWithGrace moves the clock and then puts it
// back.
class TestDevserverClasses : public QObject {
    Q_OBJECT

    std::string signUp(const std::string &email) {
        // Registration answers 201 with an access token; any other status gives an empty token,
        // and a call made later with it is left to fail that test's status checks.
        const Reply r =
            m_server->call("POST", "/auth/register", Json{{"email", email}, {"password", "secret-pass"}});
        return r.status == 201 ? r.json.value("accessToken", "") : std::string();
    }
    // A sub-command's output, failing the test when it does not succeed.
    QString teacher(const QStringList &args) {
        // Starts at -1 so that, if runCommand leaves it untouched, the run is treated as failed.
        int code = -1;
        // Every sub-command gets m_now as --now, so it works on the same clock the service was
        // last started with.
        const QString out =
            m_server->runCommand(QStringList{"class"} + args + QStringList{"--now", m_now}, &code);
        if (code != 0) qWarning() << "class" << args << "exited with" << code;
        // An empty string doubles as the failure signal, so callers check isEmpty(); a command
        // that succeeds but prints nothing looks the same, which is why the archive step in
        // joinRefusals can only check for empty output.
        return code == 0 ? out : QString();
    }
    // "ID CODE" of a new class.
    std::pair<std::string, std::string> newClass(const QString &name, const QStringList &extra = {}) {
        // The output is split on single spaces; every class here is made for the same teacher
        // email with the same password, which joinRefusals later uses to log in as that teacher.
        const QStringList parts =
            teacher(QStringList{"create", name, "--teacher", "t@orvi.test", "--teacher-name", "Thầy Minh",
                                "--password", "teacher-pass"} +
                    extra)
                .split(' ');
        // Output that is not exactly two parts, including the empty failure output, gives an empty
        // pair, which callers catch with QVERIFY(!id.empty()).
        if (parts.size() != 2) return {};
        return {parts[0].toStdString(), parts[1].toStdString()};
    }
    QString writeQuestions(const char *json) {
        // Numbering from the counter gives each question set its own name, q1.json, q2.json and so
        // on, so a later write never overwrites a file an earlier command was given.
        const QString path = m_dir.path() + QStringLiteral("/q%1.json").arg(++m_files);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(json);
        // The QFile closes when it leaves scope right after this, so the bytes are on disk before
        // any command reads the path.
        return path;
    }
    // The clock is handed to the service at start, so moving time takes a stop and a fresh start;
    // m_now is updated as well so sub-commands follow the same clock.
    bool restartAt(const QString &now) {
        m_server->stop();
        m_now = now;
        // Returns whether the restarted service came up; callers wrap it in QVERIFY.
        return m_server->start(now);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // The service keeps its data under the temporary directory, which goes away with the test
        // object.
        m_server = std::make_unique<DevServerProcess>(m_dir.path() + "/data");
        // On failure the process's error output becomes the failure message.
        QVERIFY2(m_server->start(kNow), qPrintable(m_server->stderrText()));
    }

    // Each row is a question, a raw answer, the points expected and the exact feedback text.
    void answersAreMarked_data() {
        QTest::addColumn<QByteArray>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<double>("points");
        QTest::addColumn<QString>("feedback");
        // The answer is an index into options; the rows show the index is what counts, since the
        // option's own text "went" scores 0, and a blank answer gets its own feedback rather than
        // the wrong-answer text.
        const QByteArray mcq = R"({"kind":"mcq","prompt":"p","points":2,"options":["go","went"],"answer":1})";
        QTest::newRow("mcq right") << mcq << "1" << 2.0 << "Đúng.";
        QTest::newRow("mcq wrong") << mcq << "0" << 0.0 << "Chưa đúng. Đáp án: went.";
        QTest::newRow("mcq the option's text") << mcq << "went" << 0.0 << "Chưa đúng. Đáp án: went.";
        QTest::newRow("mcq blank") << mcq << "  " << 0.0 << "Chưa trả lời.";
        // The words "true" and "false" are what is compared; the word shown in the feedback for
        // the right answer is not itself accepted as an answer.
        const QByteArray tf = R"({"kind":"truefalse","prompt":"p","points":1,"answer":false})";
        QTest::newRow("truefalse right") << tf << "false" << 1.0 << "Đúng.";
        QTest::newRow("truefalse wrong") << tf << "true" << 0.0 << "Chưa đúng. Đáp án: Sai.";
        QTest::newRow("truefalse in Vietnamese") << tf << "Sai" << 0.0 << "Chưa đúng. Đáp án: Sai.";
        // Any entry of accept scores full points, compared after trimming blanks and ignoring
        // case, as the "  DEPART " row shows; a wrong answer's feedback names only the first
        // entry.
        const QByteArray fill = R"({"kind":"fill","prompt":"p","points":2,"accept":["leave","depart"]})";
        QTest::newRow("fill first") << fill << "leave" << 2.0 << "Đúng.";
        QTest::newRow("fill other, case and blanks") << fill << "  DEPART " << 2.0 << "Đúng.";
        QTest::newRow("fill wrong") << fill << "go" << 0.0 << "Chưa đúng. Đáp án: leave.";
        // Open answers are scored on length and on keywords: with 4 points, two keywords and 10
        // words needed, 13 words with both earn 4, 12 words with one earn 3, two words with both
        // earn 2.5 and two words with neither earn 0.5.
        const QByteArray open =
            R"({"kind":"open","prompt":"p","points":4,"keywords":["river","Market"],"minWords":10})";
        QTest::newRow("open full") << open << "My town has a long river and a busy market where people meet."
                                   << 4.0 << "Đủ độ dài (13 từ). Có ý: river, Market.";
        QTest::newRow("open long, one idea")
            << open << "My town is quiet and green, with a river near the school." << 3.0
            << "Đủ độ dài (12 từ). Có ý: river. Thiếu ý: Market.";
        QTest::newRow("open short, both ideas")
            << open << "River, market." << 2.5 << "Cần ít nhất 10 từ, bài có 2 từ. Có ý: river, Market.";
        // Keywords match whole words only, without regard to case: "Riverside" and "supermarkets"
        // contain the keywords but match neither, while "River," in the row above counts.
        QTest::newRow("open word inside a word") << open << "Riverside supermarkets" << 0.5
                                                 << "Cần ít nhất 10 từ, bài có 2 từ. Thiếu ý: river, Market.";
        QTest::newRow("open blank") << open << "" << 0.0 << "Chưa trả lời.";
        // With no keywords, length alone decides: 2 of the 4 required words earn half of 3 points,
        // 1.5, and 5 words earn all 3; the feedback then has no keyword part.
        const QByteArray lengthOnly = R"({"kind":"open","prompt":"p","points":3,"minWords":4})";
        QTest::newRow("length only, half")
            << lengthOnly << "one two" << 1.5 << "Cần ít nhất 4 từ, bài có 2 từ.";
        QTest::newRow("length only, full")
            << lengthOnly << "one two three four five" << 3.0 << "Đủ độ dài (5 từ).";
    }
    void answersAreMarked() {
        QFETCH(QByteArray, question);
        QFETCH(QString, answer);
        QFETCH(double, points);
        QFETCH(QString, feedback);
        // The QFETCH variable named question hides the helper, so the global scope qualifier is
        // needed to reach it.
        const GradedAnswer g = gradeAnswer(::question(question.constData()), answer.toStdString());
        QCOMPARE(g.points, points);
        QCOMPARE(QString::fromStdString(g.feedback), feedback);
    }

    // Each row is a question that questionFromTeacher must refuse with std::invalid_argument.
    void teachersQuestionsAreChecked_data() {
        QTest::addColumn<QByteArray>("question");
        QTest::newRow("one option") << QByteArray(
            R"({"kind":"mcq","prompt":"p","options":["a"],"answer":0})");
        QTest::newRow("answer past the options")
            << QByteArray(R"({"kind":"mcq","prompt":"p","options":["a","b"],"answer":2})");
        QTest::newRow("truefalse as text")
            << QByteArray(R"({"kind":"truefalse","prompt":"p","answer":"true"})");
        QTest::newRow("fill without answers") << QByteArray(R"({"kind":"fill","prompt":"p"})");
        QTest::newRow("no prompt") << QByteArray(R"({"kind":"open"})");
        // Points of 0 are refused, while a question with no points at all is accepted, as the
        // truefalse question in testsAreMarkedOnce shows.
        QTest::newRow("no points") << QByteArray(R"({"kind":"open","prompt":"p","points":0})");
        QTest::newRow("unknown kind") << QByteArray(R"({"kind":"essay","prompt":"p"})");
    }
    void teachersQuestionsAreChecked() {
        QFETCH(QByteArray, question);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 questionFromTeacher(Json::parse(question.constData())));
    }

    // A class's detail, materials, tests and its tests' own pages are open to members and refused
    // to everyone else.
    void onlyMembersSeeAClass() {
        const auto [id, code] = newClass("Lớp A");
        QVERIFY(!id.empty());
        // Join codes are six characters long.
        QCOMPARE(code.size(), size_t(6));
        QVERIFY(!teacher({"add-material", QString::fromStdString(id), "--title", "Bài 1", "--body",
                          "Đọc trước", "--url", "https://e.test/a"})
                     .isEmpty());
        // A material with only a title is accepted; its entry later has no body.
        QVERIFY(!teacher({"add-material", QString::fromStdString(id), "--title", "Chỉ tiêu đề"}).isEmpty());
        // add-test prints the new test's id, used below to build the test's path.
        const QString testId =
            teacher({"add-test", QString::fromStdString(id), "--title", "Giữa kỳ", "--questions",
                     writeQuestions(R"([{"kind":"fill","prompt":"2+2","accept":["4"]}])")});
        QVERIFY(!testId.isEmpty());
        const std::string member = signUp("member@orvi.test");
        const std::string stranger = signUp("stranger@orvi.test");

        // Lower case with blanks around it finds the class.
        Reply r = m_server->call(
            "POST", "/class/join",
            Json{{"code", "  " + QString::fromStdString(code).toLower().toStdString() + " "}}, member);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("classId", ""), id);
        QCOMPARE(r.json["class"].value("name", ""), std::string("Lớp A"));

        const std::string base = "/class/" + id;
        const std::string test = "/class/test/" + testId.toStdString();
        // A non-member gets 404 with not_found on every path, the same status as a class id that
        // does not exist, checked with 999999 below.
        for (const std::string &path : {base, base + "/materials", base + "/tests", test}) {
            QCOMPARE(m_server->call("GET", path, std::nullopt, member).status, 200);
            const Reply refused = m_server->call("GET", path, std::nullopt, stranger);
            QCOMPARE(refused.status, 404);
            QCOMPARE(refused.error(), std::string("not_found"));
        }
        // A non-member cannot hand in either, and after all the refusals the stranger's learning
        // list stays empty.
        r = m_server->call("POST", test + "/submit", Json{{"answers", Json::array()}}, stranger);
        QCOMPARE(r.status, 404);
        QCOMPARE(m_server->call("GET", "/class/mine", std::nullopt, stranger).json["learning"],
                 Json::array());
        QCOMPARE(m_server->call("GET", "/class/999999", std::nullopt, member).status, 404);

        r = m_server->call("GET", "/class/mine", std::nullopt, member);
        // archived is a number, 0 for an open class and 1 once archived, as joinRefusals checks.
        QCOMPARE(r.json["learning"],
                 Json::array({{{"id", id}, {"name", "Lớp A"}, {"teacher", "Thầy Minh"}, {"archived", 0}}}));
        r = m_server->call("GET", base + "/materials", std::nullopt, member);
        // Materials come back in the order they were added, so index 0 is the one with a url and
        // index 1 the title-only one.
        QCOMPARE(r.json["materials"].size(), size_t(2));
        QCOMPARE(r.json["materials"][0].value("url", ""), std::string("https://e.test/a"));
        QVERIFY(!r.json["materials"][1].contains("body"));

        // Joining twice is fine and changes nothing.
        r = m_server->call("POST", "/class/join", Json{{"code", code}}, member);
        QCOMPARE(r.status, 200);
        QCOMPARE(m_server->call("GET", "/class/mine", std::nullopt, member).json["learning"].size(),
                 size_t(1));
    }

    // The class allows one learner, so the second join runs into the limit before the class is
    // archived.
    void joinRefusals() {
        const auto [id, code] = newClass("Lớp B", {"--capacity", "1"});
        QVERIFY(!id.empty());
        const std::string first = signUp("first@orvi.test");
        const std::string second = signUp("second@orvi.test");
        // The teacher can log in because create was given that password.
        const std::string teacherToken =
            m_server
                ->call("POST", "/auth/login", Json{{"email", "t@orvi.test"}, {"password", "teacher-pass"}})
                .json.value("accessToken", "");
        QVERIFY(!teacherToken.empty());
        const auto join = [&](const std::string &c, const std::string &token) {
            return m_server->call("POST", "/class/join", Json{{"code", c}}, token);
        };
        // A code that matches no class gives 404 with invalid_code, distinct from the not_found
        // that non-members get.
        Reply r = join("NOPE42", first);
        QCOMPARE(r.status, 404);
        QCOMPARE(r.error(), std::string("invalid_code"));
        // The class's own teacher cannot join it as a learner.
        r = join(code, teacherToken);
        QCOMPARE(r.error(), std::string("you_are_teacher"));
        QCOMPARE(join(code, first).status, 200);
        r = join(code, second);
        // With capacity 1 the first learner fills the class, so the second is refused with 409
        // class_full.
        QCOMPARE(r.status, 409);
        QCOMPARE(r.error(), std::string("class_full"));
        QVERIFY(teacher({"archive", QString::fromStdString(id)}).isEmpty());
        // After archiving, the reason given becomes class_archived even though the class is also
        // still full.
        r = join(code, second);
        QCOMPARE(r.error(), std::string("class_archived"));
        // A member still sees a closed class, marked so.
        r = m_server->call("GET", "/class/mine", std::nullopt, first);
        QCOMPARE(r.json["learning"][0].value("archived", -1), 1);
        // A member joining again is still accepted after archiving, and can still open the class.
        QCOMPARE(join(code, first).status, 200);
        QCOMPARE(m_server->call("GET", "/class/" + id, std::nullopt, first).status, 200);
        // Wrong codes are limited per account.
        const std::string guesser = signUp("guesser@orvi.test");
        // The guesses are ZZZZ10 to ZZZZ34, each six characters like a real code; the loop stops
        // at the first 429 and the test fails if none of 25 tries is refused.
        int refused = 0;
        for (int i = 0; i < 25 && refused == 0; ++i)
            refused += join("ZZZZ" + std::to_string(10 + i), guesser).status == 429;
        QCOMPARE(refused, 1);
        // Once limited, the account is refused even with the right code, so the limit blocks every
        // join, not only wrong codes.
        QCOMPARE(join(code, guesser).status, 429);
    }

    // Words assigned to a class become due cards for each member.
    void assignedWordsReachTheDeck() {
        const auto [id, code] = newClass("Lớp C");
        // A term may carry its meaning after "=", as passport does, or stand alone, as luggage
        // does.
        QVERIFY(!teacher({"assign-words", QString::fromStdString(id), "passport=hộ chiếu", "luggage",
                          "--title", "Unit 3"})
                     .isEmpty());
        const std::string learner = signUp("deck@orvi.test");
        // Before joining, the assigned words are not in the learner's deck.
        QVERIFY(!dueTerms(*m_server, learner).count("passport"));
        QCOMPARE(m_server->call("POST", "/class/join", Json{{"code", code}}, learner).status, 200);
        std::set<std::string> due = dueTerms(*m_server, learner);
        QVERIFY(due.count("passport"));
        QVERIFY(due.count("luggage"));
        const Reply words = m_server->call("GET", "/vocab?limit=200", std::nullopt, learner);
        bool meaningKept = false;
        // The meaning given after "=" is stored as the word's meaningVi.
        for (const Json &w : words.json["items"])
            meaningKept |= w.value("term", "") == "passport" && w.value("meaningVi", "") == "hộ chiếu";
        QVERIFY(meaningKept);

        // A set assigned later reaches every member.
        QVERIFY(!teacher({"assign-words", QString::fromStdString(id), "souvenir=quà lưu niệm", "--title",
                          "Unit 4"})
                     .isEmpty());
        // The later set is due without the learner joining again.
        QVERIFY(dueTerms(*m_server, learner).count("souvenir"));
        const Reply detail = m_server->call("GET", "/class/" + id, std::nullopt, learner);
        // The expected list takes its ids from the reply itself, so only order, titles and term
        // counts are really compared: 2 terms for the first set and 1 for the second.
        QCOMPARE(detail.json["assignments"],
                 Json::parse(R"([{"id":")" + detail.json["assignments"][0].value("id", "") +
                             R"(","title":"Unit 3","termCount":2},{"id":")" +
                             detail.json["assignments"][1].value("id", "") +
                             R"(","title":"Unit 4","termCount":1}])"));
    }

    // A test is marked at hand-in and can be handed in once per learner.
    void testsAreMarkedOnce() {
        const auto [id, code] = newClass("Lớp D");
        const QString testId = teacher({"add-test", QString::fromStdString(id), "--title", "Unit 3", "--type",
                                        "placement", "--questions", writeQuestions(R"([
                {"kind":"mcq","prompt":"I ___ there.","points":2,"options":["go","went"],"answer":1},
                {"kind":"truefalse","prompt":"Hanoi is in Vietnam.","answer":true},
                {"kind":"fill","prompt":"hot / ___","points":1.5,"accept":["cold"]},
                {"kind":"open","prompt":"Write.","points":2,"keywords":["family"],"minWords":3}])")});
        QVERIFY(!testId.isEmpty());
        const std::string learner = signUp("taker@orvi.test");
        QCOMPARE(m_server->call("POST", "/class/join", Json{{"code", code}}, learner).status, 200);
        const std::string path = "/class/test/" + testId.toStdString();
        Reply r = m_server->call("GET", path, std::nullopt, learner);
        QCOMPARE(r.status, 200);
        QVERIFY(!r.json["test"].contains("deadline"));
        // maxScore 6.5 is 2 + 1 + 1.5 + 2; the truefalse question has no points given and counts
        // as 1.
        QCOMPARE(r.json["test"].value("maxScore", Json()), Json(6.5));
        const Json questions = r.json["questions"];
        QCOMPARE(questions.size(), size_t(4));
        // No marking data may reach the learner; besides the keys these questions use, the list
        // also checks key and correct.
        for (const Json &q : questions)
            for (const char *secret : {"answer", "accept", "keywords", "minWords", "key", "correct"})
                QVERIFY2(!q.contains(secret), secret);
        QCOMPARE(questions[0]["options"], Json::array({"go", "went"}));
        // Only mcq questions carry options.
        QVERIFY(!questions[1].contains("options"));

        const auto idOf = [&](int i) { return questions[i].value("id", ""); };
        // The truefalse question is left out, " Cold" has a leading blank and a capital, and id
        // 999 belongs to no question of this test.
        r = m_server->call("POST", path + "/submit",
                           Json{{"answers",
                                 {{{"questionId", idOf(0)}, {"answer", "1"}},
                                  {{"questionId", idOf(2)}, {"answer", " Cold"}},
                                  {{"questionId", idOf(3)}, {"answer", "my big family"}},
                                  {{"questionId", "999"}, {"answer", "ignored"}}}}},
                           learner);
        QCOMPARE(r.status, 200);
        // 5.5 is 2 for the mcq, 0 for the unanswered truefalse, 1.5 for " Cold" and 2 for the open
        // answer, which has the three words required and the keyword family.
        QCOMPARE(r.json.value("score", Json()), Json(5.5));
        QCOMPARE(r.json.value("maxScore", Json()), Json(6.5));
        const Json graded = r.json["answers"];
        QCOMPARE(graded.size(), size_t(4)); // in question order, unanswered included
        QCOMPARE(graded[0].value("points", Json()), Json(2));
        QCOMPARE(graded[1].value("points", Json()), Json(0));
        QCOMPARE(graded[1].value("feedback", ""), std::string("Chưa trả lời."));
        QCOMPARE(graded[2].value("maxPoints", Json()), Json(1.5));
        QCOMPARE(graded[3].value("points", Json()), Json(2));

        // A second hand-in, even an empty one, is refused with 409 already_submitted, and the list
        // below still shows the first mark of 5.5.
        r = m_server->call("POST", path + "/submit", Json{{"answers", Json::array()}}, learner);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.error(), std::string("already_submitted"));
        // The class's test list reports the learner's own result as done, score and myMax.
        r = m_server->call("GET", "/class/" + id + "/tests", std::nullopt, learner);
        const Json t = r.json["tests"][0];
        QCOMPARE(t.value("type", ""), std::string("placement"));
        QCOMPARE(t.value("done", false), true);
        QCOMPARE(t.value("score", Json()), Json(5.5));
        QCOMPARE(t.value("myMax", Json()), Json(6.5));

        // Malformed hand-ins are refused without harm.
        for (const Json &bad : {Json{{"answers", "x"}}, Json{{"answers", {1}}},
                                Json{{"answers", {{{"questionId", 5}, {"answer", "x"}}}}}, Json::object()})
            QCOMPARE(m_server->call("POST", path + "/submit", bad, learner).status, 400);
    }

    // A time limit runs from each learner's first opening; a hand-in up to 30 s late still counts.
    void deadlineWithGrace() {
        // The limit is one minute and the four learners use it differently: early and late open
        // together, later opens after their time has run out, and never does not open at all.
        const auto [id, code] = newClass("Lớp E");
        const QString testId =
            teacher({"add-test", QString::fromStdString(id), "--title", "Nhanh", "--minutes", "1",
                     "--questions", writeQuestions(R"([{"kind":"truefalse","prompt":"?","answer":true}])")});
        const std::string path = "/class/test/" + testId.toStdString();
        const std::string early = signUp("early@orvi.test"), late = signUp("late@orvi.test"),
                          later = signUp("later@orvi.test"), never = signUp("never@orvi.test");
        for (const auto &token : {early, late, later, never})
            QCOMPARE(m_server->call("POST", "/class/join", Json{{"code", code}}, token).status, 200);
        // A hand-in from someone whose clock never started is not marked, now or later.
        const Reply unopened =
            m_server->call("POST", path + "/submit", Json{{"answers", Json::array()}}, never);
        // Handing in without ever opening is refused with 409 not_started and carries no score.
        QCOMPARE(unopened.status, 409);
        QCOMPARE(unopened.error(), std::string("not_started"));
        QVERIFY(!unopened.json.contains("score"));
        // Not opened yet: no deadline to show.
        QVERIFY(!m_server->call("GET", "/class/" + id + "/tests", std::nullopt, early)
                     .json["tests"][0]
                     .contains("deadline"));
        // m_now still holds kNowEpoch as plain seconds here, so the opening time is the service's
        // current second.
        const std::int64_t opened = m_now.toLongLong();
        for (const auto &token : {early, late}) {
            const Reply r = m_server->call("GET", path, std::nullopt, token);
            // Opening at second opened with a 1-minute limit gives a deadline of (opened + 60) *
            // 1000 milliseconds.
            QCOMPARE(r.json["test"].value("deadline", Json()), Json((opened + 60) * 1000));
            QCOMPARE(r.json["test"].value("timeLimitMin", Json()), Json(1));
        }
        // Opening again does not move it.
        QVERIFY(restartAt(QString::number(opened + 20)));
        QCOMPARE(m_server->call("GET", path, std::nullopt, early).json["test"].value("deadline", Json()),
                 Json((opened + 60) * 1000));

        // At +85 early is 25 s past the deadline, inside the 30 s grace, so the hand-in is marked;
        // at +91 late is 31 s past and refused with time_up.
        QVERIFY(restartAt(QString::number(opened + 85)));
        const Json answers = {{"answers", Json::array()}};
        QCOMPARE(m_server->call("POST", path + "/submit", answers, early).status, 200);
        QVERIFY(restartAt(QString::number(opened + 91)));
        const Reply r = m_server->call("POST", path + "/submit", answers, late);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.error(), std::string("time_up"));
        // Another learner's minute starts when they open it.
        QCOMPARE(m_server->call("GET", path, std::nullopt, later).json["test"].value("deadline", Json()),
                 Json((opened + 91 + 60) * 1000));
        // later opened at +91, so its deadline is +151 and a hand-in at +91 is on time.
        QCOMPARE(m_server->call("POST", path + "/submit", answers, later).status, 200);
        // Puts the clock back at kNow for the tests that follow; from here on m_now holds that
        // string rather than plain seconds.
        QVERIFY(restartAt(kNow));
    }

    // Each row is a sub-command that must fail with a non-zero exit and no output; "@class",
    // "@questions" and "@bad" are placeholders filled in per row.
    void subCommandsRefuseWhatTheyCannotDo_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no such class") << QStringList{"add-material", "999999", "--title", "x"};
        QTest::newRow("no title") << QStringList{"add-material", "1"};
        QTest::newRow("no teacher account") << QStringList{"create", "X", "--teacher", "nobody@orvi.test"};
        // A test may have a deadline or a time limit but not both; everything else in this command
        // is valid.
        QTest::newRow("deadline and minutes") << QStringList{
            "add-test",  "@class", "--title",     "x",         "--deadline", "2024-03-13T00:00:00Z",
            "--minutes", "5",      "--questions", "@questions"};
        // The bad file holds a truefalse question without an answer.
        QTest::newRow("a question without its answer")
            << QStringList{"add-test", "@class", "--title", "x", "--questions", "@bad"};
        QTest::newRow("unknown action") << QStringList{"delete", "1"};
    }
    void subCommandsRefuseWhatTheyCannotDo() {
        QFETCH(QStringList, args);
        // Each row makes its own class, so the class placeholder always names a class just
        // created.
        const auto [id, joinCode] = newClass("Lớp F");
        const QString good = writeQuestions(R"([{"kind":"truefalse","prompt":"?","answer":true}])");
        const QString bad = writeQuestions(R"([{"kind":"truefalse","prompt":"?"}])");
        // The same command with a class and good questions works, so the refusal is the point.
        QVERIFY(!teacher({"add-test", QString::fromStdString(id), "--title", "x", "--questions", good})
                     .isEmpty());
        args.replaceInStrings(QStringLiteral("@class"), QString::fromStdString(id));
        args.replaceInStrings(QStringLiteral("@questions"), good);
        args.replaceInStrings(QStringLiteral("@bad"), bad);
        // Starts at 0 so the check below fails unless the command reports a non-zero exit.
        int code = 0;
        // Unlike teacher(), this passes no --now and keeps the raw output, so even output from a
        // failed command would be caught.
        const QString out = m_server->runCommand(QStringList{"class"} + args, &code);
        QVERIFY(code != 0);
        QCOMPARE(out, QString());
    }

    // A demo start seeds a class and prints its join code; a second start on the same data must
    // not seed again.
    void demoClassIsSeededOnceWithItsTests() {
        // demo is declared after dir, so it is destroyed before the directory is removed.
        QTemporaryDir dir;
        DevServerProcess demo(dir.path() + "/demo");
        QVERIFY2(demo.start(kNow, {"--demo"}), qPrintable(demo.stderrText()));
        demo.stop(); // what it printed is read once it has stopped
        // Six upper-case letters or digits, the same length checked in onlyMembersSeeAClass.
        const QRegularExpression codeLine(QStringLiteral("join code ([A-Z0-9]{6})"));
        const auto match = codeLine.match(demo.stderrText());
        QVERIFY2(match.hasMatch(), qPrintable(demo.stderrText()));
        const std::string code = match.captured(1).toStdString();
        // A second start keeps the same class and code, and says it again.
        QVERIFY(demo.start(kNow, {"--demo"}));
        const std::string learner =
            demo.call("POST", "/auth/login", Json{{"email", "demo@orvi.test"}, {"password", "orvi-demo"}})
                .json.value("accessToken", "");
        // The printed code must still join after the restart.
        Reply r = demo.call("POST", "/class/join", Json{{"code", code}}, learner);
        QCOMPARE(r.status, 200);
        const std::string id = r.json.value("classId", "");
        QVERIFY(dueTerms(demo, learner).count("passport"));
        const Json tests = demo.call("GET", "/class/" + id + "/tests", std::nullopt, learner).json["tests"];
        QCOMPARE(tests.size(), size_t(2));
        QCOMPARE(tests[0].value("type", ""), std::string("placement"));
        // The placement test has no time limit and the second test has a 15-minute one.
        QVERIFY(!tests[0].contains("timeLimitMin"));
        QCOMPARE(tests[1].value("timeLimitMin", Json()), Json(15));
        r = demo.call("GET", "/class/test/" + tests[1].value("id", ""), std::nullopt, learner);
        // Opening at kNow with 15 minutes gives a deadline of kNowEpoch + 900 seconds, in
        // milliseconds.
        QCOMPARE(r.json["test"].value("deadline", Json()), Json((kNowEpoch + 900) * 1000));
        QVERIFY(
            demo.call("GET", "/class/" + id + "/materials", std::nullopt, learner).json["materials"].size() >=
            2);

        // The demo learner is in exactly one class, so the restart did not add a second.
        QCOMPARE(demo.call("GET", "/class/mine", std::nullopt, learner).json["learning"].size(), size_t(1));
        demo.stop();
        // Across both starts the error output holds two join-code lines, both with the same code:
        // one per start and never a second class.
        QCOMPARE(demo.stderrText().count(QString::fromStdString("join code " + code)), 2);
        QCOMPARE(demo.stderrText().count(QStringLiteral("join code ")), 2);
    }

    // Drops the process before the temporary directory is cleaned up.
    void cleanupTestCase() { m_server.reset(); }

private:
    // Holds the service data and the question files written by writeQuestions.
    QTemporaryDir m_dir;
    std::unique_ptr<DevServerProcess> m_server;
    // The clock shared by the service and every sub-command; it starts as epoch seconds and
    // restartAt replaces it.
    QString m_now = QString::number(kNowEpoch);
    // Counter behind the question file names.
    int m_files = 0;
};

QTEST_GUILESS_MAIN(TestDevserverClasses)
#include "tst_devserver_classes.moc"
