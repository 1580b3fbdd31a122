// The mock-exam tab's state against a real HTTP server on loopback: the paper list and its
// filter, starting, the paper's rows and answers, marking and its failures, the score rows, and
// opening the practice pages through a fake browser launcher.
#include "api_fixture.h"
#include "browser_launcher_fake.h"
#include "exam_json.h"
#include "exam_screen_state.h"
#include "web_base.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace orvi;
using namespace orvi::test;

namespace {

// Tests ExamScreenState without QML: each test builds a Screen fixture, points routes of the
// fixture's loopback server at canned replies, calls the state's methods, and waits until neither
// loading nor submitting is set. Screen installs its own Api as the global instance before the
// state exists, and removes it only after the state and the notice spy are gone. take starts paper
// "p1" and returns true only once the view reaches "taking", so most tests reach a paper in one
// call. The remaining tests cover chooseWebBase, which picks the site address from arguments,
// environment, a built-in value and the API base.
QByteArray bytes(const Json &json) {
    return QByteArray::fromStdString(json.dump());
}

// Adds one for each recorded request whose method and target both match.
int count(const FakeServer &server, const QByteArray &method, const QByteArray &target) {
    int n = 0;
    for (const auto &r : server.requests())
        n += r.method == method && r.target == target;
    return n;
}

// Collects the title of each listed paper, so tests can compare lists by title.
QStringList titles(const QVariantList &papers) {
    QStringList out;
    for (const QVariant &p : papers)
        out << p.toMap().value("title").toString();
    return out;
}

// Api::setInstance comes before the state is made, since the state uses the global Api.
struct Screen : ApiFixture {
    std::unique_ptr<ExamScreenState> state;
    std::unique_ptr<QSignalSpy> notices;
    Screen() {
        Api::setInstance(&api);
        state = std::make_unique<ExamScreenState>();
        notices = std::make_unique<QSignalSpy>(state.get(), &ExamScreenState::notice);
    }
    ~Screen() {
        // The spy is connected to the state, so it is dropped first.
        notices.reset();
        state.reset();
        Api::setInstance(nullptr);
    }
    // Serves the paper list for one exam type, optionally after a delay in milliseconds, which
    // lets tests watch the loading state.
    void list(const QByteArray &type, const Json &papers, int delayMs = 0) {
        FakeServer::Reply r;
        r.body = bytes({{"papers", papers}});
        r.delayMs = delayMs;
        server.on("GET", "/v1/exams?type=" + type, r);
    }
    void startReply(const QByteArray &id, const Json &answer, int status = 200) {
        server.onJson("POST", "/v1/exams/" + id + "/start", status, bytes(answer));
    }
    bool settled() {
        // Returns false if ten seconds pass with a request still pending.
        return QTest::qWaitFor([&] { return !state->loading() && !state->submitting(); }, 10000);
    }
    // Starts paper "p1" with the given paper and attempt "a1".
    bool take(const Json &paper, const Json &attempt = "a1") {
        Json answer{{"paper", paper}};
        // A null attempt leaves attemptId out of the reply altogether.
        if (!attempt.is_null()) answer["attemptId"] = attempt;
        startReply("p1", answer);
        state->start("p1");
        // False when starting failed or the view did not change to "taking".
        return settled() && state->view() == "taking";
    }
    Json lastBody(const QByteArray &target) const {
        // Walks the requests newest first, so the last body sent to the target is returned;
        // nullptr if there was none.
        for (auto it = server.requests().crbegin(); it != server.requests().crend(); ++it)
            if (it->target == target) return Json::parse(it->body.toStdString());
        return nullptr;
    }
};

// One reading section holding one part; extra keys are merged into the part and override its
// defaults.
Json onePart(const Json &questions, const Json &extra = Json::object()) {
    Json part{{"title", "Part 1"}, {"questions", questions}};
    part.update(extra);
    return Json{{"title", "Paper"}, {"sections", Json::array({{{"skill", "reading"}, {"parts", {part}}}})}};
}

} // namespace

class TestExamStates : public QObject {
    Q_OBJECT
private slots:
    void publishedPapersAreListed_data();
    void publishedPapersAreListed();
    void switchingTypeShowsSpinnerThenTheNewList();
    void anAnswerForAnOldTypeIsDropped();
    void failedListKeepsPapersAndSaysSo();
    void failedStartStaysOnTheList_data();
    void failedStartStaysOnTheList();
    void questionKindsGetTheirControls_data();
    void questionKindsGetTheirControls();
    void partsShowOnlyWhatTheyHold();
    void answersAreStoredAsTheTableSays();
    void untouchedPaperSendsAnEmptyMap();
    void noAttemptIdMeansNoSubmission();
    void scoreRowsAndNumbers_data();
    void scoreRowsAndNumbers();
    void failedSubmissionKeepsAnswersAndTellsTheList();
    void restartedPaperBeginsEmpty();
    void reviewListsWrongFirstAndEachTask();
    void goingBackDropsALateResult();
    void openUrlFallbacks_data();
    void openUrlFallbacks();
    void plainHttpWebBaseIsRefusedOffLoopback();
    void webBaseComesFromArgumentEnvironmentThenBuild();
    void loopbackApiBaseLendsItsOrigin_data();
    void loopbackApiBaseLendsItsOrigin();
    void aSuccessfulRetryClearsTheMarkingError();
    void failedSwitchKeepsTheEarlierList();
    void backArrowAsksWhenAnswersWouldBeLost_data();
    void backArrowAsksWhenAnswersWouldBeLost();
};

