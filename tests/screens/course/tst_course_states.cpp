// The course states (catalogue, course page, lesson page, certificate) against a real HTTP server
// on loopback, and the certificate's PDF read back with poppler's tools.
#include "api_fixture.h"
#include "certificate_state.h"
#include "course_detail_state.h"
#include "course_lesson_state.h"
#include "course_text.h"
#include "courses_view_state.h"
#include "fonts.h"
#include "link_opener_fake.h"
#include "page_return.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

// Serialises a Json value with dump() into the raw bytes FakeServer sends as a reply body, so
// every reply built here is compact JSON text.
QByteArray bytes(const Json &json) {
    return QByteArray::fromStdString(json.dump());
}

// Counts recorded requests whose method and target both match exactly; the bool sum adds 0 or 1
// per request. Tests take it before and after an action, so a difference of one proves exactly one
// new request.
int count(const FakeServer &server, const QByteArray &method, const QByteArray &target) {
    int n = 0;
    for (const auto &r : server.requests())
        n += r.method == method && r.target == target;
    return n;
}

// Lists every recorded request as "METHOD target", in the order the server received them, so a
// test can check both which calls were made and in what sequence.
QStringList targets(const FakeServer &server) {
    QStringList out;
    for (const auto &r : server.requests())
        out << QString::fromLatin1(r.method + ' ' + r.target);
    return out;
}

// Returns an empty map for an index past the end, so a missing row makes the following QCOMPARE
// fail on a value instead of crashing on an out-of-range access.
QVariantMap rowOf(const QVariantList &rows, int i) {
    return i < rows.size() ? rows[i].toMap() : QVariantMap();
}

// Makes the fixture's api the process-wide Api instance for as long as the fixture lives, and
// clears it again on destruction, so each test's states talk only to that test's loopback server.
struct Client : ApiFixture {
    Client() { Api::setInstance(&api); }
    ~Client() { Api::setInstance(nullptr); }
};

// Catalogue fixture. The state starts loading without an explicit load() call: emptyCatalogue and
// catalogueFailureAndRetry settle straight after make(). So serve() or onJson must be called
// before make(), or the first request finds no route.
struct Catalogue : Client {
    std::unique_ptr<CoursesViewState> state;
    std::unique_ptr<QSignalSpy> pages, notices;
    // Registers the catalogue reply wrapped as {"courses": ...}. A later registration for the same
    // route replaces the earlier one, which the retry tests rely on when they switch a 500 to a
    // 200.
    void serve(const Json &courses) {
        server.onJson("GET", "/v1/course/catalog", 200, bytes({{"courses", courses}}));
    }
    // Spies are attached straight after construction, before the event loop runs again, so signals
    // emitted by the first load are already recorded.
    void make() {
        state = std::make_unique<CoursesViewState>();
        pages = std::make_unique<QSignalSpy>(state.get(), &CoursesViewState::coursePageRequested);
        notices = std::make_unique<QSignalSpy>(state.get(), &CoursesViewState::notice);
    }
    // Waits up to 10 s until neither the first load nor a refresh is in progress; the false it
    // returns on timeout is what QVERIFY in each test catches.
    bool settled() {
        return QTest::qWaitFor([&] { return !state->loading() && !state->refreshing(); }, 10000);
    }
    // Spies are dropped before the state they watch, and both go before the base destructor clears
    // the Api instance.
    ~Catalogue() {
        pages.reset();
        notices.reset();
        state.reset();
    }
};

// Course-page fixture. make() fixes the course id to c1 and calls load() itself, so the reply must
// be registered on /v1/course/c1 before make().
struct Detail : Client {
    std::unique_ptr<CourseDetailState> state;
    std::unique_ptr<QSignalSpy> lessons, certificates, notices;
    void serve(const Json &detail) { server.onJson("GET", "/v1/course/c1", 200, bytes(detail)); }
    void make() {
        state = std::make_unique<CourseDetailState>();
        lessons = std::make_unique<QSignalSpy>(state.get(), &CourseDetailState::lessonPageRequested);
        certificates =
            std::make_unique<QSignalSpy>(state.get(), &CourseDetailState::certificatePageRequested);
        notices = std::make_unique<QSignalSpy>(state.get(), &CourseDetailState::notice);
        state->setCourseId(QStringLiteral("c1"));
        state->load();
    }
    bool settled() {
        return QTest::qWaitFor([&] { return !state->loading() && !state->refreshing(); }, 10000);
    }
    ~Detail() {
        lessons.reset();
        certificates.reset();
        notices.reset();
        state.reset();
    }
};

// Lesson fixture. serve() registers both the lesson and its comments, since one load fetches both;
// comments default to an empty list. make() also sets a course title, which
// lockedLessonAndOtherFailures shows is the page title when the lesson itself does not arrive.
struct Lesson : Client {
    std::unique_ptr<CourseLessonState> state;
    std::unique_ptr<QSignalSpy> tests, notices;
    void serve(const Json &lesson, const Json &comments = Json::array()) {
        server.onJson("GET", "/v1/course/lesson/l1", 200, bytes(lesson));
        server.onJson("GET", "/v1/course/lesson/l1/comments", 200, bytes({{"comments", comments}}));
    }
    void make() {
        state = std::make_unique<CourseLessonState>();
        tests = std::make_unique<QSignalSpy>(state.get(), &CourseLessonState::testPageRequested);
        notices = std::make_unique<QSignalSpy>(state.get(), &CourseLessonState::notice);
        state->setLessonId(QStringLiteral("l1"));
        state->setCourseTitle(QStringLiteral("Ngữ pháp"));
        state->load();
    }
    // Only the loading flag is watched here; unlike the other two fixtures this state is not
    // polled for a refreshing flag.
    bool settled() {
        return QTest::qWaitFor([&] { return !state->loading(); }, 10000);
    }
    // Number of comment POSTs the server has seen, used to prove a post was or was not sent.
    int posts() const { return count(server, "POST", "/v1/course/lesson/l1/comments"); }
    ~Lesson() {
        tests.reset();
        notices.reset();
        state.reset();
    }
};

