// The review's queue, grades, ring and confetti flag, against a real HTTP server on loopback.
#include "api_fixture.h"
#include "review_screen_state.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

// One due card in the shape the state reads: an id, plus a vocab object holding the term and the
// Vietnamese meaning.
Json card(const std::string &id, const std::string &term, const std::string &meaning = "nghĩa") {
    return {{"id", id}, {"vocab", {{"term", term}, {"meaningVi", meaning}}}};
}

// Builds n cards with ids c1..cn and terms word1..wordn, in that order, which the tests rely on to
// tell which card is on show.
Json cards(int n) {
    Json list = Json::array();
    for (int i = 1; i <= n; ++i)
        list.push_back(card("c" + std::to_string(i), "word" + std::to_string(i)));
    return list;
}

// The server is answered before the state is built, because building a ReviewScreenState starts a
// load straight away (loadFailures sees loading() true right after construction); the constructor
// then waits for that load to end.
struct Review : ApiFixture {
    std::unique_ptr<ReviewScreenState> state;

    // With the defaults, nothing is due and there is no streak.
    explicit Review(const Json &due = cards(0), const Json &stats = Json{{"dueToday", 0}, {"streak", 0}}) {
        Api::setInstance(&api);
        serve(due, stats);
        state = std::make_unique<ReviewScreenState>();
        (void)settle();
    }
    // The state is dropped first, while the Api instance it was built against is still installed.
    ~Review() {
        state.reset();
        Api::setInstance(nullptr);
    }
    // Can be called again in the middle of a test so the next load gets different answers;
    // dueDelayMs holds back only the due-cards answer, which lets tests finish a load out of order
    // or after the state is gone.
    void serve(const Json &due, const Json &stats, int dueDelayMs = 0) {
        FakeServer::Reply reply;
        reply.body = QByteArray::fromStdString(Json{{"cards", due}}.dump());
        reply.delayMs = dueDelayMs;
        server.on("GET", "/srs/due", reply);
        server.onJson("GET", "/srs/stats", 200, QByteArray::fromStdString(stats.dump()));
    }
    // Grade POSTs go to per-card paths that have no route, so they get this fallback reply;
    // calling it again replaces the reply for the next grade.
    void answerGrades(int status, int delayMs = 0) {
        FakeServer::Reply reply;
        reply.status = status;
        reply.body = status == 200 ? R"({"card":{}})" : R"({"error":"server_error"})";
        reply.delayMs = delayMs;
        server.setFallback(reply);
    }
    // True if loading ends within 10 s; nodiscard so that a stuck load fails the test instead of
    // passing quietly.
    [[nodiscard]] bool settle() {
        return QTest::qWaitFor([&] { return !state->loading(); }, 10000);
    }
    // Only grades are POSTed; loads are GETs, so this picks out the grade requests in the order
    // they were sent.
    QList<FakeServer::Request> grades() const {
        QList<FakeServer::Request> out;
        for (const auto &r : server.requests())
            if (r.method == "POST") out << r;
        return out;
    }
    // Reveals and grades the card on show, and waits for it to go.
    [[nodiscard]] bool gradeShown(const QString &grade) {
        // A grade has landed only once reviewed() rises by one, so the wait compares against the
        // count taken before sending.
        const int before = state->reviewed();
        state->reveal();
        state->grade(grade);
        return QTest::qWaitFor([&] { return state->reviewed() == before + 1; }, 10000);
    }
    // Shown as "done/goal" so that one string compares both ring values.
    QString ring() const { return QStringLiteral("%1/%2").arg(state->ringDone()).arg(state->ringGoal()); }
};

} // namespace