void TestExamStates::publishedPapersAreListed_data() {
    QTest::addColumn<QByteArray>("papers");
    QTest::addColumn<QStringList>("listed");
    // Only 1, true and 1.0 count as published; the string "1", a missing flag, 0, false and null
    // are all left out.
    QTest::newRow("flags")
        << QByteArray(R"([{"id":1,"title":"one","published":1},{"id":2,"title":"true","published":true},
        {"id":3,"title":"text one","published":"1"},{"id":4,"title":"missing"},{"id":5,"title":"zero","published":0},
        {"id":6,"title":"false","published":false},{"id":7,"title":"real one","published":1.0},{"id":8,"title":"null","published":null}])")
        << QStringList{"one", "true", "real one"};
    QTest::newRow("order kept")
        << QByteArray(R"([{"id":"b","title":"B","published":1},{"id":"a","title":"A","published":1}])")
        << QStringList{"B", "A"};
    QTest::newRow("none") << QByteArray("[]") << QStringList{};
}

void TestExamStates::publishedPapersAreListed() {
    QFETCH(QByteArray, papers);
    QFETCH(QStringList, listed);
    Screen s;
    s.list("toeic", Json::parse(papers.toStdString()));
    s.state->loadPapers();
    QVERIFY(s.settled());
    QCOMPARE(titles(s.state->papers()), listed);
    QCOMPARE(s.state->error(), QString());
}

void TestExamStates::switchingTypeShowsSpinnerThenTheNewList() {
    Screen s;
    s.list(
        "toeic",
        Json::parse(R"([{"id":7,"title":"T","targetLevel":"TOEIC 600+","timeLimitMin":120,"published":1}])"));
    // The IELTS reply is delayed 200 ms so that loading can be seen right after the switch.
    s.list("ielts", Json::array(), 200);
    s.state->loadPapers();
    QVERIFY(s.settled());
    const QVariantMap first = s.state->papers().value(0).toMap();
    QCOMPARE(first.value("id").toString(), QString("7"));
    QCOMPARE(first.value("subtitle").toString(), QString("TOEIC 600+ · 120 phút"));

    s.state->selectType("ielts");
    QCOMPARE(s.state->type(), QString("ielts"));
    QVERIFY(s.state->loading());
    QVERIFY(s.settled());
    QVERIFY(s.state->papers().isEmpty());
    QCOMPARE(count(s.server, "GET", "/v1/exams?type=ielts"), 1);
}

void TestExamStates::anAnswerForAnOldTypeIsDropped() {
    Screen s;
    // The TOEIC reply is delayed 400 ms, so it arrives after the IELTS list has already been
    // shown.
    s.list("toeic", Json::parse(R"([{"id":1,"title":"TOEIC paper","published":1}])"), 400);
    s.list("ielts", Json::parse(R"([{"id":2,"title":"IELTS paper","published":1}])"));
    s.state->loadPapers();
    s.state->selectType("ielts");
    QVERIFY(s.settled());
    QTest::qWait(600); // the TOEIC answer has come by now
    QCOMPARE(titles(s.state->papers()), QStringList{"IELTS paper"});
    QVERIFY(!s.state->loading());
}

void TestExamStates::failedListKeepsPapersAndSaysSo() {
    Screen s;
    s.list("toeic", Json::parse(R"([{"id":1,"title":"kept","published":1}])"));
    s.state->loadPapers();
    QVERIFY(s.settled());
    // Replaces the route, so the second load gets the failure while the first list is still on
    // show.
    s.server.onJson("GET", "/v1/exams?type=toeic", 500, R"({"error":"boom"})");
    s.state->loadPapers();
    QVERIFY(s.settled());
    QCOMPARE(s.state->error(), ExamScreenState::kListFailed);
    QCOMPARE(titles(s.state->papers()), QStringList{"kept"});
}

void TestExamStates::failedStartStaysOnTheList_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    // Each row is a start that must fail: a server error, no paper, a paper that is not an object,
    // and an attemptId that is a number.
    QTest::newRow("server error") << 500 << QByteArray(R"({"error":"x"})");
    QTest::newRow("paper missing") << 200 << QByteArray(R"({"attemptId":"a"})");
    QTest::newRow("paper not an object") << 200 << QByteArray(R"({"paper":[1],"attemptId":"a"})");
    QTest::newRow("attemptId a number") << 200 << QByteArray(R"({"paper":{},"attemptId":5})");
}

