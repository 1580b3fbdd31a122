// Courses in the development service, through the real process with the demo catalogue: enrolling,
// chapters that open a week after enrolment, lessons that mark themselves done, vocab lessons
// feeding the review deck, quizzes as class tests, comments, and the certificate at 100 %.
#include "devserver_process.h"

#include <QTemporaryDir>
#include <QtTest>

#include <set>

namespace {

// 09:00 on 12 March 2024 in the service's zone (UTC+7).
const QString kNow = "2024-03-12T09:00:00+07:00";
// kNow in whole seconds since the epoch. The service gives times in milliseconds, which is why
// comparisons multiply this by 1000.
constexpr std::int64_t kNowEpoch = 1710208800;

// Returns the first course whose "level" matches, or null when none does. The pointer points into
// courses and is valid only while that array lives.
const Json *courseByLevel(const Json &courses, const std::string &level) {
    for (const Json &c : courses)
        if (c.value("level", "") == level) return &c;
    return nullptr;
}

} // namespace

// Runs one service with the demo catalogue and keeps the demo account's token. Slots share the
// service and its data, and run in declaration order. The final slot restarts the service with
// later clocks, so it must stay last.
class TestDevserverCourses : public QObject {
    Q_OBJECT

    std::string signIn(const std::string &email, const std::string &password) {
        // A refused sign-in has no accessToken, so the result is an empty string and not an
        // exception.
        return m_server->call("POST", "/auth/login", Json{{"email", email}, {"password", password}})
            .json.value("accessToken", "");
    }
    std::string signUp(const std::string &email) {
        const Reply r =
            m_server->call("POST", "/auth/register", Json{{"email", email}, {"password", "secret-pass"}});
        // Only a 201 yields a token. Any other status gives an empty string, which callers check
        // before relying on it.
        return r.status == 201 ? r.json.value("accessToken", "") : std::string();
    }
    // A reply without a "courses" field, such as one refused for a missing token, becomes an empty
    // array.
    Json catalogue(const std::string &token) {
        return m_server->call("GET", "/course/catalog", std::nullopt, token)
            .json.value("courses", Json::array());
    }
    // The id is looked up through the demo account's catalogue, so it works whoever later enrols
    // in the course. It is empty when no course has that level.
    std::string courseId(const std::string &level) {
        const Json courses = catalogue(m_demo);
        const Json *c = courseByLevel(courses, level);
        return c ? c->value("id", "") : std::string();
    }
    // The course's answer; an empty object (with a warning) when it is not 200.
    Json detail(const std::string &id, const std::string &token) {
        const Reply r = m_server->call("GET", "/course/" + id, std::nullopt, token);
        // Callers get only an empty object on failure, so the status and body go to the test log
        // to show why.
        if (r.status != 200) qWarning() << "GET /course/" << id.c_str() << r.status << r.body.c_str();
        return r.status == 200 ? r.json : Json::object();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_server = std::make_unique<DevServerProcess>(m_dir.path() + "/data");
        // No dictionary look-ups here: an empty WordNet folder starts the service faster.
        QVERIFY2(m_server->start(kNow, {"--demo", "--wordnet", m_dir.path()}),
                 qPrintable(m_server->stderrText()));
        // This account exists only because the service was started with --demo.
        m_demo = signIn("demo@orvi.test", "orvi-demo");
        QVERIFY(!m_demo.empty());
    }

    // The demo account starts out enrolled in none of the three levels. Later slots enrol it in
    // the beginner course, so this slot must run before them.
    void catalogueHasThreeLevels() {
        const Json courses = catalogue(m_demo);
        QCOMPARE(courses.size(), size_t(3));
        for (const char *level : {"beginner", "intermediate", "advanced"}) {
            const Json *c = courseByLevel(courses, level);
            QVERIFY2(c, level);
            QVERIFY(c->at("id").is_string());
            QVERIFY(!c->value("title", "").empty());
            QVERIFY(c->at("items").get<int>() > 0);
            QVERIFY(c->at("rating").is_number());
            QCOMPARE(c->at("enrolled"), Json(false));
        }
    }

    void lessonsNeedEnrolment() {
        const std::string id = courseId("advanced");
        const Json d = detail(id, m_demo);
        QVERIFY(d.contains("modules") && !d["modules"].empty());
        const std::string lesson = d["modules"][0]["items"][0].value("id", "");
        // An existing lesson of a course the account has not joined gets 403. Unknown course and
        // lesson ids get 404, and a call with no token gets 401.
        QCOMPARE(m_server->call("GET", "/course/lesson/" + lesson, std::nullopt, m_demo).status, 403);
        QCOMPARE(m_server->call("POST", "/course/999/enroll", Json::object(), m_demo).status, 404);
        QCOMPARE(m_server->call("GET", "/course/999", std::nullopt, m_demo).status, 404);
        QCOMPARE(m_server->call("GET", "/course/lesson/99999", std::nullopt, m_demo).status, 404);
        QCOMPARE(m_server->call("GET", "/course/catalog").status, 401);
    }