class TestReviewState : public QObject {
    Q_OBJECT
private slots:
    // The rows show the rules. The subtitle uses a numeric dueToday, cut to a whole number (3.9
    // gives 3), and otherwise the number of cards loaded. The ring goal is the reviewed count plus
    // that dueToday, treating a missing or non-number value as 0, and never going below 1: with no
    // count and 2 cards it is 0/1. A null streak reads as 0.
    void headerFromStatsAndCards_data() {
        QTest::addColumn<QByteArray>("stats");
        QTest::addColumn<int>("due");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("ring");
        QTest::addColumn<int>("streak");
        QTest::newRow("server's count")
            << QByteArray(R"({"dueToday":7,"streak":5})") << 2 << "7 thẻ cần ôn hôm nay"
            << "0/7" << 5;
        QTest::newRow("no count: the cards loaded")
            << QByteArray(R"({"streak":2})") << 2 << "2 thẻ cần ôn hôm nay"
            << "0/1" << 2;
        QTest::newRow("whole parts") << QByteArray(R"({"dueToday":3.9,"streak":4.7})") << 3
                                     << "3 thẻ cần ôn hôm nay"
                                     << "0/3" << 4;
        QTest::newRow("count not a number")
            << QByteArray(R"({"dueToday":"9","streak":null})") << 1 << "1 thẻ cần ôn hôm nay"
            << "0/1" << 0;
        QTest::newRow("nothing due") << QByteArray(R"({"dueToday":0,"streak":1})") << 0
                                     << "Bạn đã ôn hết hôm nay 🎉"
                                     << "0/1" << 1;
    }
    void headerFromStatsAndCards() {
        QFETCH(QByteArray, stats);
        QFETCH(int, due);
        Review r(cards(due), Json::parse(stats.toStdString()));
        QVERIFY(r.state->error().isEmpty());
        QVERIFY(r.state->hasStats());
        QTEST(r.state->subtitle(), "subtitle");
        QTEST(r.ring(), "ring");
        QTEST(r.state->streak(), "streak");
        QCOMPARE(r.state->cardCount(), due);
    }

    // Cards due then stats, one after the other; the ring counts each grade and the reload after
    // the last one brings fresh stats.
    void threeGradesThenTheReload() {
        // The load asks for the due cards first and the stats second, as the order of the two
        // recorded requests shows.
        Review r(cards(3), {{"dueToday", 3}, {"streak", 5}});
        r.answerGrades(200);
        QCOMPARE(r.server.requests().size(), 2);
        QCOMPARE(r.server.requests()[0].target, QByteArray("/v1/srs/due?limit=50"));
        QCOMPARE(r.server.requests()[1].target, QByteArray("/v1/srs/stats"));
        QCOMPARE(r.state->term(), QStringLiteral("word1"));
        QCOMPARE(r.ring(), QStringLiteral("0/3"));

        QVERIFY(r.gradeShown("ok"));
        QCOMPARE(r.grades().last().target, QByteArray("/v1/srs/c1/review"));
        QCOMPARE(QByteArray(r.grades().last().body), QByteArray(R"({"grade":"ok"})"));
        // The goal grows with each grade: 1 reviewed plus the server's 3 still due gives 1/4, and
        // after a second grade it is 2/5.
        QCOMPARE(r.ring(), QStringLiteral("1/4"));
        QCOMPARE(r.state->term(), QStringLiteral("word2"));
        QVERIFY(!r.state->revealed());
        // The subtitle keeps the server's count of 3 and does not drop to the 2 cards left.
        QCOMPARE(r.state->subtitle(), QStringLiteral("3 thẻ cần ôn hôm nay"));

        QVERIFY(r.gradeShown("forgot"));
        QCOMPARE(r.grades().last().target, QByteArray("/v1/srs/c2/review"));
        QCOMPARE(r.ring(), QStringLiteral("2/5"));

        // The answers are changed before the last grade because that grade sets off a reload. The
        // log is cleared so its indexes start at the grade.
        r.serve(cards(0), {{"dueToday", 0}, {"streak", 6}});
        r.server.clearRequests();
        QVERIFY(r.gradeShown("easy"));
        QVERIFY(r.settle());
        // Three requests: the last grade's POST, then due cards, then stats.
        QCOMPARE(r.server.requests().size(), 3);
        QCOMPARE(r.server.requests()[1].target, QByteArray("/v1/srs/due?limit=50"));
        QCOMPARE(r.server.requests()[2].target, QByteArray("/v1/srs/stats"));
        // After the reload, 3 reviewed plus 0 still due gives 3/3.
        QCOMPARE(r.ring(), QStringLiteral("3/3"));
        QCOMPARE(r.state->streak(), 6);
        QVERIFY(r.state->done());
        QVERIFY(r.state->celebrate());
        QCOMPARE(r.state->subtitle(), QStringLiteral("Bạn đã ôn hết hôm nay 🎉"));
    }