void TestExamStates::failedStartStaysOnTheList() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    Screen s;
    s.server.onJson("POST", "/v1/exams/p1/start", status, body);
    s.state->start("p1");
    QVERIFY(s.state->loading());
    QVERIFY(s.settled());
    QCOMPARE(s.state->view(), QString("list"));
    QCOMPARE(s.state->error(), ExamScreenState::kStartFailed);
    QVERIFY(!s.state->hasAttempt());
}

void TestExamStates::questionKindsGetTheirControls_data() {
    QTest::addColumn<QByteArray>("question");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("hint");
    // A question without a kind is treated as multiple choice.
    QTest::newRow("kind missing") << QByteArray(R"({"id":1,"prompt":"p","options":["x","y"]})") << "radio"
                                  << QStringList{"A. x", "B. y"} << "";
    // Non-string options are shown as text, and radio options get letter prefixes.
    QTest::newRow("mcq") << QByteArray(R"({"id":1,"kind":"mcq","options":["a",2,true]})") << "radio"
                         << QStringList{"A. a", "B. 2", "C. true"} << "";
    QTest::newRow("truefalse from the server")
        << QByteArray(R"({"id":1,"kind":"truefalse","options":["Đúng","Sai","Không có"]})") << "radio"
        << QStringList{"A. Đúng", "B. Sai", "C. Không có"} << "";
    // Dropdown options have no letters, and the hint is the empty choice.
    QTest::newRow("matching") << QByteArray(R"({"id":1,"kind":"matching","options":["one","two"]})")
                              << "dropdown" << QStringList{"one", "two"} << "— Chọn —";
    QTest::newRow("essay") << QByteArray(R"({"id":1,"kind":"essay"})") << "lines" << QStringList{}
                           << "Viết bài của bạn…";
    QTest::newRow("speaking") << QByteArray(R"({"id":1,"kind":"speaking"})") << "lines" << QStringList{}
                              << "Gõ hoặc dùng mic bàn phím để nói…";
    // Any kind not listed above gets a single line.
    QTest::newRow("other kind") << QByteArray(R"({"id":1,"kind":"fill"})") << "line" << QStringList{}
                                << "Câu trả lời…";
}

void TestExamStates::questionKindsGetTheirControls() {
    QFETCH(QByteArray, question);
    QFETCH(QString, control);
    QFETCH(QStringList, options);
    QFETCH(QString, hint);
    Screen s;
    QVERIFY(s.take(onePart(Json::array({Json::parse(question.toStdString())}))));
    const auto &rows = s.state->rows()->rows();
    // The reading section gives a section row and "Part 1" a part title row, so the question is
    // the third row.
    QCOMPARE(rows.size(), 3); // heading, part title, question
    QCOMPARE(rows[2].kind, QString("question"));
    // A numeric question id becomes the string "1".
    QCOMPARE(rows[2].questionId, QString("1"));
    QCOMPARE(rows[2].control, control);
    QCOMPARE(rows[2].options, options);
    QCOMPARE(rows[2].hint, hint);
}

void TestExamStates::partsShowOnlyWhatTheyHold() {
    Screen s;
    const Json paper = Json::parse(R"({"title":"P","sections":[
        {"skill":"listening","parts":[{"title":"","instructions":"Listen.","audioUrl":"","passage":"Text","questions":[]},
                                      {"audioUrl":"http://127.0.0.1:1/a.wav"}]},
        {"title":"Reading & more","skill":"reading"},
        {"parts":[{"title":"T"}]}]})");
    QVERIFY(s.take(paper));
    QStringList shown;
    for (const auto &r : s.state->rows()->rows())
        shown << r.kind + ":" + (r.kind == u"audio" ? r.audioUrl : r.text);
    // The section shows its skill in capitals unless it has a title. Empty titles, audio URLs and
    // question lists add no rows, and a section with neither title nor skill adds none for itself.
    QCOMPARE(shown, (QStringList{"section:LISTENING", "instructions:Listen.", "passage:Text",
                                 "audio:http://127.0.0.1:1/a.wav", "section:READING & MORE", "partTitle:T"}));

    // A paper without sections: only the top row and the submit button, which the view adds.
    Screen bare;
    // A paper without sections gives no rows at all.
    QVERIFY(bare.take(Json{{"title", "Empty"}}));
    QCOMPARE(bare.state->rows()->rowCount(), 0);
    QCOMPARE(bare.state->paperTitle(), QString("Empty"));
}