    // The beginner course, from enrolment to its certificate in one sitting.
    void beginnerCourseEndsWithACertificate() {
        // A fresh learner, so progress starts at zero and no certificate exists yet.
        const std::string token = signUp("learner1@orvi.test");
        const std::string id = courseId("beginner");
        QVERIFY(!id.empty());
        QCOMPARE(m_server->call("POST", "/course/" + id + "/enroll", Json::object(), token).status, 200);
        // The certificate is refused with 403 until every item is done.
        QCOMPARE(m_server->call("GET", "/course/" + id + "/certificate", std::nullopt, token).status, 403);
        Json d = detail(id, token);
        QCOMPARE(d["course"].value("enrolled", false), true);
        QCOMPARE(d["progress"].value("percent", -1), 0);
        QCOMPARE(d["certificate"], Json({{"issued", false}, {"eligible", false}}));
        int total = 0;
        for (const Json &m : d["modules"]) {
            // Every chapter of the beginner course is open at enrolment, and an open chapter
            // carries no unlockAt.
            QCOMPARE(m.value("locked", true), false);
            QVERIFY(!m.contains("unlockAt"));
            total += int(m["items"].size());
        }
        // The progress total equals the number of items summed over all chapters.
        QCOMPARE(d["progress"].value("total", 0), total);

        std::set<std::string> kinds;
        for (const Json &m : d["modules"])
            for (const Json &item : m["items"]) {
                const std::string lessonId = item.value("id", "");
                // This loop only opens each lesson and submits each quiz. The 100 % check after it
                // shows that opening a lesson is enough to count it done.
                const Reply r = m_server->call("GET", "/course/lesson/" + lessonId, std::nullopt, token);
                QCOMPARE(r.status, 200);
                const Json &lesson = r.json["lesson"];
                kinds.insert(lesson.value("type", ""));
                if (lesson["type"] == "video") QVERIFY(lesson.value("url", "").rfind("https://", 0) == 0);
                if (lesson["type"] == "vocab") {
                    // A vocab lesson holds 8 terms, and opening it adds them to the learner's
                    // review deck. "engineer" is the one looked for. The limit of 500 keeps the
                    // deck from being cut off before it appears.
                    QCOMPARE(lesson.value("termCount", 0), 8);
                    const Reply due = m_server->call("GET", "/srs/due?limit=500", std::nullopt, token);
                    bool found = false;
                    for (const Json &card : due.json.value("cards", Json::array()))
                        found = found || card["vocab"].value("term", "") == "engineer";
                    QVERIFY(found);
                } else {
                    // termCount appears only on vocab lessons.
                    QVERIFY(!lesson.contains("termCount"));
                }
                // Only quiz lessons go on to the class-test steps below.
                if (lesson["type"] != "quiz") continue;
                // The quiz is a class-style test of the course.
                QCOMPARE(r.json["tests"].size(), size_t(1));
                const Json quiz = r.json["tests"][0];
                QCOMPARE(quiz.value("done", true), false);
                const std::string testId = quiz.value("id", "");
                const Reply test = m_server->call("GET", "/class/test/" + testId, std::nullopt, token);
                QCOMPARE(test.status, 200);
                // Every choice question gets option "0" and every other question gets "false". Per
                // the grade check below, that gets the choice and true/false questions right and
                // the gap wrong.
                Json answers = Json::array();
                for (const Json &q : test.json["questions"])
                    answers.push_back(
                        {{"questionId", q["id"]}, {"answer", q["kind"] == "mcq" ? "0" : "false"}});
                const Reply sent = m_server->call("POST", "/class/test/" + testId + "/submit",
                                                  Json{{"answers", answers}}, token);
                QCOMPARE(sent.status, 200);
                const Reply again = m_server->call("GET", "/course/lesson/" + lessonId, std::nullopt, token);
                // Reopening the lesson shows its test as done, with the score the submission
                // returned.
                QCOMPARE(again.json["tests"][0].value("done", false), true);
                QCOMPARE(again.json["tests"][0]["score"], sent.json["score"]);
            }
        // The beginner course covers all four lesson kinds.
        QCOMPARE(kinds, (std::set<std::string>{"video", "reading", "vocab", "quiz"}));

        d = detail(id, token);
        QCOMPARE(d["progress"], Json({{"done", total}, {"total", total}, {"percent", 100}}));
        // Reaching 100 % makes the learner eligible, but the certificate is issued only when it is
        // first fetched.
        QCOMPARE(d["certificate"], Json({{"issued", false}, {"eligible", true}}));
        for (const Json &m : d["modules"]) {
            QCOMPARE(m["doneCount"], m["itemCount"]);
            for (const Json &item : m["items"])
                QCOMPARE(item.value("done", false), true);
        }

        const Reply cert = m_server->call("GET", "/course/" + id + "/certificate", std::nullopt, token);
        QCOMPARE(cert.status, 200);
        const Json &c = cert.json["certificate"];
        QCOMPARE(c.value("studentEmail", ""), std::string("learner1@orvi.test"));
        QCOMPARE(c.value("courseTitle", ""), d["course"].value("title", ""));
        // The issue time is the pinned start, in milliseconds.
        QCOMPARE(c.value("issuedAt", std::int64_t(0)), kNowEpoch * 1000);
        // Three of four points: the choice and the true/false right, the gap wrong.
        QCOMPARE(c.value("grade", -1), 75);
        QVERIFY(c.value("code", "").rfind("ORVI-", 0) == 0);
        // Issued once: the same code again.
        const Reply second = m_server->call("GET", "/course/" + id + "/certificate", std::nullopt, token);
        // The second fetch returns the same certificate object, code included, so nothing is
        // issued twice.
        QCOMPARE(second.json["certificate"], c);
        QCOMPARE(detail(id, token)["certificate"].value("issued", false), true);
        // Another learner has none.
        QCOMPARE(m_server->call("GET", "/course/" + id + "/certificate", std::nullopt, m_demo).status, 403);
    }