    void twoQuickGradesSendOne() {
        Review r(cards(2), {{"dueToday", 2}});
        // The grade answer is held back for 300 ms, so every later press arrives while the first
        // grade is still being sent.
        r.answerGrades(200, 300);
        r.state->reveal();
        QSignalSpy changes(r.state.get(), &ReviewScreenState::changed);
        r.state->grade("ok");
        r.state->grade("easy");
        r.state->gradeAt(0);
        r.state->swipe(-500);
        QVERIFY(r.state->busy());
        // While the grade is being sent, nothing that the screen reads has changed yet, so changed
        // has not fired.
        QCOMPARE(changes.size(), 0); // sending changes nothing on screen
        QTRY_COMPARE(r.state->reviewed(), 1);
        // Waits past the 300 ms delay, so a second POST, if one had been sent, would be in the log
        // by now.
        QTest::qWait(400);
        QCOMPARE(r.grades().size(), 1);
        QCOMPARE(QByteArray(r.grades().first().body), QByteArray(R"({"grade":"ok"})"));
        QCOMPARE(r.state->term(), QStringLiteral("word2"));
        QVERIFY(!r.state->busy());
    }

    // A press that comes right after a grade has landed finds the next card on its front: it grades
    // nothing, and the card waits to be turned.
    void theNextCardTakesNoGradeOnItsFront_data() {
        QTest::addColumn<QString>("press");
        QTest::newRow("button") << "grade";
        QTest::newRow("number key") << "gradeAt";
        QTest::newRow("never turned") << "first";
    }
    void theNextCardTakesNoGradeOnItsFront() {
        QFETCH(QString, press);
        Review r(cards(3), {{"dueToday", 3}});
        r.answerGrades(200);
        // The "first" row presses on the opening card, which has never been turned, instead of on
        // a card shown after a grade.
        if (press != "first") QVERIFY(r.gradeShown("ok"));
        const int sent = r.grades().size();
        QVERIFY(!r.state->revealed());
        if (press == "gradeAt")
            r.state->gradeAt(3);
        else
            r.state->grade("easy");
        // A press on the front of a card starts no send at all, so busy never goes up.
        QVERIFY(!r.state->busy());
        QTest::qWait(100);
        QCOMPARE(r.grades().size(), sent);
        QVERIFY(!r.state->revealed());
        // A landed grade removes its card from the count, 3 to 2; the "first" row graded nothing,
        // so it stays at 3.
        QCOMPARE(r.state->cardCount(), press == "first" ? 3 : 2);

        r.state->reveal();
        r.state->grade("hard");
        QTRY_COMPARE(r.grades().size(), sent + 1);
        QCOMPARE(QByteArray(r.grades().last().body), QByteArray(R"({"grade":"hard"})"));
    }

    // The speed of a drag as it ends: over its last 100 ms, so that the pace of the hand counts
    // and not the gap between its last two moves.
    void swipeSpeed_data() {
        // The rows pin the method. The distance is the last x minus the x of the latest sample at
        // or before end−100, or of the first sample if none is that old. It is divided by end
        // minus that sample's time. For the steady row: end 201 gives a cut at 101, so the sample
        // at 100 with x 4 is used, and (8−4)/(201−100) s.
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QList<int>>("xs");
        QTest::addColumn<int>("end");
        QTest::addColumn<double>("speed");
        QTest::newRow("steady 40 per second")
            << QList<int>{0, 50, 100, 150, 200} << QList<int>{0, 2, 4, 6, 8} << 201 << 4 * 1000.0 / 101;
        QTest::newRow("slow, a twitch at the end")
            << QList<int>{0, 50, 100, 150, 151} << QList<int>{0, 2, 4, 6, 8} << 152 << 6 * 1000.0 / 102;
        QTest::newRow("a quick flick, shorter than the window")
            << QList<int>{0, 5, 10, 15} << QList<int>{0, 25, 50, 75} << 16 << 75 * 1000.0 / 16;
        QTest::newRow("to the left") << QList<int>{0, 10, 20} << QList<int>{0, -20, -40} << 21
                                     << -40 * 1000.0 / 21;
        // At end 400 the newest sample at or before 300 is the last one itself, so the distance is
        // 0 and the drag counts as held still.
        QTest::newRow("fast, then held still")
            << QList<int>{0, 5, 10} << QList<int>{0, 50, 100} << 400 << 0.0;
        // One sample with end equal to its time leaves no elapsed time, and the speed is 0 instead
        // of a division by zero.
        QTest::newRow("no time at all") << QList<int>{7} << QList<int>{30} << 7 << 0.0;
    }
    void swipeSpeed() {
        QFETCH(QList<int>, times);
        QFETCH(QList<int>, xs);
        QFETCH(int, end);
        QFETCH(double, speed);
        QList<ReviewScreenState::DragSample> samples;
        for (qsizetype i = 0; i < times.size(); ++i)
            samples.append({times[i], double(xs[i])});
        QCOMPARE(ReviewScreenState::swipeSpeed(samples, end), speed);
    }