void TestExamStates::answersAreStoredAsTheTableSays() {
    Screen s;
    QVERIFY(s.take(onePart(
        Json::parse(R"([{"id":"q1","options":["a","b","c"]},{"id":2,"kind":"matching","options":["x","y"]},
        {"id":"e","kind":"essay"},{"id":"f","kind":"fill"},{"id":"g","kind":"fill"}])"))));
    ExamPaperModel *rows = s.state->rows();
    // Counts model updates so the test can check which setters redraw a row.
    QSignalSpy redraws(rows, &QAbstractItemModel::dataChanged);
    s.state->choose("q1", 2);
    // Rows are 0 section, 1 part title, 2 q1, 3 matching question "2", 4 essay "e".
    QCOMPARE(rows->data(rows->index(2), ExamPaperModel::SelectedRole).toInt(), 2);
    s.state->choose("2", 1);
    s.state->clearChoice("2");
    QCOMPARE(rows->data(rows->index(3), ExamPaperModel::SelectedRole).toInt(), -1);
    // Choosing q1, choosing "2" and clearing "2" make three updates.
    QCOMPARE(redraws.size(), 3);
    s.state->setText("e", "  two  words \n");
    s.state->setText("f", "x");
    s.state->setText("f", "");
    QCOMPARE(redraws.size(), 3); // typing never redraws
    // The row keeps the text exactly as typed; only the stored answer is trimmed.
    QCOMPARE(rows->data(rows->index(4), ExamPaperModel::RawTextRole).toString(), QString("  two  words \n"));
    // An index past the options is ignored, so q1 keeps "2".
    s.state->choose("q1", 7); // no such option
    // Choices are stored as strings, a cleared choice as "". Text is trimmed at the ends but not
    // inside, a text emptied after typing stays as "", and "g", never touched, is absent.
    QCOMPARE(QString::fromStdString(s.state->answers().dump()),
             QString(R"({"q1":"2","2":"","e":"two  words","f":""})"));

    s.server.onJson("POST", "/v1/exams/attempt/a1/submit", 200, R"({"scores":{"label":"ok"}})");
    s.state->submit();
    QVERIFY(s.settled());
    QCOMPARE(QString::fromStdString(s.lastBody("/v1/exams/attempt/a1/submit").dump()),
             QString(R"({"answers":{"q1":"2","2":"","e":"two  words","f":""}})"));
}

void TestExamStates::untouchedPaperSendsAnEmptyMap() {
    Screen s;
    QVERIFY(s.take(onePart(Json::parse(R"([{"id":1,"options":["a"]},{"id":2,"kind":"essay"}])"))));
    s.server.onJson("POST", "/v1/exams/attempt/a1/submit", 200, R"({"scores":{"total":10}})");
    s.state->submit();
    // Submitting is already set as soon as submit is called, before the reply.
    QVERIFY(s.state->submitting());
    QVERIFY(s.settled());
    QCOMPARE(QString::fromStdString(s.lastBody("/v1/exams/attempt/a1/submit").dump()),
             QString(R"({"answers":{}})"));
    QCOMPARE(s.state->view(), QString("result"));
}

void TestExamStates::noAttemptIdMeansNoSubmission() {
    // attemptId missing, or null: either way there is no attempt to hand in.
    for (const char *answer : {R"({"paper":{"title":"P"}})", R"({"paper":{"title":"P"},"attemptId":null})"}) {
        Screen s;
        s.server.onJson("POST", "/v1/exams/p1/start", 200, answer);
        s.state->start("p1");
        QVERIFY(s.settled());
        QCOMPARE(s.state->view(), QString("taking"));
        QVERIFY(!s.state->hasAttempt());
        // Clearing the start request means any request seen afterwards could only come from
        // submit.
        s.server.clearRequests();
        s.state->submit();
        QVERIFY(!s.state->submitting());
        // Gives a wrongly sent request time to reach the server before the check.
        QTest::qWait(100);
        QVERIFY(s.server.requests().isEmpty());
        QCOMPARE(s.state->view(), QString("taking"));
    }
}

void TestExamStates::scoreRowsAndNumbers_data() {
    QTest::addColumn<QByteArray>("scores");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("rows");
    // Integers stay integers and a whole-number float keeps its ".0", as in 5 against 5.0.
    QTest::newRow("numbers keep their kind")
        << QByteArray(R"({"a":5,"b":5.0,"c":6.5,"d":0.1,"e":100.0,"f":1234.5,"g":7.0,"h":-0.5,"i":990})")
        << "Kết quả"
        << QStringList{"a=5", "b=5.0", "c=6.5", "d=0.1", "e=100.0", "f=1234.5", "g=7.0", "h=-0.5", "i=990"};
    // Known keys get their own labels in the object's order. The label becomes the title, text,
    // boolean and list values are left out, and an unknown numeric key keeps its key as label.
    QTest::newRow("known keys, the object's order, text entries hidden")
        << QByteArray(R"({"overall":6.5,"label":"IELTS — Band 6.5","listening":7.0,"note":"good","reading":6,
            "writing":5.5,"speaking":6.0,"total":25,"flag":true,"list":[1],"bandX":3})")
        << "IELTS — Band 6.5"
        << QStringList{"Overall=6.5", "Nghe=7.0", "Đọc=6", "Viết=5.5", "Nói=6.0", "Tổng=25", "bandX=3"};
    // With no label the title falls back to the default.
    QTest::newRow("empty") << QByteArray("{}") << "Kết quả" << QStringList{};
}

void TestExamStates::scoreRowsAndNumbers() {
    QFETCH(QByteArray, scores);
    QFETCH(QString, title);
    QFETCH(QStringList, rows);
    Screen s;
    QVERIFY(s.take(onePart(Json::array())));
    s.server.on(
        "POST", "/v1/exams/attempt/a1/submit",
        FakeServer::Reply{200, {{"Content-Type", "application/json"}}, R"({"scores":)" + scores + "}"});
    s.state->submit();
    QVERIFY(s.settled());
    QCOMPARE(s.state->view(), QString("result"));
    QCOMPARE(s.state->scoreTitle(), title);
    QStringList shown;
    for (const QVariant &r : s.state->scoreRows())
        shown << r.toMap().value("label").toString() + "=" + r.toMap().value("value").toString();
    QCOMPARE(shown, rows);
}

void TestExamStates::failedSubmissionKeepsAnswersAndTellsTheList() {
    Screen s;
    s.list("toeic", Json::parse(R"([{"id":"p1","title":"Paper one","published":1}])"));
    s.state->loadPapers();
    QVERIFY(s.settled());
    QVERIFY(s.take(onePart(Json::parse(R"([{"id":"q","options":["a","b"]},{"id":"t","kind":"essay"}])"))));
    s.state->choose("q", 1);
    s.state->setText("t", "my essay");
    // A server error and a reply whose scores is not an object both count as failed marking.
    for (const QByteArray body : {QByteArray(R"({"error":"boom"})"), QByteArray(R"({"scores":"none"})")}) {
        s.server.onJson("POST", "/v1/exams/attempt/a1/submit", body.contains("boom") ? 500 : 200, body);
        s.notices->clear();
        s.state->submit();
        QVERIFY(s.settled());
        QCOMPARE(s.state->view(), QString("taking"));
        QCOMPARE(s.notices->size(), 1);
        QCOMPARE(s.notices->at(0).at(0).toString(), QString("Lỗi chấm bài, thử lại."));
        // The notice's second argument is 4000.
        QCOMPARE(s.notices->at(0).at(1).toInt(), 4000);
        // The answers survive each failed submission unchanged.
        QCOMPARE(QString::fromStdString(s.state->answers().dump()), QString(R"({"q":"1","t":"my essay"})"));
    }
    const int lists = count(s.server, "GET", "/v1/exams?type=toeic");
    // Leaving after failed marking shows the marking error on the list and keeps the earlier
    // papers without reloading them.
    s.state->backToList();
    QCOMPARE(s.state->view(), QString("list"));
    QCOMPARE(s.state->error(), QString("Lỗi chấm bài."));
    QCOMPARE(titles(s.state->papers()), QStringList{"Paper one"});
    QCOMPARE(count(s.server, "GET", "/v1/exams?type=toeic"), lists); // no reload
    // The next start clears it.
    QVERIFY(s.take(onePart(Json::array())));
    QCOMPARE(s.state->error(), QString());
}

void TestExamStates::restartedPaperBeginsEmpty() {
    Screen s;
    const Json paper = onePart(Json::parse(R"([{"id":"q","options":["a","b"]},{"id":"t","kind":"fill"}])"));
    QVERIFY(s.take(paper));
    s.state->choose("q", 0);
    s.state->setText("t", "abc");
    s.server.onJson("POST", "/v1/exams/attempt/a1/submit", 200, R"({"scores":{"total":1}})");
    s.state->submit();
    QVERIFY(s.settled());
    QCOMPARE(s.state->view(), QString("result"));
    s.state->backToList();
    // A new attempt, "a2", starts from an empty answer map, an unselected choice and empty text.
    QVERIFY(s.take(paper, "a2"));
    QCOMPARE(QString::fromStdString(s.state->answers().dump()), QString("{}"));
    QCOMPARE(s.state->rows()->data(s.state->rows()->index(2), ExamPaperModel::SelectedRole).toInt(), -1);
    QCOMPARE(s.state->rows()->rawText("t"), QString());
    QCOMPARE(*s.state->attemptId(), QString("a2"));
}

// The look back: the wrong and unanswered questions first, each group in the paper's order; a
// task's criteria as "band/max"; gone with the result, and nothing from a reply without one.
void TestExamStates::reviewListsWrongFirstAndEachTask() {
    Screen s;
    QVERIFY(s.take(onePart(Json::parse(R"([{"id":"q1","options":["a","b"]}])"))));
    const Json reply = Json::parse(R"({"scores":{"label":"x","reading":5},"review":{"questions":[
        {"id":"q1","prompt":"One","answer":"a","right":"a","correct":true},
        {"id":"q2","prompt":"Two","answer":"b","right":"c","correct":false},
        {"id":"q3","prompt":"Three","answer":"","right":"d","correct":false},
        {"id":"q4","prompt":"Four","answer":"e","right":"e","correct":true},
        "not an object"],
      "tasks":[{"id":"w1","prompt":"Write","words":42,"score":6.5,"criteria":[
        {"label":"Hoàn thành yêu cầu","band":3.5,"max":5,"feedback":"Bài mới có 42 từ."}]}]}})");
    s.server.onJson("POST", "/v1/exams/attempt/a1/submit", 200, QByteArray::fromStdString(reply.dump()));
    s.state->submit();
    QVERIFY(s.settled());
    QStringList order;
    for (const QVariant &q : s.state->reviewQuestions())
        order << q.toMap()["id"].toString() + (q.toMap()["correct"].toBool() ? "+" : "-");
    // q2 and q3 come before q1 and q4, and the entry that is not an object is dropped.
    QCOMPARE(order, (QStringList{"q2-", "q3-", "q1+", "q4+"}));
    QCOMPARE(s.state->reviewQuestions()[0].toMap()["right"].toString(), QString("c"));
    const QVariantList tasks = s.state->reviewTasks();
    QCOMPARE(tasks.size(), 1);
    // The task's score is shown as text.
    QCOMPARE(tasks[0].toMap()["score"].toString(), QString("6.5"));
    QCOMPARE(tasks[0].toMap()["words"].toInt(), 42);
    const QVariantMap criterion = tasks[0].toMap()["criteria"].toList()[0].toMap();
    QCOMPARE(criterion["band"].toString(), QString("3.5/5"));
    QCOMPARE(criterion["feedback"].toString(), QString("Bài mới có 42 từ."));

    // Leaving clears the review; a later result without a review stays empty.
    s.state->backToList();
    QVERIFY(s.state->reviewQuestions().isEmpty());
    QVERIFY(s.take(onePart(Json::array()), "a2"));
    s.server.onJson("POST", "/v1/exams/attempt/a2/submit", 200, R"({"scores":{"total":1}})");
    s.state->submit();
    QVERIFY(s.settled());
    QCOMPARE(s.state->view(), QString("result"));
    QVERIFY(s.state->reviewQuestions().isEmpty() && s.state->reviewTasks().isEmpty());
}