// Builds one module row with doneCount 1 of itemCount 2, so every default heading ends in "(1/2)".
// Keys in extra overwrite the defaults through update(), e.g. {"locked", true} or a non-empty
// "items".
Json chapter(const char *title, Json extra = Json::object()) {
    Json c = {{"title", title}, {"doneCount", 1}, {"itemCount", 2}, {"items", Json::array()}};
    c.update(extra);
    return c;
}

} // namespace

class TestCourseStates : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Dates are read in UTC unless a row says otherwise.
        qputenv("TZ", "UTC");
        // tzset() makes the C runtime re-read TZ now; without it the changed variable may not
        // affect local-time conversions in the formatting code.
        tzset();
    }

    // ----- the catalogue -----

    void cardFacts_data() {
        // Rows for courses::courseFacts. The "every part in order" row fixes the order as rating,
        // item count, level, duration, whatever the key order in the JSON. Known levels are
        // translated, an unknown one is printed as it is, an empty duration is left out, and a
        // missing "items" is printed as the JSON null text followed by the unit.
        QTest::addColumn<QByteArray>("course");
        QTest::addColumn<QString>("facts");
        QTest::newRow("only items") << QByteArray(R"({"id":"1","title":"A","items":12})") << "12 mục";
        QTest::newRow("every part in order")
            << QByteArray(R"({"durationText":"2 giờ","level":"beginner","items":3,"rating":4.5})")
            << "⭐ 4.5 · 3 mục · Cơ bản · ⏳ 2 giờ";
        QTest::newRow("unknown level as it is")
            << QByteArray(R"({"items":1,"level":"expert"})") << "1 mục · expert";
        QTest::newRow("intermediate, advanced")
            << QByteArray(R"({"items":1,"level":"intermediate","rating":5})") << "⭐ 5 · 1 mục · Trung cấp";
        QTest::newRow("empty duration left out")
            << QByteArray(R"({"items":2,"level":"advanced","durationText":""})") << "2 mục · Nâng cao";
        QTest::newRow("items missing still shown") << QByteArray(R"({"title":"A"})") << "null mục";
    }
    void cardFacts() {
        QFETCH(QByteArray, course);
        QFETCH(QString, facts);
        // Each row's JSON text is parsed here, so the rows stay plain byte strings.
        QCOMPARE(courses::courseFacts(Json::parse(course.toStdString())), facts);
    }

    void emptyCatalogue() {
        // An empty list of courses is a successful load: no error text and no rows.
        Catalogue c;
        c.serve(Json::array());
        c.make();
        QVERIFY(c.settled());
        QVERIFY(c.state->error().isEmpty());
        QVERIFY(c.state->courses().isEmpty());
    }

    void catalogueFailureAndRetry() {
        // The first load fails with 500 and sets kLoadFailed. After the reply becomes 200, an
        // explicit load() must clear the error and fill the rows. A numeric id 3 is checked to
        // come back as the string "3".
        Catalogue c;
        c.server.onJson("GET", "/v1/course/catalog", 500, R"({"error":"internal"})");
        c.make();
        QVERIFY(c.settled());
        QCOMPARE(c.state->error(), CoursesViewState::kLoadFailed);
        c.serve(Json::array({{{"id", 3}, {"title", "A"}, {"items", 1}, {"enrolled", true}}}));
        c.state->load();
        QVERIFY(QTest::qWaitFor([&] { return c.state->error().isEmpty() && !c.state->courses().isEmpty(); }));
        QCOMPARE(rowOf(c.state->courses(), 0).value("id").toString(), QStringLiteral("3"));
        QCOMPARE(rowOf(c.state->courses(), 0).value("enrolled").toBool(), true);
    }

    // Enrolment opens the course at once; closing it reloads the catalogue, which then says "Vào học".
    void enrolOpensAndTheReloadShowsEnrolled() {
        // coursePageRequested carries the course id, the title and a PageReturn pointer, in that
        // order. The enrol POST is the last request before the catalogue reload, so back() is its
        // body, an empty JSON object.
        Catalogue c;
        c.serve(Json::array({{{"id", "c1"}, {"title", "Giao tiếp"}, {"items", 5}, {"enrolled", false}}}));
        c.server.onJson("POST", "/v1/course/c1/enroll", 200, R"({"enrolled":true})");
        c.make();
        QVERIFY(c.settled());
        QCOMPARE(rowOf(c.state->courses(), 0).value("enrolled").toBool(), false);
        c.state->enroll(QStringLiteral("c1"));
        QTRY_COMPARE(c.pages->count(), 1);
        QCOMPARE(c.pages->at(0).at(0).toString(), QStringLiteral("c1"));
        QCOMPARE(c.pages->at(0).at(1).toString(), QStringLiteral("Giao tiếp"));
        QCOMPARE(c.server.requests().back().body, QByteArray("{}"));

        // The catalogue reply is changed before the page is closed, so the reload triggered by
        // finish() returns the enrolled row.
        c.serve(Json::array({{{"id", "c1"}, {"title", "Giao tiếp"}, {"items", 5}, {"enrolled", true}}}));
        const int before = count(c.server, "GET", "/v1/course/catalog");
        c.pages->at(0).at(2).value<PageReturn *>()->finish();
        // Exactly one more catalogue GET is expected after finish(), counted from the value taken
        // just before it.
        QTRY_COMPARE(count(c.server, "GET", "/v1/course/catalog"), before + 1);
        QTRY_COMPARE(rowOf(c.state->courses(), 0).value("enrolled").toBool(), true);
    }

    void failedEnrolmentShowsApiMessage_data() {
        // Both rows expect the generic kEnrollFailed text: an error code the state does not know
        // and a server error are treated the same way.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown error code falls back")
            << 409 << QByteArray(R"({"error":"whatever"})") << CoursesViewState::kEnrollFailed;
        QTest::newRow("server error falls back")
            << 500 << QByteArray(R"({"error":"internal"})") << CoursesViewState::kEnrollFailed;
    }
    void failedEnrolmentShowsApiMessage() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // A failed enrolment emits one notice, opens no course page and leaves the row's
        // "enrolled" false.
        Catalogue c;
        c.serve(Json::array({{{"id", "c1"}, {"title", "A"}, {"items", 1}}}));
        c.server.onJson("POST", "/v1/course/c1/enroll", status, body);
        c.make();
        QVERIFY(c.settled());
        c.state->enroll(QStringLiteral("c1"));
        QTRY_COMPARE(c.notices->count(), 1);
        QCOMPARE(c.notices->at(0).at(0).toString(), message);
        QCOMPARE(c.pages->count(), 0);
        QCOMPARE(rowOf(c.state->courses(), 0).value("enrolled").toBool(), false);
    }

    // ----- the course page -----

    void detailWithoutProgressOrRating() {
        // With no progress object, progress is 0 and the line reads 0/0 at 0%. A rating whose
        // count is 0 gives an empty rating line even though an average is present. A missing
        // certificate object gives no button label.
        Detail d;
        d.serve({{"course", {{"title", "Giao tiếp"}}}, {"rating", {{"avg", 4.5}, {"count", 0}}}});
        d.make();
        QVERIFY(d.settled());
        QCOMPARE(d.state->title(), QStringLiteral("Giao tiếp"));
        QCOMPARE(d.state->progress(), 0.0);
        QCOMPARE(d.state->progressLine(), QStringLiteral("Hoàn thành 0/0 mục · 0%"));
        QCOMPARE(d.state->ratingLine(), QString());
        QCOMPARE(d.state->certificateLabel(), QString());
        QVERIFY(d.state->outcomes().isEmpty());
        QVERIFY(d.state->chapters().isEmpty());
    }

    void detailTexts() {
        // Percent 75 becomes the fraction 0.75 for progress(). The rating line shows average and
        // count, each outcome gets a bullet prefix, and eligible-but-not-issued picks the "Nhận
        // chứng chỉ" label.
        Detail d;
        d.serve({{"course",
                  {{"title", "Giao tiếp"},
                   {"subtitle", "Chào hỏi"},
                   {"outcomes", {"Chào hỏi", "Hỏi đường"}},
                   {"description", "Khóa ngắn"}}},
                 {"progress", {{"done", 3}, {"total", 4}, {"percent", 75}}},
                 {"rating", {{"avg", 4.7}, {"count", 128}}},
                 {"certificate", {{"issued", false}, {"eligible", true}}}});
        d.make();
        QVERIFY(d.settled());
        QCOMPARE(d.state->subtitle(), QStringLiteral("Chào hỏi"));
        QCOMPARE(d.state->ratingLine(), QStringLiteral("⭐ 4.7 (128 đánh giá)"));
        QCOMPARE(d.state->progress(), 0.75);
        QCOMPARE(d.state->progressLine(), QStringLiteral("Hoàn thành 3/4 mục · 75%"));
        QCOMPARE(d.state->certificateLabel(), QStringLiteral("Nhận chứng chỉ"));
        QCOMPARE(d.state->outcomes(), QStringList({"• Chào hỏi", "• Hỏi đường"}));
        QCOMPARE(d.state->description(), QStringLiteral("Khóa ngắn"));
    }

    void certificateLabel_data() {
        // "issued" wins over "eligible", and "issued" alone is enough. The last row shows only a
        // JSON boolean counts: the string "true" gives no label.
        QTest::addColumn<QByteArray>("certificate");
        QTest::addColumn<QString>("label");
        QTest::newRow("issued") << QByteArray(R"({"issued":true,"eligible":true})") << "Xem chứng chỉ";
        QTest::newRow("issued only") << QByteArray(R"({"issued":true})") << "Xem chứng chỉ";
        QTest::newRow("eligible, not issued")
            << QByteArray(R"({"issued":false,"eligible":true})") << "Nhận chứng chỉ";
        QTest::newRow("neither") << QByteArray(R"({"issued":false,"eligible":false})") << "";
        QTest::newRow("truthy text is not true") << QByteArray(R"({"eligible":"true"})") << "";
    }
    void certificateLabel() {
        QFETCH(QByteArray, certificate);
        QFETCH(QString, label);
        Detail d;
        d.serve({{"course", {{"title", "A"}}}, {"certificate", Json::parse(certificate.toStdString())}});
        d.make();
        QVERIFY(d.settled());
        QCOMPARE(d.state->certificateLabel(), label);
    }

    void chapters() {
        // Eight modules: four plain ones, one with lessons, and three locked ones. The chapter
        // number comes from the module's place in the list, so "position": 9 on the fifth still
        // gives "Chương 5". The fifth mixes a numeric id and a missing title to check both are
        // normalised.
        Detail d;
        Json modules = Json::array();
        for (int i = 1; i <= 4; ++i)
            modules.push_back(chapter("Mở"));
        // The fifth in the list, whatever the server calls it.
        modules.push_back(
            chapter("Câu điều kiện", {{"position", 9},
                                      {"items",
                                       {{{"id", 11}, {"title", "Đọc"}, {"type", "reading"}},
                                        {{"id", "12"}, {"title", "Xem"}, {"type", "video"}, {"done", true}},
                                        {{"id", "13"}, {"title", "Từ"}, {"type", "vocab"}},
                                        {{"id", "14"}, {"title", "KT"}, {"type", "quiz"}},
                                        {{"id", "15"}, {"type", "podcast"}}}}}));
        modules.push_back(chapter("Khoá", {{"locked", true}, {"unlockAt", 0}, {"items", {{{"id", "99"}}}}}));
        modules.push_back(chapter("Không ngày", {{"locked", true}}));
        modules.push_back(chapter("Quá xa", {{"locked", true}, {"unlockAt", 1e300}}));
        d.serve({{"course", {{"title", "A"}}}, {"modules", modules}});
        d.make();
        QVERIFY(d.settled());
        const QVariantList rows = d.state->chapters();
        QCOMPARE(rows.size(), 8);
        QCOMPARE(rowOf(rows, 0).value("heading").toString(), QStringLiteral("Chương 1: Mở  (1/2)"));
        const QVariantMap fifth = rowOf(rows, 4);
        QCOMPARE(fifth.value("heading").toString(), QStringLiteral("Chương 5: Câu điều kiện  (1/2)"));
        const QVariantList lessons = fifth.value("lessons").toList();
        QCOMPARE(lessons.size(), 5);
        QStringList icons;
        for (const QVariant &l : lessons)
            icons << l.toMap().value("icon").toString();
        // Icons follow the lesson type, except that a done lesson shows check_circle whatever its
        // type, and an unknown type falls back to description.
        QCOMPARE(icons, QStringList({"article", "check_circle", "style", "quiz", "description"}));
        QCOMPARE(rowOf(lessons, 0).value("id").toString(), QStringLiteral("11"));
        // A lesson without a title gives an empty string, not the "null" text courseFacts prints
        // for a missing item count.
        QCOMPARE(rowOf(lessons, 4).value("title").toString(), QString());

        // A locked chapter drops the counts from its heading and gets a lock prefix. It also shows
        // no lessons even though the server sent one. unlockAt 0 reads as the epoch date in UTC.
        const QVariantMap locked = rowOf(rows, 5);
        QCOMPARE(locked.value("heading").toString(), QStringLiteral("🔒 Chương 6: Khoá"));
        QCOMPARE(locked.value("unlockLine").toString(), QStringLiteral("Mở khoá vào 1/1/1970"));
        QVERIFY(locked.value("lessons").toList().isEmpty());
        // A locked chapter with no unlockAt and one with 1e300 both get the prefix with an empty
        // date.
        QCOMPARE(rowOf(rows, 6).value("unlockLine").toString(), QStringLiteral("Mở khoá vào "));
        QCOMPARE(rowOf(rows, 7).value("unlockLine").toString(), QStringLiteral("Mở khoá vào "));
    }

    void fmtDate_data() {
        // Dates are day/month/year without leading zeros. 1741132800000 ms is 5 March 2025 00:00
        // UTC. In the POSIX zone "ICT-7" clocks run 7 hours ahead, so 1741107600000, which is 7
        // hours earlier (4 March 17:00 UTC), is already 5 March locally, and the epoch is 1
        // January 07:00.
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("no leading zeros") << QByteArray("UTC") << qint64(1741132800000) << "5/3/2025";
        QTest::newRow("epoch east of UTC") << QByteArray("ICT-7") << qint64(0) << "1/1/1970";
        QTest::newRow("local day, not UTC day") << QByteArray("ICT-7") << qint64(1741107600000) << "5/3/2025";
    }
    void fmtDate() {
        QFETCH(QByteArray, zone);
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        // The zone is set only around the call and put back to UTC before QCOMPARE. A failing
        // comparison returns from the slot at once, which would otherwise leave the row's zone in
        // place for later tests.
        qputenv("TZ", zone);
        tzset();
        const QString got = courses::fmtDate(ms);
        qputenv("TZ", "UTC");
        tzset();
        QCOMPARE(got, text);
    }

    // Opening a lesson hands over the course's title; closing it reloads the course.
    void lessonClosingReloads() {
        // The course object has no title, so "Khóa học" is what openLesson hands over as the
        // title. The signal is emitted synchronously, hence a plain QCOMPARE rather than QTRY.
        Detail d;
        d.serve({{"course", Json::object()}, {"modules", Json::array()}});
        d.make();
        QVERIFY(d.settled());
        d.state->openLesson(QStringLiteral("l7"));
        QCOMPARE(d.lessons->count(), 1);
        QCOMPARE(d.lessons->at(0).at(1).toString(), QStringLiteral("Khóa học"));
        const int before = count(d.server, "GET", "/v1/course/c1");
        d.lessons->at(0).at(2).value<PageReturn *>()->finish();
        QTRY_COMPARE(count(d.server, "GET", "/v1/course/c1"), before + 1);
    }

    void getCertificate() {
        // First request: 403 with not_complete gives the kNotComplete notice, shown for 4000 (the
        // second signal argument), and no certificate page. After the reply becomes 200, the
        // certificate object alone is passed on as JSON text. Re-dumping it shows the fields,
        // including grade 95.0 as a float, arrive as the server sent them.
        Detail d;
        d.serve({{"course", {{"title", "A"}}}, {"certificate", {{"eligible", true}}}});
        d.server.onJson("GET", "/v1/course/c1/certificate", 403, R"({"error":"not_complete"})");
        d.make();
        QVERIFY(d.settled());
        d.state->getCertificate();
        QTRY_COMPARE(d.notices->count(), 1);
        QCOMPARE(d.notices->at(0).at(0).toString(), CourseDetailState::kNotComplete);
        QCOMPARE(d.notices->at(0).at(1).toInt(), 4000);
        QCOMPARE(d.certificates->count(), 0);

        d.server.onJson("GET", "/v1/course/c1/certificate", 200,
                        R"({"certificate":{"code":"X1","grade":95.0,"issuedAt":0}})");
        d.state->getCertificate();
        QTRY_COMPARE(d.certificates->count(), 1);
        const Json given = Json::parse(d.certificates->at(0).at(0).toString().toStdString());
        QCOMPARE(QString::fromStdString(given.dump()),
                 QStringLiteral(R"({"code":"X1","grade":95.0,"issuedAt":0})"));
        // Issued now: the button says so at once, without a reload of the course.
        QCOMPARE(d.state->certificateLabel(), QStringLiteral("Xem chứng chỉ"));
        // Still only the single course GET from make(): the label changed locally, without another
        // request.
        QCOMPARE(count(d.server, "GET", "/v1/course/c1"), 1);
    }

    // Until a catalogue or a course has arrived, a retry shows the loading state, not an empty page.
    void aRetryBeforeAnyAnswerShowsLoading() {
        // The 300 ms delay keeps the retried request open long enough to observe loading() true
        // right after load(). Because no catalogue has arrived yet, the retry counts as a first
        // load rather than a refresh.
        Catalogue c;
        c.server.onJson("GET", "/v1/course/catalog", 500, R"({"error":"internal"})");
        c.make();
        QVERIFY(c.settled());
        FakeServer::Reply slow;
        slow.body = R"({"courses":[{"id":1,"title":"A","items":1}]})";
        slow.delayMs = 300;
        c.server.on("GET", "/v1/course/catalog", slow);
        c.state->load();
        QVERIFY(c.state->loading());
        QVERIFY(c.settled());
        QCOMPARE(c.state->courses().size(), 1);

        Detail d;
        d.server.onJson("GET", "/v1/course/c1", 500, R"({"error":"internal"})");
        d.make();
        QVERIFY(d.settled());
        QCOMPARE(d.state->error(), CourseDetailState::kLoadFailed);
        // The same Reply value is reused with a course body, keeping its 300 ms delay for the
        // course-page half of the test.
        slow.body = R"({"course":{"title":"A"}})";
        d.server.on("GET", "/v1/course/c1", slow);
        d.state->load();
        QVERIFY(d.state->loading());
        QVERIFY(d.settled());
        QCOMPARE(d.state->error(), QString());
    }

    // ----- the certificate -----

    void certificateTexts_data() {
        // The holder line keeps only the part before the first '@', or the whole text when there
        // is none. A missing grade or code prints the JSON null text. A fractional issuedAt of
        // 1741132800999.7 still falls on 5 March 2025. Both 1e300 and INT64_MAX give an empty date
        // instead of a converted one.
        QTest::addColumn<QByteArray>("certificate");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("footer");
        QTest::newRow("local part only")
            << QByteArray(
                   R"({"studentEmail":"lan.nguyen@orvi.test","grade":92,"code":"K7","issuedAt":1741132800000})")
            << "Cấp cho: lan.nguyen"
            << "Điểm tổng: 92%"
            << "Ngày 5/3/2025 · Mã: K7";
        QTest::newRow("no at sign")
            << QByteArray(R"({"studentEmail":"lan","grade":87.5,"issuedAt":1741132800999.7})")
            << "Cấp cho: lan"
            << "Điểm tổng: 87.5%"
            << "Ngày 5/3/2025 · Mã: null";
        QTest::newRow("no e-mail") << QByteArray(R"({"issuedAt":0,"code":"Z"})") << "Cấp cho: "
                                   << "Điểm tổng: null%"
                                   << "Ngày 1/1/1970 · Mã: Z";
        QTest::newRow("first at sign")
            << QByteArray(R"({"studentEmail":"a@b@c","issuedAt":0})") << "Cấp cho: a"
            << "Điểm tổng: null%"
            << "Ngày 1/1/1970 · Mã: null";
        // A number no date stands for leaves the date out instead of casting it.
        QTest::newRow("issued beyond any calendar")
            << QByteArray(R"({"studentEmail":"a@b","issuedAt":1e300,"code":"Z"})") << "Cấp cho: a"
            << "Điểm tổng: null%"
            << "Ngày  · Mã: Z";
        QTest::newRow("issued at the largest integer")
            << QByteArray(R"({"studentEmail":"a@b","issuedAt":9223372036854775807,"code":"Z"})")
            << "Cấp cho: a"
            << "Điểm tổng: null%"
            << "Ngày  · Mã: Z";
    }
    void certificateTexts() {
        QFETCH(QByteArray, certificate);
        QFETCH(QString, holder);
        QFETCH(QString, grade);
        QFETCH(QString, footer);
        // The certificate is handed over as JSON text, the same form CourseDetailState passes in
        // certificatePageRequested.
        CertificateState cert;
        cert.setCertificate(QString::fromUtf8(certificate));
        QCOMPARE(cert.holderLine(), holder);
        QCOMPARE(cert.gradeLine(), grade);
        QCOMPARE(cert.footerLine(), footer);
    }

    void certificatePdf() {
        // The PDF is checked with poppler's command-line tools, found on PATH. The test fails,
        // rather than skips, when they are absent.
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        QVERIFY2(!pdftotext.isEmpty() && !pdfinfo.isEmpty(), "poppler-utils is missing");
        // Fonts are loaded before rendering, since the checks below require every font in the file
        // to be embedded.
        loadFonts();
        QTemporaryDir dir;
        CertificateState cert;
        cert.setCertificate(QStringLiteral(
            R"({"courseTitle":"Tiếng Anh giao tiếp cơ bản","studentEmail":"demo@orvi.test","grade":92,"code":"ORVI-AB12","issuedAt":1741132800000})"));

        struct Chooser : SavePathChooser {
            QString path, suggested;
            QString choose(const QString &s) override {
                suggested = s;
                return path;
            }
        } chooser;
        chooser.path = dir.filePath(QStringLiteral("chứng chỉ.pdf"));
        SavePathChooser::setInstance(&chooser);
        FakeLinkOpener opener;
        QSignalSpy saved(&cert, &CertificateState::notice);
        // savePdf() runs to completion synchronously: the chooser, the opener and the notice spy
        // are all checked right afterwards without waiting.
        cert.savePdf();
        // The chooser is unregistered before any check, since a failing QVERIFY returns from the
        // slot and the stack object would otherwise stay registered after it is gone.
        SavePathChooser::setInstance(nullptr);
        QVERIFY(chooser.suggested.endsWith(QStringLiteral("Chứng chỉ - Tiếng Anh giao tiếp cơ bản.pdf")));
        // After saving, the file itself is opened once, as a local-file URL.
        QCOMPARE(opener.opened, QList<QUrl>{QUrl::fromLocalFile(chooser.path)});
        // The learner is told where it went.
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toString(), QStringLiteral("Đã lưu PDF vào ") + chooser.path);

        QProcess info;
        // pdfinfo must report exactly one page. The size regex accepts small rounding on either
        // side of 842 x 595.
        info.start(pdfinfo, {chooser.path});
        QVERIFY(info.waitForFinished(10000));
        const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(infoText.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))),
                 qPrintable(infoText));
        // A4 landscape: 842 x 595 points.
        QVERIFY2(
            infoText.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12]\\.?\\d* x 59[45]"))),
            qPrintable(infoText));

        // Every font is embedded, so the certificate looks the same on any machine.
        QProcess fonts;
        // pdffonts prints a header line and a dashed line first, so fonts start at the third line.
        // The regex needs "yes" in the embedded column, followed by the subset and unicode columns
        // and an object number.
        fonts.start(QStandardPaths::findExecutable(QStringLiteral("pdffonts")), {chooser.path});
        QVERIFY(fonts.waitForFinished(10000));
        const QStringList fontLines =
            QString::fromUtf8(fonts.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(fontLines.size() > 2, qPrintable(fontLines.join(u'\n')));
        for (const QString &line : fontLines.mid(2))
            QVERIFY2(
                line.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+"))),
                qPrintable(line));

        QProcess text;
        text.start(pdftotext, {chooser.path, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(10000));
        // simplified() collapses pdftotext's line breaks and runs of spaces so phrases can be
        // matched across lines.
        const QString extracted = QString::fromUtf8(text.readAllStandardOutput()).simplified();
        QVERIFY2(extracted.contains(QStringLiteral("Tiếng Anh giao tiếp cơ bản")), qPrintable(extracted));
        // The heading's wide letter spacing reaches the text as single letters.
        QVERIFY2(QString(extracted).remove(u' ').contains(QStringLiteral("CHỨNGCHỈHOÀNTHÀNH")),
                 qPrintable(extracted));
        QVERIFY2(extracted.contains(QStringLiteral("Cấp cho: demo")), qPrintable(extracted));
        QVERIFY2(extracted.contains(QStringLiteral("Mã: ORVI-AB12")), qPrintable(extracted));
    }

    void pdfThatCannotBeWrittenSaysSo() {
        // The chooser returns a path under a directory the test never creates, so writing fails.
        // That must give exactly one kSaveFailed notice and never call the link opener.
        CertificateState cert;
        QSignalSpy notices(&cert, &CertificateState::notice);
        struct Chooser : SavePathChooser {
            QString choose(const QString &) override { return QStringLiteral("/nonexistent-dir/x/c.pdf"); }
        } chooser;
        SavePathChooser::setInstance(&chooser);
        FakeLinkOpener opener;
        cert.savePdf();
        SavePathChooser::setInstance(nullptr);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), CertificateState::kSaveFailed);
        QVERIFY(opener.opened.isEmpty());
    }

    // ----- the lesson page -----

    void lockedLessonAndOtherFailures_data() {
        // A 423 on either the lesson or its comments gives kLocked; any other failure gives
        // kLoadFailed. The lesson reply is checked in the rows where it fails and where it
        // succeeds.
        QTest::addColumn<int>("lessonStatus");
        QTest::addColumn<int>("commentsStatus");
        QTest::addColumn<QString>("error");
        QTest::newRow("423 on the lesson") << 423 << 200 << CourseLessonState::kLocked;
        QTest::newRow("423 on the comments") << 200 << 423 << CourseLessonState::kLocked;
        QTest::newRow("404") << 404 << 200 << CourseLessonState::kLoadFailed;
        QTest::newRow("500 on the comments") << 200 << 500 << CourseLessonState::kLoadFailed;
    }
    // Whichever request fails, the page stays not loaded and keeps the course title set in make()
    // as its title.
    void lockedLessonAndOtherFailures() {
        QFETCH(int, lessonStatus);
        QFETCH(int, commentsStatus);
        QFETCH(QString, error);
        Lesson l;
        l.server.onJson("GET", "/v1/course/lesson/l1", lessonStatus,
                        lessonStatus == 200 ? R"({"lesson":{"title":"Đọc"}})" : R"({"error":"locked"})");
        l.server.onJson("GET", "/v1/course/lesson/l1/comments", commentsStatus,
                        commentsStatus == 200 ? R"({"comments":[]})" : R"({"error":"locked"})");
        l.make();
        QVERIFY(l.settled());
        QCOMPARE(l.state->error(), error);
        QCOMPARE(l.state->pageTitle(), QStringLiteral("Ngữ pháp"));
        QVERIFY(!l.state->loaded());
    }

    void loadsLessonThenComments() {
        // The comments GET comes only after the lesson GET, and the recorded list has just these
        // two, in this order.
        Lesson l;
        l.serve({{"lesson", {{"title", "Đọc"}, {"type", "reading"}}}});
        l.make();
        QVERIFY(l.settled());
        QCOMPARE(targets(l.server),
                 QStringList({"GET /v1/course/lesson/l1", "GET /v1/course/lesson/l1/comments"}));
        QCOMPARE(l.state->pageTitle(), QStringLiteral("Đọc"));
    }

    void lessonTexts_data() {
        // A video label appears only for a video with a non-empty url, so a reading's url is
        // ignored. The words line needs a termCount above 0. A lesson without a title falls back
        // to "Mục học".
        QTest::addColumn<QByteArray>("lesson");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QString>("words");
        QTest::newRow("video with url")
            << QByteArray(R"({"title":"Xem","type":"video","url":"https:\/\/v.example/1"})") << "Xem"
            << "play_circle"
            << "Mở video: https://v.example/1"
            << "";
        QTest::newRow("video with empty url")
            << QByteArray(R"({"title":"Xem","type":"video","url":""})") << "Xem"
            << "play_circle"
            << ""
            << "";
        QTest::newRow("reading with url")
            << QByteArray(R"({"title":"Đọc","type":"reading","url":"https:\/\/x.example"})") << "Đọc"
            << "article"
            << ""
            << "";
        QTest::newRow("vocab with words")
            << QByteArray(R"({"title":"Từ","type":"vocab","termCount":8})") << "Từ"
            << "style"
            << ""
            << "📚 8 từ đã vào tab Ôn tập.";
        QTest::newRow("termCount 0") << QByteArray(R"({"type":"vocab","termCount":0})") << "Mục học"
                                     << "style"
                                     << ""
                                     << "";
        QTest::newRow("termCount missing, other kind") << QByteArray(R"({"type":"podcast"})") << "Mục học"
                                                       << "description"
                                                       << ""
                                                       << "";
    }
    void lessonTexts() {
        QFETCH(QByteArray, lesson);
        QFETCH(QString, title);
        QFETCH(QString, icon);
        QFETCH(QString, video);
        QFETCH(QString, words);
        Lesson l;
        // Each row's lesson object is wrapped as {"lesson": ...}, with the default empty comments
        // list.
        l.serve({{"lesson", Json::parse(lesson.toStdString())}});
        l.make();
        QVERIFY(l.settled());
        QCOMPARE(l.state->pageTitle(), title);
        QCOMPARE(l.state->kindIcon(), icon);
        QCOMPARE(l.state->videoLabel(), video);
        QCOMPARE(l.state->wordsLine(), words);
        QVERIFY(l.state->quizzes().isEmpty());
    }

    // Only web addresses leave the application; a file: link never does.
    void videoOpensOnlyWebAddresses_data() {
        // Only http and https URLs with a host reach the link opener. A file: or javascript:
        // scheme, an https URL with no host, and a relative path all give no call.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://learn.example/v?id=1" << true;
        QTest::newRow("http") << "http://learn.example/v" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https:///x" << false;
        QTest::newRow("relative") << "/v1/video" << false;
    }
    // The opener is created before the lesson, so it already records when openVideo() is called.
    void videoOpensOnlyWebAddresses() {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        FakeLinkOpener opener;
        Lesson l;
        l.serve({{"lesson", {{"type", "video"}, {"url", url.toStdString()}}}});
        l.make();
        QVERIFY(l.settled());
        l.state->openVideo();
        QCOMPARE(opener.opened.size(), opened ? 1 : 0);
        // When a URL is opened, it is the one from the lesson, parsed by QUrl, unchanged.
        if (opened) QCOMPARE(opener.opened.at(0), QUrl(url));
    }

    void commentsHeaders_data() {
        // The header is "name · HH:mm d/M/yyyy" in the process zone, UTC here. 1741178400000 is 12
        // h 40 min after 5 March 2025 00:00 UTC, giving 12:40. The ISO time 19:05 at +07:00 is
        // 12:05 UTC. Unreadable text leaves the time empty, and a missing name prints the JSON
        // null text.
        QTest::addColumn<QByteArray>("comment");
        QTest::addColumn<QString>("header");
        QTest::newRow("epoch milliseconds")
            << QByteArray(R"({"name":"Hoa","createdAt":1741178400000,"body":"Hay"})")
            << "Hoa · 12:40 5/3/2025";
        QTest::newRow("ISO text with zone")
            << QByteArray(R"({"name":"Minh","createdAt":"2025-03-05T19:05:00+07:00"})")
            << "Minh · 12:05 5/3/2025";
        QTest::newRow("unreadable time") << QByteArray(R"({"name":"An","createdAt":"hôm qua"})") << "An · ";
        QTest::newRow("no time, no name") << QByteArray(R"({"body":"x"})") << "null · ";
    }
    // Only the first comment's header is read; the lesson itself is a minimal one.
    void commentsHeaders() {
        QFETCH(QByteArray, comment);
        QFETCH(QString, header);
        Lesson l;
        l.serve({{"lesson", {{"title", "A"}}}}, Json::array({Json::parse(comment.toStdString())}));
        l.make();
        QVERIFY(l.settled());
        QCOMPARE(rowOf(l.state->comments(), 0).value("header").toString(), header);
    }

    void blankCommentSendsNothing() {
        // Text of only spaces and tabs sends nothing and is left in the field untouched. The 100
        // ms wait gives a wrongly sent request time to reach the server before counting.
        Lesson l;
        l.serve({{"lesson", {{"title", "A"}}}});
        l.make();
        QVERIFY(l.settled());
        l.state->setCommentText(QStringLiteral("   \t "));
        l.state->post();
        QTest::qWait(100);
        QCOMPARE(l.posts(), 0);
        QCOMPARE(l.state->commentText(), QStringLiteral("   \t "));
    }

    // The comments route is changed only after the first load, so the initial list is empty and
    // the single row seen later can only come from the reload after posting.
    void postSendsTrimmedAndShowsTheNewList() {
        Lesson l;
        l.serve({{"lesson", {{"title", "A"}}}});
        l.server.onJson("POST", "/v1/course/lesson/l1/comments", 201, R"({})");
        l.make();
        QVERIFY(l.settled());
        l.server.onJson("GET", "/v1/course/lesson/l1/comments", 200,
                        R"({"comments":[{"name":"demo","createdAt":0,"body":"Hay quá"}]})");
        l.state->setCommentText(QStringLiteral("  Hay quá \n"));
        l.state->post();
        QCOMPARE(l.state->commentText(), QString()); // cleared at once
        QTRY_COMPARE(l.state->comments().size(), 1);
        QCOMPARE(l.posts(), 1);
        // The reload GET follows the POST, so the second-to-last request is the POST. Its body
        // holds the trimmed text under "body".
        QCOMPARE(l.server.requests().at(l.server.requests().size() - 2).body,
                 QByteArray(R"({"body":"Hay quá"})"));
        QCOMPARE(rowOf(l.state->comments(), 0).value("body").toString(), QStringLiteral("Hay quá"));
    }

    // A failed post puts the trimmed text back, but never over what was typed meanwhile.
    void failedPost_data() {
        QTest::addColumn<QString>("typedMeanwhile");
        QTest::addColumn<QString>("field");
        QTest::newRow("field still empty") << ""
                                           << "Câu hỏi";
        QTest::newRow("new text kept") << "câu khác"
                                       << "câu khác";
    }
    // The 413 reply is delayed 300 ms so the field can be edited while the post is under way. On
    // failure one non-empty notice is shown. The trimmed "Câu hỏi" returns only if the field is
    // still empty; otherwise the newer text stays.
    void failedPost() {
        QFETCH(QString, typedMeanwhile);
        QFETCH(QString, field);
        Lesson l;
        l.serve({{"lesson", {{"title", "A"}}}});
        FakeServer::Reply slow;
        slow.status = 413;
        slow.body = R"({"error":"comment_too_long"})";
        slow.delayMs = 300;
        l.server.on("POST", "/v1/course/lesson/l1/comments", slow);
        l.make();
        QVERIFY(l.settled());
        l.state->setCommentText(QStringLiteral("  Câu hỏi  "));
        l.state->post();
        if (!typedMeanwhile.isEmpty()) l.state->setCommentText(typedMeanwhile);
        QTRY_COMPARE(l.notices->count(), 1);
        QVERIFY(!l.notices->at(0).at(0).toString().isEmpty());
        QCOMPARE(l.state->commentText(), field);
    }

    // No flag guards a post: a second one goes out while the first is under way.
    void secondPostIsNotBlocked() {
        // Both posts go out before either reply, since each takes 300 ms. Two POSTs are counted
        // even though the first has not finished.
        Lesson l;
        l.serve({{"lesson", {{"title", "A"}}}});
        FakeServer::Reply slow;
        slow.status = 201;
        slow.body = "{}";
        slow.delayMs = 300;
        l.server.on("POST", "/v1/course/lesson/l1/comments", slow);
        l.make();
        QVERIFY(l.settled());
        l.state->setCommentText(QStringLiteral("một"));
        l.state->post();
        l.state->setCommentText(QStringLiteral("hai"));
        l.state->post();
        QTRY_COMPARE(l.posts(), 2);
    }

    void commentIsBoundedTo2000() {
        // Text longer than 2000 characters is cut to 2000 when set, here from 2100.
        Lesson l;
        l.serve({{"lesson", {{"title", "A"}}}});
        l.make();
        QVERIFY(l.settled());
        l.state->setCommentText(QString(2100, u'a'));
        QCOMPARE(l.state->commentText().size(), 2000);
    }

    void quizzes() {
        // Subtitles: an open quiz shows its maximum and "Chưa làm", and a done one shows
        // score/maximum with a tick. 2.0 keeps its decimal. takeQuiz on a done quiz emits nothing.
        // A quiz without a title is offered as "Bài " plus the lesson title. The numeric id 5
        // reaches the signal as "5".
        Lesson l;
        l.serve({{"lesson", {{"title", "KT"}, {"type", "quiz"}}},
                 {"tests",
                  {{{"id", 5}, {"title", "Cuối khóa"}, {"done", false}, {"maxScore", 4}},
                   {{"id", "6"}, {"title", "Đã làm"}, {"done", true}, {"score", 3.5}, {"maxScore", 4}},
                   {{"id", "7"}, {"maxScore", 2.0}}}}});
        l.make();
        QVERIFY(l.settled());
        const QVariantList rows = l.state->quizzes();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rowOf(rows, 0).value("subtitle").toString(), QStringLiteral("4 điểm · Chưa làm"));
        QCOMPARE(rowOf(rows, 1).value("subtitle").toString(), QStringLiteral("✓ 3.5/4"));
        QCOMPARE(rowOf(rows, 2).value("subtitle").toString(), QStringLiteral("2.0 điểm · Chưa làm"));

        l.state->takeQuiz(1); // done: nothing
        QCOMPARE(l.tests->count(), 0);
        l.state->takeQuiz(2);
        QCOMPARE(l.tests->count(), 1);
        QCOMPARE(l.tests->at(0).at(1).toString(), QStringLiteral("Bài KT"));
        l.state->takeQuiz(0);
        QCOMPARE(l.tests->count(), 2);
        QCOMPARE(l.tests->at(1).at(0).toString(), QStringLiteral("5"));
        QCOMPARE(l.tests->at(1).at(1).toString(), QStringLiteral("Cuối khóa"));

        // Returning from the quiz reloads the lesson, which now shows it done.
        l.serve({{"lesson", {{"title", "KT"}, {"type", "quiz"}}},
                 {"tests",
                  {{{"id", 5}, {"title", "Cuối khóa"}, {"done", true}, {"score", 4}, {"maxScore", 4}}}}});
        l.tests->at(1).at(2).value<PageReturn *>()->finish();
        QTRY_COMPARE(rowOf(l.state->quizzes(), 0).value("done").toBool(), true);
        QCOMPARE(rowOf(l.state->quizzes(), 0).value("subtitle").toString(), QStringLiteral("✓ 4/4"));
    }
};

// QTEST_MAIN builds the application object and runs each private slot as a test, with its _data
// rows where present.
QTEST_MAIN(TestCourseStates)
#include "tst_course_states.moc"