    void failedGradeKeepsTheCardTurned() {
        Review r(cards(2), {{"dueToday", 2}, {"streak", 1}});
        // Every grade now gets a 500 reply.
        r.answerGrades(500);
        r.state->reveal();
        QSignalSpy changes(r.state.get(), &ReviewScreenState::changed);
        QSignalSpy notices(r.state.get(), &ReviewScreenState::notice);
        r.state->grade("hard");
        QTRY_COMPARE(notices.size(), 1);
        QCOMPARE(notices[0][0].toString(), QStringLiteral("Lỗi lưu kết quả ôn — thử lại."));
        // The notice carries the message and 4000 as its second argument.
        QCOMPARE(notices[0][1].toInt(), 4000);
        QCOMPARE(changes.size(), 0);
        QVERIFY(!r.state->busy());
        QVERIFY(r.state->revealed());
        QCOMPARE(r.state->term(), QStringLiteral("word1"));
        QCOMPARE(r.state->cardCount(), 2);
        QCOMPARE(r.ring(), QStringLiteral("0/2"));
        QCOMPARE(r.state->subtitle(), QStringLiteral("2 thẻ cần ôn hôm nay"));

        // The same card can be graded again, and this time it goes.
        r.answerGrades(200);
        r.state->grade("hard");
        QTRY_COMPARE(r.state->reviewed(), 1);
        QCOMPARE(r.grades().size(), 2);
        QCOMPARE(r.grades()[1].target, QByteArray("/v1/srs/c1/review"));
    }

    // The confetti flag over a run of loads: only nothing due after a load that found cards.
    void celebratesOnlyAfterCards() {
        Review r; // nothing due on first open
        // Nothing was due on the first open, so the list is done but there is nothing to
        // celebrate.
        QVERIFY(r.state->done());
        QVERIFY(!r.state->celebrate());
        QVERIFY(!r.state->hasCard());

        r.state->load(); // "Tải lại", still nothing
        QVERIFY(r.settle());
        QVERIFY(!r.state->celebrate());

        r.serve(cards(1), {{"dueToday", 1}});
        r.state->load(); // "Tải lại" that finds a card shows it, on its front
        QVERIFY(r.settle());
        QVERIFY(!r.state->done());
        QVERIFY(!r.state->celebrate());
        QCOMPARE(r.state->term(), QStringLiteral("word1"));
        QVERIFY(!r.state->revealed());

        // A failed load between does not forget that the last good one found cards.
        r.server.onJson("GET", "/srs/stats", 500, R"({"error":"server_error"})");
        r.state->load();
        QVERIFY(r.settle());
        // The stats fail on this load, and the error is set; the flag that says the last good load
        // found cards is kept.
        QCOMPARE(r.state->error(), QStringLiteral("Không tải được dữ liệu. Kiểm tra mạng / máy chủ."));

        r.serve(cards(0), {{"dueToday", 0}});
        r.state->load();
        QVERIFY(r.settle());
        QVERIFY(r.state->error().isEmpty());
        QVERIFY(r.state->done());
        // Nothing due, and the last good load had a card: this is the one case that sets
        // celebrate.
        QVERIFY(r.state->celebrate());

        r.state->load(); // nothing again: the flag drops, so the next end can burst anew
        QVERIFY(r.settle());
        QVERIFY(!r.state->celebrate());
    }