void TestExamStates::goingBackDropsALateResult() {
    Screen s;
    QVERIFY(s.take(onePart(Json::array())));
    // The reply is delayed 300 ms so that backToList happens while submitting.
    FakeServer::Reply slow{200, {{"Content-Type", "application/json"}}, R"({"scores":{"total":5}})", 300};
    s.server.on("POST", "/v1/exams/attempt/a1/submit", slow);
    s.state->submit();
    // settled waits for the late reply, which must not pull the view back to the result.
    s.state->backToList();
    QVERIFY(s.settled());
    QCOMPARE(s.state->view(), QString("list"));
}

void TestExamStates::openUrlFallbacks_data() {
    using O = FakeBrowserLauncher::Outcome;
    QTest::addColumn<int>("inApp");
    QTest::addColumn<QList<int>>("external");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("noticed");
    // The launcher logs each call as "app" or "external" followed by the address.
    const QString app = "app https://web.test/orvi/web/aptis-game.html";
    const QString ext = "external https://web.test/orvi/web/aptis-game.html";
    // Opened inside the app: nothing more is tried.
    QTest::newRow("opened inside") << int(O::Opened) << QList<int>{} << QStringList{app} << false;
    QTest::newRow("not inside: external, whatever it says")
        << int(O::NotOpened) << QList<int>{int(O::NotOpened)} << QStringList{app, ext} << false;
    QTest::newRow("inside fails: external")
        << int(O::Fails) << QList<int>{int(O::Opened)} << QStringList{app, ext} << false;
    QTest::newRow("external fails: once more")
        << int(O::NotOpened) << QList<int>{int(O::Fails), int(O::Opened)} << QStringList{app, ext, ext}
        << false;
    QTest::newRow("every browser fails")
        << int(O::NotOpened) << QList<int>{int(O::Fails)} << QStringList{app, ext, ext} << true;
    // Here a failed in-app attempt and one failed external call are enough for the notice.
    QTest::newRow("inside and external fail")
        << int(O::Fails) << QList<int>{int(O::Fails)} << QStringList{app, ext} << true;
}