    // The demo account enrols in the beginner course here, so this slot must follow
    // catalogueHasThreeLevels. The seeded comments come from the other demo learners.
    void comments() {
        const std::string id = courseId("beginner");
        QCOMPARE(m_server->call("POST", "/course/" + id + "/enroll", Json::object(), m_demo).status, 200);
        const std::string lesson = detail(id, m_demo)["modules"][0]["items"][0].value("id", "");
        const std::string path = "/course/lesson/" + lesson + "/comments";
        Reply r = m_server->call("GET", path, std::nullopt, m_demo);
        QCOMPARE(r.status, 200);
        // At least two comments are needed so that their order by createdAt can be checked.
        QVERIFY(r.json["comments"].size() >= 2);
        const Json &first = r.json["comments"][0];
        // Other demo learners, by the names in their profiles, oldest first.
        QCOMPARE(first.value("name", ""), std::string("Nguyễn Thu Hoa"));
        QVERIFY(first["createdAt"].is_number_integer());
        QVERIFY(first["createdAt"].get<std::int64_t>() <
                r.json["comments"][1]["createdAt"].get<std::int64_t>());
        // Two comments are posted below, and the list must grow by exactly that many.
        const size_t before = r.json["comments"].size();

        // A body of blanks, a body that is not a string and a missing body are each refused with
        // 400.
        QCOMPARE(m_server->call("POST", path, Json{{"body", "   "}}, m_demo).status, 400);
        QCOMPARE(m_server->call("POST", path, Json{{"body", 5}}, m_demo).status, 400);
        QCOMPARE(m_server->call("POST", path, Json::object(), m_demo).status, 400);
        // 2,000 characters of two bytes each are fine; one more is not.
        std::string longest;
        // "ă" is two bytes in UTF-8, so longest is 2,000 characters but 4,000 bytes.
        for (int i = 0; i < 2000; ++i)
            longest += "ă";
        QCOMPARE(m_server->call("POST", path, Json{{"body", longest + "ă"}}, m_demo).status, 413);
        QCOMPARE(m_server->call("POST", path, Json{{"body", longest}}, m_demo).status, 201);
        // Spaces around the text are trimmed, but markup is stored as typed, as the body check
        // below shows.
        r = m_server->call("POST", path, Json{{"body", "  <b>Hay</b> quá  "}}, m_demo);
        QCOMPARE(r.status, 201);
        r = m_server->call("GET", path, std::nullopt, m_demo);
        QCOMPARE(r.json["comments"].size(), before + 2);
        const Json &mine = r.json["comments"].back();
        QCOMPARE(mine.value("body", ""), std::string("<b>Hay</b> quá"));
        // The demo account's comment shows under the name demo.
        QCOMPARE(mine.value("name", ""), std::string("demo"));
        // The new comment is stamped with the pinned start, in milliseconds.
        QCOMPARE(mine.value("createdAt", std::int64_t(0)), kNowEpoch * 1000);
        // The first of the two posts is the long one. Its stored body keeps every byte.
        QCOMPARE(r.json["comments"][before].value("body", "").size(), longest.size());
    }