    // A dueStatus of 0 stands for a 200 reply whose "cards" is not an array; every row expects the
    // same load error.
    void loadFailures_data() {
        QTest::addColumn<int>("dueStatus");
        QTest::addColumn<int>("statsStatus");
        QTest::newRow("due cards") << 500 << 200;
        QTest::newRow("stats") << 200 << 503;
        QTest::newRow("due cards of the wrong shape") << 0 << 200;
    }
    void loadFailures() {
        QFETCH(int, dueStatus);
        QFETCH(int, statsStatus);
        ApiFixture f;
        Api::setInstance(&f.api);
        if (dueStatus == 0)
            f.server.onJson("GET", "/srs/due", 200, R"({"cards":"none"})");
        else
            f.server.onJson("GET", "/srs/due", dueStatus, R"({"cards":[]})");
        f.server.onJson("GET", "/srs/stats", statsStatus, R"({"dueToday":1})");
        ReviewScreenState state;
        // Building the state starts the load, so loading is already true here.
        QVERIFY(state.loading());
        QTRY_VERIFY(!state.loading());
        QCOMPARE(state.error(), ReviewScreenState::kLoadFailed);

        // Retry shows the loading view again and clears the error.
        f.server.onJson("GET", "/srs/due", 200, R"({"cards":[{"id":"a","vocab":{"term":"apple"}}]})");
        f.server.onJson("GET", "/srs/stats", 200, R"({"dueToday":1})");
        state.load();
        // Starting a load clears the earlier error at once, before any answer comes back.
        QVERIFY(state.loading());
        QVERIFY(state.error().isEmpty());
        QTRY_VERIFY(!state.loading());
        QCOMPARE(state.term(), QStringLiteral("apple"));
        Api::setInstance(nullptr);
    }

    // Cards that cannot be shown or graded are left out; the rest keep the server's order.
    void cardsReadKeyByKey() {
        // Of these five cards, the one with no id, the one whose vocab is not an object, and the
        // one whose term is only blanks are dropped. That leaves the numeric id 42, read as the
        // text "42", followed by "z".
        const Json due = Json::array({
            {{"id", 42}, {"vocab", {{"term", "first"}, {"ipa", "/fɜːst/"}, {"sourceSentence", "Be first."}}}},
            {{"vocab", {{"term", "no id"}}}},
            {{"id", "x"}, {"vocab", "not an object"}},
            {{"id", "y"}, {"vocab", {{"term", "  "}}}},
            {{"id", "z"}, {"vocab", {{"term", "second"}, {"meaningVi", "thứ hai"}}}},
        });
        Review r(due, {{"dueToday", 5}});
        QCOMPARE(r.state->cardCount(), 2);
        QCOMPARE(r.state->cardId(), QStringLiteral("42"));
        QCOMPARE(r.state->ipa(), QStringLiteral("/fɜːst/"));
        // A card with no meaningVi shows an empty meaning instead of one taken from another card.
        QCOMPARE(r.state->meaningVi(), QString());
        // The source sentence is shown wrapped in double quotes; a card without one gives an empty
        // string.
        QCOMPARE(r.state->quotedSentence(), QStringLiteral("\"Be first.\""));
        r.answerGrades(200);
        QVERIFY(r.gradeShown("ok"));
        QCOMPARE(r.grades().last().target, QByteArray("/v1/srs/42/review"));
        QCOMPARE(r.state->term(), QStringLiteral("second"));
        QCOMPARE(r.state->ipa(), QString());
        QCOMPARE(r.state->meaningVi(), QStringLiteral("thứ hai"));
        QCOMPARE(r.state->quotedSentence(), QString());
    }

    // The rows set the thresholds. On the front, a speed of at least 100 in either direction turns
    // the card and a speed of 99 does nothing. On the back, −60 does nothing, while ±150 grades
    // the card: to the right is ok and to the left is hard. Swiping never grades a card that is
    // still on its front.
    void swipes_data() {
        QTest::addColumn<bool>("turned");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<bool>("revealedAfter");
        QTest::addColumn<QByteArray>("graded");
        QTest::newRow("slow on the front") << false << 99.0 << false << QByteArray();
        QTest::newRow("slow left on the front") << false << -99.0 << false << QByteArray();
        QTest::newRow("fast on the front turns it") << false << 100.0 << true << QByteArray();
        QTest::newRow("fast left on the front turns it") << false << -800.0 << true << QByteArray();
        QTest::newRow("slow on the back") << true << -60.0 << true << QByteArray();
        QTest::newRow("right on the back: ok") << true << 150.0 << false << QByteArray("ok");
        QTest::newRow("left on the back: hard") << true << -150.0 << false << QByteArray("hard");
    }
    void swipes() {
        QFETCH(bool, turned);
        QFETCH(double, velocity);
        QFETCH(QByteArray, graded);
        Review r(cards(2), {{"dueToday", 2}});
        r.answerGrades(200);
        if (turned) r.state->reveal();
        r.state->swipe(velocity);
        // Only a graded swipe has to wait for its answer; after it lands, the next card shows on
        // its front, so revealed is false.
        if (!graded.isEmpty()) QTRY_COMPARE(r.state->reviewed(), 1);
        // A short pause lets any unwanted POST reach the server before the log is checked.
        QTest::qWait(50);
        QTEST(r.state->revealed(), "revealedAfter");
        if (graded.isEmpty()) {
            QVERIFY(r.grades().isEmpty());
        } else {
            QCOMPARE(r.grades().size(), 1);
            QCOMPARE(r.grades().first().body, QByteArray(R"({"grade":")" + graded + R"("})"));
        }
    }