void TestExamStates::openUrlFallbacks() {
    QFETCH(int, inApp);
    QFETCH(QList<int>, external);
    QFETCH(QStringList, calls);
    QFETCH(bool, noticed);
    FakeBrowserLauncher::Installed fake;
    fake.script->inApp = FakeBrowserLauncher::Outcome(inApp);
    fake.script->external.clear();
    for (int o : external)
        fake.script->external << FakeBrowserLauncher::Outcome(o);
    Screen s;
    // The trailing slash on the base is not doubled when the page path is added.
    s.state->setWebBase("https://web.test/");
    s.state->openUrl("/orvi/web/aptis-game.html");
    QCOMPARE(fake.script->calls, calls);
    QCOMPARE(s.notices->size(), noticed ? 1 : 0);
    if (noticed)
        QCOMPARE(s.notices->at(0).at(0).toString(),
                 QString("Không mở được. Vào trình duyệt: https://web.test/orvi/web/aptis-game.html"));
}

void TestExamStates::plainHttpWebBaseIsRefusedOffLoopback() {
    FakeBrowserLauncher::Installed fake;
    Screen s;
    // Plain HTTP on a non-loopback host is refused before any launcher call, with a notice that
    // mentions HTTPS.
    s.state->setWebBase("http://web.test");
    s.state->openUrl("/orvi/web/aptis-ws.html");
    QVERIFY(fake.script->calls.isEmpty());
    QCOMPARE(s.notices->size(), 1);
    QVERIFY(s.notices->at(0).at(0).toString().contains("HTTPS"));
    // Plain HTTP on loopback is allowed and goes to the in-app browser.
    s.state->setWebBase("http://127.0.0.1:8080");
    s.state->openUrl("/orvi/web/aptis-ws.html");
    QCOMPARE(fake.script->calls.value(0), QString("app http://127.0.0.1:8080/orvi/web/aptis-ws.html"));
}