    // Last, as it moves the service's clock on.
    void intermediateChapterOpensAWeekAfterEnrolment() {
        // This learner enrols at the pinned start, which the unlock times below count from.
        const std::string token = signUp("learner2@orvi.test");
        const std::string id = courseId("intermediate");
        QCOMPARE(m_server->call("POST", "/course/" + id + "/enroll", Json::object(), token).status, 200);
        Json d = detail(id, token);
        QVERIFY(d.contains("modules"));
        const Json last = d["modules"].back();
        QCOMPARE(last.value("locked", false), true);
        // The final chapter opens 7 × 86400 seconds after enrolment, given in milliseconds:
        // (1710208800 + 604800) × 1000.
        QCOMPARE(last.value("unlockAt", std::int64_t(0)), (kNowEpoch + 7 * 86400) * 1000);
        QCOMPARE(d["modules"][0].value("locked", true), false);
        const std::string lesson = last["items"][0].value("id", "");
        // While the chapter is locked, its lesson, its comment list and a new comment are all
        // refused with 423.
        QCOMPARE(m_server->call("GET", "/course/lesson/" + lesson, std::nullopt, token).status, 423);
        QCOMPARE(m_server->call("GET", "/course/lesson/" + lesson + "/comments", std::nullopt, token).status,
                 423);
        QCOMPARE(m_server->call("POST", "/course/lesson/" + lesson + "/comments", Json{{"body", "x"}}, token)
                     .status,
                 423);

        // A second before the week is up: still locked, and enrolling again does not move the date.
        QVERIFY(m_server->stop() == 0);
        // Restarting with the same data folder keeps accounts and enrolments. The clock is now
        // given as epoch seconds, one second short of the week.
        QVERIFY(m_server->start(QString::number(kNowEpoch + 7 * 86400 - 1), {"--wordnet", m_dir.path()}));
        // Enrolling again succeeds but keeps the first enrolment date, so the lesson is still
        // locked.
        QCOMPARE(m_server->call("POST", "/course/" + id + "/enroll", Json::object(), token).status, 200);
        QCOMPARE(m_server->call("GET", "/course/lesson/" + lesson, std::nullopt, token).status, 423);
        // The lock counts from each learner's own enrolment.
        const std::string later = signUp("learner3@orvi.test");
        QCOMPARE(m_server->call("POST", "/course/" + id + "/enroll", Json::object(), later).status, 200);
        // learner3 enrols at kNowEpoch + 7 days − 1 s. Its chapter therefore opens a further week
        // on, at kNowEpoch + 14 days − 1 s.
        QCOMPARE(detail(id, later)["modules"].back().value("unlockAt", std::int64_t(0)),
                 (kNowEpoch + 14 * 86400 - 1) * 1000);

        QVERIFY(m_server->stop() == 0);
        // Exactly a week after the first enrolment, the chapter opens for that learner only.
        // learner3 still gets 423.
        QVERIFY(m_server->start(QString::number(kNowEpoch + 7 * 86400), {"--wordnet", m_dir.path()}));
        QCOMPARE(m_server->call("GET", "/course/lesson/" + lesson, std::nullopt, token).status, 200);
        d = detail(id, token);
        QCOMPARE(d["modules"].back().value("locked", true), false);
        QVERIFY(!d["modules"].back().contains("unlockAt"));
        QCOMPARE(m_server->call("GET", "/course/lesson/" + lesson, std::nullopt, later).status, 423);

        // The chapter's quiz is as locked as its lesson, by whichever route it is asked for.
        std::string quizLesson;
        // Finds a quiz lesson in the now-open final chapter.
        for (const Json &item : d["modules"].back()["items"])
            if (item.value("type", "") == "quiz") quizLesson = item.value("id", "");
        QVERIFY(!quizLesson.empty());
        const Reply opened = m_server->call("GET", "/course/lesson/" + quizLesson, std::nullopt, token);
        QCOMPARE(opened.status, 200);
        QVERIFY(!opened.json["tests"].empty());
        const std::string quiz = "/class/test/" + opened.json["tests"][0].value("id", "");
        const Json answers = {{"answers", Json::array()}};
        // For learner3, both reading and submitting the quiz through the class-test route get 423
        // with error "locked". Neither reply may carry questions or answers.
        for (const auto &[method, path] : {std::pair{"GET", quiz}, std::pair{"POST", quiz + "/submit"}}) {
            const Reply r = m_server->call(
                method, path, std::string(method) == "POST" ? std::optional(answers) : std::nullopt, later);
            QCOMPARE(r.status, 423);
            QCOMPARE(r.error(), std::string("locked"));
            QVERIFY(!r.json.contains("questions") && !r.json.contains("answers"));
        }
        // The learner whose chapter has opened can read and submit the same quiz.
        QCOMPARE(m_server->call("GET", quiz, std::nullopt, token).status, 200);
        QCOMPARE(m_server->call("POST", quiz + "/submit", answers, token).status, 200);
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DevServerProcess> m_server;
    std::string m_demo;
};

QTEST_GUILESS_MAIN(TestDevserverCourses)
#include "tst_devserver_courses.moc"