    void numberKeysGradeInButtonOrder() {
        QStringList order, labels, hints;
        // grades() gives the buttons in order, and gradeAt(i) picks the i-th one, so the number
        // keys follow the same order.
        for (const QVariant &g : ReviewScreenState::grades()) {
            order << g.toMap().value("grade").toString();
            labels << g.toMap().value("label").toString();
            hints << g.toMap().value("hint").toString();
        }
        QCOMPARE(order, QStringList({"forgot", "hard", "ok", "easy"}));
        QCOMPARE(labels, QStringList({"Quên", "Khó", "Ổn", "Dễ"}));
        QCOMPARE(hints, QStringList({"<10 phút", "", "", ""}));

        Review r(cards(3), {{"dueToday", 3}});
        r.answerGrades(200);
        r.state->reveal();
        // Indexes outside 0..3 are ignored and send nothing.
        r.state->gradeAt(4); // no fifth button
        r.state->gradeAt(-1);
        QTest::qWait(50);
        QVERIFY(r.grades().isEmpty());
        r.state->gradeAt(1);
        QTRY_COMPARE(r.state->reviewed(), 1);
        QCOMPARE(QByteArray(r.grades().first().body), QByteArray(R"({"grade":"hard"})"));
    }

    void speaksTheWordOnShow() {
        Review r(cards(2), {{"dueToday", 2}});
        QStringList said;
        // The speaker is swapped for a recorder, so speak() can be checked without audio; each
        // call says the term of the card on show.
        r.state->setSpeaker([&](const QString &text) { said << text; });
        r.state->speak();
        r.answerGrades(200);
        QVERIFY(r.gradeShown("ok"));
        r.state->speak();
        QCOMPARE(said, QStringList({"word1", "word2"}));
    }

    // Answers that arrive after the screen has gone touch nothing: no reload after the last grade,
    // no stats after the due cards.
    void answersAfterTheScreenWent() {
        auto gets = [](const FakeServer &server) {
            int n = 0;
            for (const auto &req : server.requests())
                n += req.method == "GET";
            return n;
        };
        {
            Review r(cards(1), {{"dueToday", 1}});
            // The grade answer is held back 200 ms so that the state is gone before it lands.
            r.answerGrades(200, 200);
            r.state->reveal();
            r.state->grade("ok");
            r.state.reset();
            QTRY_COMPARE(r.grades().size(), 1);
            QTest::qWait(350);
            // Only the two GETs from the opening load: the late grade answer did not start a
            // reload.
            QCOMPARE(gets(r.server), 2);
        }
        {
            Review r;
            // The due-cards answer is held back 200 ms, so the state is destroyed while this load
            // is still waiting.
            r.serve(cards(2), {{"dueToday", 2}}, 200);
            r.state->load();
            r.state.reset();
            QTest::qWait(350);
            // Two GETs from the opening load and one for due cards: stats are asked for only once
            // the due answer has arrived, and by then the state was gone.
            QCOMPARE(gets(r.server), 3);
        }
    }

    // A load started while another runs wins, whichever answers first.
    void latestLoadWins() {
        Review r(cards(0), {{"dueToday", 0}});
        // This load's due answer takes 400 ms; the load started 50 ms later is answered at once
        // and finishes first.
        r.serve(cards(3), {{"dueToday", 3}}, 400);
        r.state->load();
        QTest::qWait(50);
        r.serve(cards(1), {{"dueToday", 1}});
        r.state->load();
        QVERIFY(r.settle());
        QCOMPARE(r.state->cardCount(), 1);
        // Waits past the slow answer, which must not replace the newer load's single card or turn
        // loading back on.
        QTest::qWait(500);
        QCOMPARE(r.state->cardCount(), 1);
        QVERIFY(!r.state->loading());
    }
};

QTEST_MAIN(TestReviewState)
#include "tst_review_state.moc"