void TestExamStates::webBaseComesFromArgumentEnvironmentThenBuild() {
    const QString built = "https://built.test";
    // The --web-base argument beats the environment, in both the spaced and the "=" form.
    QCOMPARE(chooseWebBase({"orvi", "--web-base", "https://arg.test"}, "https://env.test", built),
             QString("https://arg.test"));
    QCOMPARE(chooseWebBase({"orvi", "--web-base=https://arg.test"}, "", built), QString("https://arg.test"));
    // Other options are ignored, so the environment is used.
    QCOMPARE(chooseWebBase({"orvi", "--api-base", "https://api.test"}, "https://env.test", built),
             QString("https://env.test"));
    // --web-base without a value falls back to the built-in base when the environment is empty.
    QCOMPARE(chooseWebBase({"orvi", "--web-base"}, "", built), built);
}

// The development service serves the practice pages beside its API: run against it, the cards
// open its pages rather than the public site's.
void TestExamStates::loopbackApiBaseLendsItsOrigin_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("apiBase");
    QTest::addColumn<QString>("webBase");
    const QString built = "https://built.test";
    // A loopback API base lends its scheme, host and port, without its path, when neither option
    // nor environment sets the base.
    QTest::newRow("127.0.0.1") << QStringList{"orvi"} << ""
                               << "http://127.0.0.1:8787/v1"
                               << "http://127.0.0.1:8787";
    QTest::newRow("localhost, trailing slash") << QStringList{"orvi"} << ""
                                               << "http://localhost:9000/v1/"
                                               << "http://localhost:9000";
    QTest::newRow("IPv6 loopback") << QStringList{"orvi"} << ""
                                   << "http://[::1]:8080/v1"
                                   << "http://[::1]:8080";
    QTest::newRow("HTTPS on loopback, default port") << QStringList{"orvi"} << ""
                                                     << "https://127.0.0.1/v1"
                                                     << "https://127.0.0.1";
    // A non-loopback API and an empty one both keep the built-in base.
    QTest::newRow("a remote API keeps the built-in site") << QStringList{"orvi"} << ""
                                                          << "https://api.example.test/v1" << built;
    QTest::newRow("no API base") << QStringList{"orvi"} << ""
                                 << "" << built;
    QTest::newRow("the option wins") << QStringList{"orvi", "--web-base", "https://arg.test"} << ""
                                     << "http://127.0.0.1:8787/v1"
                                     << "https://arg.test";
    QTest::newRow("the environment wins") << QStringList{"orvi"} << "https://env.test"
                                          << "http://127.0.0.1:8787/v1"
                                          << "https://env.test";
}

void TestExamStates::loopbackApiBaseLendsItsOrigin() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(QString, apiBase);
    QFETCH(QString, webBase);
    QCOMPARE(chooseWebBase(arguments, environment, "https://built.test", apiBase), webBase);
    // The screen asks with the client's own base (the test server's, on loopback).
    Screen screen;
    // The fixture's client points at the loopback test server with a path, so the screen's base is
    // that URL without its path.
    const QUrl api(screen.api.baseUrl());
    QVERIFY(api.host() == u"127.0.0.1" && !api.path().isEmpty());
    QCOMPARE(screen.state->webBase(), api.adjusted(QUrl::RemovePath).toString());
}

void TestExamStates::aSuccessfulRetryClearsTheMarkingError() {
    Screen s;
    s.list("toeic", Json::parse(R"([{"id":"p1","title":"Paper one","published":1}])"));
    s.state->loadPapers();
    QVERIFY(s.settled());
    QVERIFY(s.take(onePart(Json::parse(R"([{"id":"q","options":["a","b"]}])"))));
    s.state->choose("q", 0);
    s.server.onJson("POST", "/v1/exams/attempt/a1/submit", 500, R"({"error":"boom"})");
    s.state->submit();
    QVERIFY(s.settled());
    // The first, failed submit leaves kSubmitFailed set.
    QCOMPARE(s.state->error(), ExamScreenState::kSubmitFailed);
    s.server.onJson("POST", "/v1/exams/attempt/a1/submit", 200, R"({"scores":{"total":5}})");
    s.state->submit();
    QVERIFY(s.settled());
    QCOMPARE(s.state->view(), QString("result"));
    // The successful retry clears the error, and the list shows none on return.
    QCOMPARE(s.state->error(), QString());
    s.state->backToList();
    QCOMPARE(s.state->error(), QString());
    QCOMPARE(titles(s.state->papers()), QStringList{"Paper one"});
}

void TestExamStates::failedSwitchKeepsTheEarlierList() {
    Screen s;
    s.list("toeic", Json::parse(R"([{"id":1,"title":"kept","published":1}])"));
    s.state->loadPapers();
    QVERIFY(s.settled());
    // The failing IELTS reply is delayed 200 ms so that the state in the middle of the switch can
    // be checked.
    FakeServer::Reply down{500, {{"Content-Type", "application/json"}}, R"({"error":"down"})", 200};
    s.server.on("GET", "/v1/exams?type=ielts", down);
    s.state->selectType("ielts");
    QCOMPARE(s.state->type(), QString("ielts"));
    QVERIFY(s.state->papers().isEmpty()); // not the TOEIC papers under the IELTS chip
    QVERIFY(!s.state->noPapers());        // the spinner, not "Chưa có đề cho loại này."
    QVERIFY(s.settled());
    QCOMPARE(s.state->error(), ExamScreenState::kListFailed);
    // On failure the type goes back to the type of the papers still shown.
    QCOMPARE(s.state->type(), QString("toeic")); // the chip of the papers still shown
    QCOMPARE(titles(s.state->papers()), QStringList{"kept"});
    QVERIFY(!s.state->noPapers());

    // With no list ever loaded there is nothing to go back to, and no list to call empty.
    Screen first;
    first.server.onJson("GET", "/v1/exams?type=toeic", 500, R"({"error":"down"})");
    first.server.onJson("GET", "/v1/exams?type=vstep", 500, R"({"error":"down"})");
    first.state->loadPapers();
    QVERIFY(first.settled());
    first.state->selectType("vstep");
    QVERIFY(first.settled());
    QCOMPARE(first.state->error(), ExamScreenState::kListFailed);
    QCOMPARE(first.state->type(), QString("vstep"));
    QVERIFY(!first.state->noPapers());
    // An empty list that did come says so.
    first.list("vstep", Json::array());
    first.state->selectType("vstep");
    QVERIFY(first.settled());
    QVERIFY(first.state->noPapers());
    QCOMPARE(first.state->error(), QString());
}

void TestExamStates::backArrowAsksWhenAnswersWouldBeLost_data() {
    // "e" leaves only spaces, which count as no answer once trimmed.
    QTest::addColumn<QString>("answered"); // c: a choice, t: a text, e: a text typed and erased
    QTest::addColumn<bool>("asks");
    QTest::newRow("untouched") << "" << false;
    QTest::newRow("a choice") << "c" << true;
    QTest::newRow("a text") << "t" << true;
    QTest::newRow("a text erased") << "e" << false;
}

void TestExamStates::backArrowAsksWhenAnswersWouldBeLost() {
    QFETCH(QString, answered);
    QFETCH(bool, asks);
    Screen s;
    QVERIFY(s.take(onePart(Json::parse(R"([{"id":"q","options":["a","b"]},{"id":"t","kind":"essay"}])"))));
    if (answered.contains('c')) s.state->choose("q", 1);
    if (answered.contains('t')) s.state->setText("t", "my essay");
    if (answered.contains('e')) {
        s.state->setText("t", "x");
        s.state->setText("t", "  ");
    }
    QVERIFY(!s.state->askingToLeave());
    // leave asks first only when some answer would be lost; otherwise it goes straight to the
    // list.
    s.state->leave();
    if (!asks) {
        QVERIFY(!s.state->askingToLeave());
        QCOMPARE(s.state->view(), QString("list"));
        return;
    }
    QVERIFY(s.state->askingToLeave());
    QCOMPARE(s.state->view(), QString("taking"));
    // "Ở lại": the paper and its answers stay.
    const std::string before = s.state->answers().dump();
    // Stay closes the question and keeps the view and the answers as they were.
    s.state->stay();
    QVERIFY(!s.state->askingToLeave());
    QCOMPARE(s.state->view(), QString("taking"));
    QCOMPARE(s.state->answers().dump(), before);
    // "Thoát": back to the list, and the next paper starts with no question pending.
    s.state->leave();
    QVERIFY(s.state->askingToLeave());
    // backToList after the question leaves and clears the pending question.
    s.state->backToList();
    QVERIFY(!s.state->askingToLeave());
    QCOMPARE(s.state->view(), QString("list"));
}

QTEST_MAIN(TestExamStates)
#include "tst_exam_states.moc"
