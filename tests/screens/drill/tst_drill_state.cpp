// The drill's set and question cards, against a real HTTP server on loopback.
#include "api_fixture.h"
#include "clip_player_fake.h"
#include "drill_screen_state.h"
#include "question_card_state.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvi;
using namespace orvi::test;
using namespace std::chrono_literals;

namespace {

// Label of the next button on every card but the last; the tests compare it to nextLabel() on each
// card before the last one.
const QString kNext = QStringLiteral("Câu tiếp →");
// Label of the next button on the last card of a set, where moving on leads to the summary.
const QString kResults = QStringLiteral("Xem kết quả");

// Builds a multiple-choice record; answer is an index into options, so the default 0 means "is" is
// right and 1 means "are" is right.
Json choice(const std::string &id, int answer = 0) {
    return {{"id", id},
            {"type", "mcq"},
            {"skill", "grammar"},
            {"level", "B1"},
            {"prompt", "She ___ a teacher."},
            {"options", {"is", "are", "am", "be"}},
            {"answer", answer},
            {"explanationVi", "Chủ ngữ số ít đi với “is”."}};
}

// Builds an ordering record with no answer field; the tests show the pieces' given order is the
// right sentence, since correctSentence joins them in that order.
Json ordering(const std::string &id, Json pieces) {
    return {{"id", id},
            {"type", "order"},
            {"skill", "order"},
            {"level", "A2"},
            {"prompt", "Sắp xếp thành câu đúng."},
            {"options", std::move(pieces)}};
}

// Builds a listening record with no type field; audioUrl is set only for a non-empty address, so
// passing "" leaves the key out altogether.
Json listening(const std::string &id, const std::string &audioUrl) {
    Json item = {{"id", id},
                 {"skill", "listening"},
                 {"level", "B2"},
                 {"passage", "The train leaves at nine."},
                 {"prompt", "When does the train leave?"},
                 {"options", {"At eight", "At nine"}},
                 {"answer", 1}};
    if (!audioUrl.empty()) item["audioUrl"] = audioUrl;
    return item;
}

// Wraps the records as {"items": [...]}, the body shape the drill reads its set from.
QByteArray setOf(const Json &items) {
    return QByteArray::fromStdString(Json{{"items", items}}.dump());
}

// Turns UTF-8 literals into a QStringList, so Vietnamese labels compare correctly with QCOMPARE.
QStringList list(std::initializer_list<const char *> texts) {
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Test fixture for one drill screen, built on ApiFixture's api and loopback server; fake clip
// players are installed for as long as the fixture lives.
struct Drill : ApiFixture {
    FakeClipPlayer::Installed players;
    std::unique_ptr<DrillScreenState> state;

    // The Api instance is set before the state is made, so that the state reaches the fixture's
    // api from the start.
    Drill() {
        Api::setInstance(&api);
        state = std::make_unique<DrillScreenState>();
    }
    // The state is destroyed first, while the Api instance still points at the fixture's api; only
    // then is the instance cleared.
    ~Drill() {
        state.reset();
        Api::setInstance(nullptr);
    }
    // Answers every GET on the exercises route with this set; delayMs holds the reply back so that
    // a test can look at the state while it loads.
    void serve(const Json &items, int delayMs = 0) {
        FakeServer::Reply reply;
        reply.body = setOf(items);
        reply.delayMs = delayMs;
        server.on("GET", "/content/exercises", reply);
    }
    // Starts a load and waits up to ten seconds for loading to end; it returns false on timeout,
    // which the callers turn into a failed QVERIFY.
    bool start() {
        state->start();
        return QTest::qWaitFor([&] { return !state->loading(); }, 10000);
    }
    // The current question card, or null when no set is running (setup or summary view).
    QuestionCardState *card() const { return state->card(); }
    // Places the pieces by their text, in the order given.
    void place(const QStringList &texts) {
        // The index is looked up again in the shrinking bank on each step; indexOf picks the first
        // of twin pieces, and a text not in the bank passes -1.
        for (const QString &t : texts)
            card()->place(int(card()->bank().indexOf(t)));
    }
};

} // namespace

class TestDrillState : public QObject {
    Q_OBJECT
private slots:
    // The chips come as maps with value and label; an empty value means any level or any skill.
    void chipsInTheirOrder() {
        QStringList levels, levelLabels, skills, skillLabels;
        for (const QVariant &c : DrillScreenState::levels()) {
            levels << c.toMap().value("value").toString();
            levelLabels << c.toMap().value("label").toString();
        }
        for (const QVariant &c : DrillScreenState::skills()) {
            skills << c.toMap().value("value").toString();
            skillLabels << c.toMap().value("label").toString();
        }
        QCOMPARE(levels, list({"", "A1", "A2", "B1", "B2", "C1"}));
        QCOMPARE(levelLabels, list({"Mọi trình độ", "A1", "A2", "B1", "B2", "C1"}));
        QCOMPARE(skills, list({"", "grammar", "vocab", "order", "reading", "listening"}));
        QCOMPARE(skillLabels,
                 list({"Tất cả", "Ngữ pháp", "Từ vựng", "Sắp xếp câu", "Đọc hiểu", "Nghe hiểu"}));
        // A freshly made state starts at level B1 with any skill, on the setup view.
        DrillScreenState fresh;
        QCOMPARE(fresh.level(), QStringLiteral("B1"));
        QCOMPARE(fresh.skill(), QString());
        QCOMPARE(fresh.view(), QStringLiteral("setup"));
    }

    // One row for each level and skill pair, 6 × 6 = 36 rows; e.g. any level with "order" expects
    // "/v1/content/exercises?limit=10&skill=order", under the row name "any order".
    void queryForEveryChipPair_data() {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("skill");
        QTest::addColumn<QByteArray>("target");
        for (const QVariant &l : DrillScreenState::levels())
            for (const QVariant &k : DrillScreenState::skills()) {
                const QString level = l.toMap().value("value").toString();
                const QString skill = k.toMap().value("value").toString();
                // limit=10 always comes first, then level, then skill; a parameter is left out
                // when its chip is the empty "any" value.
                QByteArray target = "/v1/content/exercises?limit=10";
                if (!level.isEmpty()) target += "&level=" + level.toUtf8();
                if (!skill.isEmpty()) target += "&skill=" + skill.toUtf8();
                const QString row =
                    (level.isEmpty() ? "any" : level) + " " + (skill.isEmpty() ? "any" : skill);
                QTest::newRow(qPrintable(row)) << level << skill << target;
            }
    }
    void queryForEveryChipPair() {
        QFETCH(QString, level);
        QFETCH(QString, skill);
        QFETCH(QByteArray, target);
        Drill d;
        d.serve(Json::array({choice("1")}));
        d.state->setLevel(level);
        d.state->setSkill(skill);
        QVERIFY(d.start());
        // Exactly one request per start, and the set of one item moves the screen into the runner
        // view.
        QCOMPARE(d.server.requests().size(), 1);
        QCOMPARE(d.server.requests()[0].target, target);
        QCOMPARE(d.state->view(), QStringLiteral("runner"));
    }

    // The skill already defaults to any, so clearing the level leaves only the limit in the query.
    void bothAnySendsTheLimitAlone() {
        Drill d;
        d.serve(Json::array());
        d.state->setLevel({});
        QVERIFY(d.start());
        QCOMPARE(d.server.requests()[0].target, QByteArray("/v1/content/exercises?limit=10"));
    }

    // An empty list, a missing list and a null list are all treated as "nothing to drill", not as
    // an error.
    void emptySetKeepsTheSetupView_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty list") << QByteArray(R"({"items":[]})");
        QTest::newRow("no list") << QByteArray(R"({})");
        QTest::newRow("null list") << QByteArray(R"({"items":null})");
    }
    void emptySetKeepsTheSetupView() {
        QFETCH(QByteArray, body);
        Drill d;
        d.server.onJson("GET", "/content/exercises", 200, body);
        // The spy is made before start so that it sees both emissions.
        QSignalSpy changed(d.state.get(), &DrillScreenState::changed);
        QVERIFY(d.start());
        QCOMPARE(d.state->view(), QStringLiteral("setup"));
        QCOMPARE(d.state->error(), QString());
        QVERIFY(!d.card());
        QCOMPARE(changed.count(), 2); // loading, then loaded
    }

    // Error statuses, a non-JSON body, a JSON array and an items value that is an object all end
    // in the same kLoadFailed message.
    void failureShowsTheMessage_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"internal"})");
        QTest::newRow("unauthorised") << 401 << QByteArray(R"({"error":"unauthorized"})");
        QTest::newRow("html") << 200 << QByteArray("<html>portal</html>");
        QTest::newRow("not an object") << 200 << QByteArray("[1,2]");
        QTest::newRow("items not a list") << 200 << QByteArray(R"({"items":{"0":{}}})");
    }
    void failureShowsTheMessage() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Drill d;
        d.server.onJson("GET", "/content/exercises", status, body);
        QVERIFY(d.start());
        QCOMPARE(d.state->view(), QStringLiteral("setup"));
        QCOMPARE(d.state->error(), DrillScreenState::kLoadFailed);
        // Pressing again clears the message while it loads.
        d.serve(Json::array({choice("1")}), 300);
        d.state->start();
        QVERIFY(d.state->loading());
        QCOMPARE(d.state->error(), QString());
        QVERIFY(QTest::qWaitFor([&] { return !d.state->loading(); }, 10000));
        QCOMPARE(d.state->view(), QStringLiteral("runner"));
    }

    // A connection refused at once and a server that never answers both surface as kLoadFailed.
    void unreachableAndSlowServers() {
        MemorySecureStore secure;
        MemoryPreferences prefs;
        // A separate Api pointed at a refused address, with its own in-memory stores, so the
        // fixture's server plays no part.
        Api refused(refusedBaseUrl(), &secure, &prefs);
        Api::setInstance(&refused);
        {
            // The inner scope destroys this state before the Drill below resets the Api instance
            // to its own api.
            DrillScreenState offline;
            offline.start();
            QTRY_VERIFY(!offline.loading());
            QCOMPARE(offline.error(), DrillScreenState::kLoadFailed);
        }
        Drill d;
        // The 150 ms timeout ends the wait on the silent server well inside start()'s ten-second
        // limit.
        d.api.setRequestTimeout(150ms);
        FakeServer::Reply silent;
        silent.neverAnswer = true;
        d.server.on("GET", "/content/exercises", silent);
        QVERIFY(d.start());
        QCOMPARE(d.state->error(), DrillScreenState::kLoadFailed);
    }

    void oneRequestAtATime() {
        Drill d;
        d.serve(Json::array({choice("1")}), 200);
        // The second start comes while the first request is still held back by the 200 ms delay
        // and must not send another.
        d.state->start();
        d.state->start();
        QVERIFY(QTest::qWaitFor([&] { return !d.state->loading(); }, 10000));
        // Extra wait after loading ends, so a stray second request would have time to reach the
        // server before the count is taken.
        QTest::qWait(100);
        QCOMPARE(d.server.requests().size(), 1);
    }

    // The state is destroyed with its request in flight; the test passes if the late reply arrives
    // without a crash.
    void screenGoneBeforeTheAnswer() {
        Drill d;
        d.serve(Json::array({choice("1")}), 200);
        d.state->start();
        d.state.reset();
        // Waits until the server has seen the request, so the reply surely comes after the state
        // is gone.
        QTRY_COMPARE(d.server.requests().size(), 1);
        QTest::qWait(400); // the answer lands on a state that is gone
    }

    // Tone thresholds as the rows show them: 70% and above is "high", 40–69% is "mid", below 40%
    // is "low"; percentages are rounded to whole numbers, e.g. 2/3 = 66.7 → 67.
    void summaryThresholds_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("right");
        QTest::addColumn<QString>("score");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("tone");
        QTest::newRow("70 is green") << 10 << 7 << "7/10"
                                     << "Đúng 70%. Tốt lắm!"
                                     << "high";
        QTest::newRow("69 is orange") << 13 << 9 << "9/13"
                                      << "Đúng 69%. Luyện thêm nhé!"
                                      << "mid";
        QTest::newRow("40 is orange") << 5 << 2 << "2/5"
                                      << "Đúng 40%. Luyện thêm nhé!"
                                      << "mid";
        QTest::newRow("39 is the error colour") << 18 << 7 << "7/18"
                                                << "Đúng 39%. Luyện thêm nhé!"
                                                << "low";
        QTest::newRow("2 of 3 is 67") << 3 << 2 << "2/3"
                                      << "Đúng 67%. Luyện thêm nhé!"
                                      << "mid";
        QTest::newRow("37.5 rounds up to 38") << 8 << 3 << "3/8"
                                              << "Đúng 38%. Luyện thêm nhé!"
                                              << "low";
        QTest::newRow("62.5 rounds up to 63") << 8 << 5 << "5/8"
                                              << "Đúng 63%. Luyện thêm nhé!"
                                              << "mid";
        QTest::newRow("all right") << 1 << 1 << "1/1"
                                   << "Đúng 100%. Tốt lắm!"
                                   << "high";
        QTest::newRow("none right") << 4 << 0 << "0/4"
                                    << "Đúng 0%. Luyện thêm nhé!"
                                    << "low";
    }
    void summaryThresholds() {
        QFETCH(int, count);
        QFETCH(int, right);
        QFETCH(QString, score);
        QFETCH(QString, line);
        QFETCH(QString, tone);
        Drill d;
        Json items = Json::array();
        for (int i = 0; i < count; ++i)
            items.push_back(choice(std::to_string(i), i % 4));
        d.serve(items);
        QVERIFY(d.start());
        for (int i = 0; i < count; ++i) {
            QCOMPARE(d.state->view(), QStringLiteral("runner"));
            QCOMPARE(d.card()->nextLabel(), i + 1 == count ? kResults : kNext);
            // The first right cards get their answer i % 4; the rest get (i + 1) % 4, which is
            // always a different option; e.g. count 5 with right 2 makes cards 0 and 1 right and
            // 2–4 wrong.
            d.card()->pick(i < right ? i % 4 : (i + 1) % 4);
            QVERIFY(d.card()->graded());
            d.card()->next();
        }
        QCOMPARE(d.state->view(), QStringLiteral("summary"));
        QVERIFY(!d.card());
        QCOMPARE(d.state->answered(), count);
        QCOMPARE(d.state->correct(), right);
        QCOMPARE(d.state->score(), score);
        QCOMPARE(d.state->scoreLine(), line);
        QCOMPARE(d.state->scoreTone(), tone);
    }

    void setOfOneEndsWithTheResultsButton() {
        Drill d;
        d.serve(Json::array({choice("only")}));
        QVERIFY(d.start());
        // Header format is "Câu index/count · level · skill label".
        QCOMPARE(d.card()->header(), QStringLiteral("Câu 1/1 · B1 · Ngữ pháp"));
        QCOMPARE(d.card()->nextLabel(), kResults);
        // The next button stays hidden until the card is graded.
        QVERIFY(!d.card()->showsNext());
        // next() before grading is ignored and the runner stays on this card.
        d.card()->next(); // not before grading
        QCOMPARE(d.state->view(), QStringLiteral("runner"));
        d.card()->pick(0);
        QVERIFY(d.card()->showsNext());
        d.card()->next();
        QCOMPARE(d.state->view(), QStringLiteral("summary"));
        QCOMPARE(d.state->score(), QStringLiteral("1/1"));
    }

    // The summary's look back: each wrong card with what was given, the right answer and the
    // explanation, in the order met; a new set starts with none; a short set says so.
    void wrongCardsAreKeptForTheLookBack() {
        // Cards in order: right choice, wrong ordering, wrong choice, wrong listening; only the
        // three wrong ones should reach wrongCards.
        Drill d;
        d.serve(Json::array(
            {choice("1", 0), ordering("o1", {"I", "am", "here."}), choice("2", 1), listening("l1", "")}));
        QVERIFY(d.start());
        // Four items against kSetSize of 10 make the short-set note name the count.
        QCOMPARE(
            d.state->shortSetNote(),
            QStringLiteral("Bộ này chỉ có 4 câu: ngân hàng chưa có đủ 10 câu khác nhau cho lựa chọn này."));
        d.card()->pick(0); // right
        d.card()->next();
        d.place({"am", "I", "here."}); // wrong order
        d.card()->check();
        d.card()->next();
        // Card 3 is choice("2", 1), whose right option is index 1, "are"; index 3 is "be".
        d.card()->pick(3); // "be", wrong
        d.card()->next();
        d.card()->pick(0); // "At eight", wrong
        d.card()->next();
        QCOMPARE(d.state->view(), QStringLiteral("summary"));
        const QVariantList wrong = d.state->wrongCards();
        QCOMPARE(wrong.size(), 3);
        // Reads one text field of one wrong-card entry; the entries carry key, answer, right,
        // explanation, header and passage.
        const auto at = [&](int i, const char *key) { return wrong[i].toMap()[key].toString(); };
        QCOMPARE(at(0, "key"), QStringLiteral("o1"));
        // For an ordering card, the answer given is the placed pieces joined by spaces.
        QCOMPARE(at(0, "answer"), QStringLiteral("am I here."));
        QCOMPARE(at(0, "right"), QStringLiteral("I am here."));
        QCOMPARE(at(1, "answer"), QStringLiteral("be"));
        QCOMPARE(at(1, "right"), QStringLiteral("are"));
        QCOMPARE(at(1, "explanation"), QStringLiteral("Chủ ngữ số ít đi với “is”."));
        QCOMPARE(at(1, "header"), QStringLiteral("Câu 3/4 · B1 · Ngữ pháp"));
        QCOMPARE(at(2, "right"), QStringLiteral("At nine"));
        QCOMPARE(at(2, "passage"), QStringLiteral("The train leaves at nine."));

        // A full set of kSetSize items, given fresh ids so they differ from the first set's.
        Json full = Json::array();
        for (int i = 0; i < DrillScreenState::kSetSize; ++i)
            full.push_back(choice(std::to_string(i + 10)));
        d.serve(full);
        QVERIFY(d.start());
        // A new set empties the look back and, being full, shows no short-set note.
        QVERIFY(d.state->wrongCards().isEmpty());
        QCOMPARE(d.state->shortSetNote(), QString());
    }

    void newSetWithTheSameChoices() {
        Drill d;
        d.state->setSkill("grammar");
        d.serve(Json::array({choice("1"), choice("2")}));
        QVERIFY(d.start());
        // Both cards have answer 0, so picking 0 then 1 gives one right out of two.
        d.card()->pick(0);
        d.card()->next();
        d.card()->pick(1);
        d.card()->next();
        QCOMPARE(d.state->view(), QStringLiteral("summary"));

        // The summary stays until the new set is in.
        d.serve(Json::array({choice("3", 2)}), 300);
        d.state->start();
        QVERIFY(d.state->loading());
        QCOMPARE(d.state->view(), QStringLiteral("summary"));
        QCOMPARE(d.state->score(), QStringLiteral("1/2"));
        QVERIFY(QTest::qWaitFor([&] { return !d.state->loading(); }, 10000));
        // The request carries the kept choices: level B1 by default and the grammar skill set
        // above.
        QCOMPARE(d.server.requests().last().target,
                 QByteArray("/v1/content/exercises?limit=10&level=B1&skill=grammar"));
        QCOMPARE(d.state->view(), QStringLiteral("runner"));
        // index, answered and correct all start over at zero for the new set.
        QCOMPARE(d.state->index(), 0);
        QCOMPARE(d.state->answered(), 0);
        QCOMPARE(d.state->correct(), 0);
        QCOMPARE(d.state->count(), 1);
        QVERIFY(!d.card()->graded());
        QCOMPARE(d.card()->header(), QStringLiteral("Câu 1/1 · B1 · Ngữ pháp"));
    }

    void newSetFailureKeepsTheSummary() {
        Drill d;
        d.serve(Json::array({choice("1"), choice("2")}));
        QVERIFY(d.start());
        // Both cards have answer 0, so the two picks of 0 give 2/2.
        d.card()->pick(0);
        d.card()->next();
        d.card()->pick(0);
        d.card()->next();
        d.server.onJson("GET", "/content/exercises", 503, R"({"error":"busy"})");
        // start() still returns true here, since it only waits for loading to end whatever the
        // outcome.
        QVERIFY(d.start());
        // A failed reload leaves the summary, its score and its count as they were.
        QCOMPARE(d.state->view(), QStringLiteral("summary"));
        QCOMPARE(d.state->score(), QStringLiteral("2/2"));
        QCOMPARE(d.state->count(), 2);
        // The message waits for the setup view, where the choices are as they were.
        d.state->chooseAnother();
        QCOMPARE(d.state->view(), QStringLiteral("setup"));
        QCOMPARE(d.state->error(), DrillScreenState::kLoadFailed);
        QCOMPARE(d.state->level(), QStringLiteral("B1"));
    }

    void kindLabelsInTheHeader_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("header");
        // Each row pairs a raw record with the header it should give as the set's only card.
        const auto row = [](const char *name, const char *record, const char *header) {
            QTest::newRow(name) << QByteArray(record) << QString::fromUtf8(header);
        };
        const char *opts = R"("options":["a","b"],"answer":0)";
        // The temporary string lives until the end of the full expression, so row copies its text
        // into a QByteArray before it is destroyed.
        row("vocab", (std::string(R"({"skill":"vocab","level":"A1",)") + opts + "}").c_str(),
            "Câu 1/1 · A1 · Từ vựng");
        row("reading", (std::string(R"({"skill":"reading","level":"C1",)") + opts + "}").c_str(),
            "Câu 1/1 · C1 · Đọc hiểu");
        row("listening", (std::string(R"({"skill":"listening","level":"B2",)") + opts + "}").c_str(),
            "Câu 1/1 · B2 · Nghe hiểu");
        row("order", R"({"type":"order","skill":"order","level":"A2","options":["a","b"]})",
            "Câu 1/1 · A2 · Sắp xếp câu");
        // With no skill, type "order" alone picks the ordering label.
        row("order by type alone", R"({"type":"order","level":"A2","options":["a","b"]})",
            "Câu 1/1 · A2 · Sắp xếp câu");
        // A skill given next to type "order" wins, so a vocabulary ordering reads as vocabulary.
        row("vocabulary ordering", R"({"type":"order","skill":"vocab","level":"A2","options":["a","b"]})",
            "Câu 1/1 · A2 · Từ vựng");
        row("grammar", (std::string(R"({"skill":"grammar","level":"B1",)") + opts + "}").c_str(),
            "Câu 1/1 · B1 · Ngữ pháp");
        // An unknown skill falls back to the grammar label, as does a missing skill in the "level
        // not text" row.
        row("unknown kind", (std::string(R"({"skill":"poetry","level":"B1",)") + opts + "}").c_str(),
            "Câu 1/1 · B1 · Ngữ pháp");
        // A missing or non-text level is left out of the header along with its separator.
        row("no level", (std::string(R"({"skill":"vocab",)") + opts + "}").c_str(), "Câu 1/1 · Từ vựng");
        row("level not text", (std::string(R"({"level":3,)") + opts + "}").c_str(), "Câu 1/1 · Ngữ pháp");
    }
    void kindLabelsInTheHeader() {
        QFETCH(QByteArray, record);
        QFETCH(QString, header);
        Drill d;
        d.serve(Json::array({Json::parse(record.toStdString())}));
        QVERIFY(d.start());
        QCOMPARE(d.card()->header(), header);
    }

    // Tones per option after grading: "right" on the answer, "wrong" only on a wrong pick, empty
    // elsewhere; the first card's answer is index 2, "am".
    void choiceColoursAfterGrading_data() {
        QTest::addColumn<int>("pick");
        QTest::addColumn<QStringList>("tones");
        QTest::addColumn<bool>("right");
        QTest::newRow("right pick") << 2 << QStringList{"", "", "right", ""} << true;
        QTest::newRow("wrong pick") << 0 << QStringList{"wrong", "", "right", ""} << false;
        QTest::newRow("last wrong") << 3 << QStringList{"", "", "right", "wrong"} << false;
    }
    void choiceColoursAfterGrading() {
        QFETCH(int, pick);
        QFETCH(QStringList, tones);
        QFETCH(bool, right);
        Drill d;
        d.serve(Json::array({choice("1", 2), choice("2")}));
        QVERIFY(d.start());
        QuestionCardState *card = d.card();
        // Options are labelled with letters from A in order.
        QCOMPARE(card->optionLabels(), list({"A. is", "B. are", "C. am", "D. be"}));
        // Before grading every tone, the verdict and the explanation are empty.
        QCOMPARE(card->tones(), QStringList(4, QString()));
        QCOMPARE(card->verdict(), QString());
        QCOMPARE(card->explanation(), QString());
        // The spy counts answered signals from the card itself.
        QSignalSpy answered(card, &QuestionCardState::answered);
        card->pick(pick);
        QCOMPARE(card->tones(), tones);
        QCOMPARE(card->tones().count("wrong"), right ? 0 : 1);
        QCOMPARE(card->picked(), pick);
        QCOMPARE(card->right(), right);
        QCOMPARE(card->verdict(), right ? QStringLiteral("✓ Chính xác!") : QStringLiteral("✗ Chưa đúng"));
        QCOMPARE(card->explanation(), QStringLiteral("Chủ ngữ số ít đi với “is”."));
        // Multiple-choice cards have no correct sentence; that is only for ordering.
        QCOMPARE(card->correctSentence(), QString());
        QCOMPARE(answered.count(), 1);
        // There is no second answer.
        card->pick(right ? 0 : 2);
        QCOMPARE(card->tones(), tones);
        QCOMPARE(answered.count(), 1);
        QCOMPARE(d.state->answered(), 1);
        QCOMPARE(d.state->correct(), right ? 1 : 0);
    }

    // The placed pieces are joined and compared as text with the right sentence, so twin pieces
    // are interchangeable and case matters.
    void orderingComparesJoinedText_data() {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QStringList>("placed");
        QTest::addColumn<bool>("right");
        const QStringList dog{"the", "cat", "saw", "the", "dog"};
        QTest::newRow("in order") << QStringList{"I", "like", "tea."} << QStringList{"I", "like", "tea."}
                                  << true;
        QTest::newRow("swapped") << QStringList{"I", "like", "tea."} << QStringList{"like", "I", "tea."}
                                 << false;
        QTest::newRow("pieces left in the bank")
            << QStringList{"I", "like", "tea."} << QStringList{"I", "like"} << false;
        // The two "the" are told apart only by where they sit in the bank.
        QTest::newRow("twin pieces, first twin first") << dog << dog << true;
        // Same data as the row above; its tag makes the test place each twin by lastIndexOf
        // instead.
        QTest::newRow("twin pieces, second twin first") << dog << dog << true;
        QTest::newRow("case counts") << QStringList{"hello", "Hello"} << QStringList{"Hello", "hello"}
                                     << false;
    }
    void orderingComparesJoinedText() {
        QFETCH(QStringList, pieces);
        QFETCH(QStringList, placed);
        QFETCH(bool, right);
        Drill d;
        Json options = Json::array();
        for (const QString &p : pieces)
            options.push_back(p.toStdString());
        d.serve(Json::array({ordering("o1", options)}));
        QVERIFY(d.start());
        QuestionCardState *card = d.card();
        QVERIFY(card->isOrder());
        // Ordering cards have no lettered options.
        QVERIFY(card->optionLabels().isEmpty());
        // Checking needs at least one placed piece; the "pieces left in the bank" row shows that a
        // partial answer is graded, and graded wrong.
        QVERIFY(!card->canCheck());
        // Reads the current row's tag to tell the two twin rows apart.
        const bool secondTwin = QByteArray(QTest::currentDataTag()).contains("second twin");
        for (const QString &p : placed) {
            // The bank is read again on every step, since each place removes a piece from it.
            const QStringList bank = card->bank();
            card->place(int(secondTwin ? bank.lastIndexOf(p) : bank.indexOf(p)));
        }
        QVERIFY(card->canCheck());
        card->check();
        QVERIFY(card->graded());
        QCOMPARE(card->right(), right);
        // Ordering cards have no picked option, so picked stays -1.
        QCOMPARE(card->picked(), -1);
        // The right sentence is the pieces in their served order, joined by spaces.
        QCOMPARE(card->correctSentence(), QStringLiteral("Câu đúng: ") + pieces.join(u' '));
        QVERIFY(!card->canCheck());
        // Graded: the pieces stay where they are.
        const QStringList bank = card->bank();
        // After grading, place, unplace and clear all leave the bank as it was.
        card->place(0);
        card->unplace(0);
        card->clear();
        QCOMPARE(card->bank(), bank);
        QCOMPARE(d.state->answered(), 1);
        QCOMPARE(d.state->correct(), right ? 1 : 0);
    }

    void returnedPieceGoesToTheEndOfTheBank() {
        Drill d;
        d.serve(Json::array({ordering("o1", {"We", "often", "walk", "to", "school."})}));
        QVERIFY(d.start());
        d.place({"often", "walk", "to"});
        QCOMPARE(d.card()->placed(), list({"often", "walk", "to"}));
        // unplace takes an index into the placed row and sends that piece to the end of the bank.
        d.card()->unplace(0); // "often", first placed, goes back last
        QCOMPARE(d.card()->placed(), list({"walk", "to"}));
        QCOMPARE(d.card()->bank().size(), 3);
        QCOMPARE(d.card()->bank().last(), QStringLiteral("often"));
        // returnLast takes back the most recently placed piece.
        d.card()->returnLast(); // Backspace takes back "to"
        QCOMPARE(d.card()->placed(), list({"walk"}));
        QCOMPARE(d.card()->bank().last(), QStringLiteral("to"));
        d.card()->returnLast();
        // returnLast on an empty row does nothing.
        d.card()->returnLast(); // nothing left to take back
        QVERIFY(d.card()->placed().isEmpty());
        QCOMPARE(d.card()->bank().size(), 5);
        QVERIFY(!d.card()->canCheck());
    }

    // "Xóa" deals an order unlike the one the learner saw before placing pieces. With three pieces
    // four orders are left to choose from, so a clear that avoided the wrong order would repeat
    // the shown one about every fifth round.
    void clearingReshufflesTheBank_data() {
        QTest::addColumn<QStringList>("sentence");
        QTest::addColumn<int>("rounds");
        QTest::newRow("six pieces") << QStringList{"She", "has", "lived", "here", "since", "2010."} << 20;
        QTest::newRow("three pieces") << QStringList{"Birds", "can", "fly."} << 60;
    }
    void clearingReshufflesTheBank() {
        QFETCH(QStringList, sentence);
        QFETCH(int, rounds);
        Drill d;
        Json pieces = Json::array();
        for (const QString &p : sentence)
            pieces.push_back(p.toStdString());
        d.serve(Json::array({ordering("o1", pieces)}));
        QVERIFY(d.start());
        QuestionCardState *card = d.card();
        // The first deal never shows the sentence already solved.
        QVERIFY(card->bank() != sentence);
        for (int round = 0; round < rounds; ++round) {
            const QStringList before = card->bank();
            // Places the first two bank pieces, so the row is never empty when it is cleared.
            card->place(0);
            card->place(0);
            card->clear();
            QVERIFY(card->placed().isEmpty());
            // Sorting both lists checks that clear gives back every piece, twins included, and
            // invents none.
            QStringList sorted = card->bank(), expected = sentence;
            sorted.sort();
            expected.sort();
            QCOMPARE(sorted, expected);
            // The new deal differs from the one shown before placing and from the solved sentence.
            QVERIFY2(card->bank() != before, "Xóa gave the same order again");
            QVERIFY(card->bank() != sentence);
        }
    }

    void shortSentencesStartUnsolved() {
        Drill d;
        Json items = Json::array();
        // Thirty two-piece cards give many deals to check; with two pieces the only unsolved order
        // is the reversed one.
        for (int i = 0; i < 30; ++i)
            items.push_back(ordering("o" + std::to_string(i), {"Hi", "there."}));
        // Twin pieces have only one order, so the bank cannot avoid it and the card can still be
        // answered right.
        items.push_back(ordering("same", {"ha", "ha"}));
        // A single piece likewise has only one order to deal.
        items.push_back(ordering("one", {"Stop!"}));
        d.serve(items);
        QVERIFY(d.start());
        for (int i = 0; i < 30; ++i) {
            QCOMPARE(d.card()->bank(), list({"there.", "Hi"}));
            // check with nothing placed grades nothing.
            d.card()->check(); // nothing placed: no grading
            QVERIFY(!d.card()->graded());
            // Places "Hi", at index 1, so the card can be checked and moved past.
            d.card()->place(1);
            d.card()->check();
            d.card()->next();
        }
        QCOMPARE(d.card()->bank(), list({"ha", "ha"}));
        d.place({"ha", "ha"});
        d.card()->check();
        QVERIFY(d.card()->right());
        d.card()->next();
        QCOMPARE(d.card()->bank(), list({"Stop!"}));
    }

    void listeningWithAndWithoutAClip_data() {
        QTest::addColumn<QByteArray>("audioUrl");
        QTest::addColumn<bool>("hasClip");
        // The address is only handed to the fake player and compared by the test; nothing is
        // fetched from it.
        QTest::newRow("clip") << QByteArray("http://127.0.0.1:9/v1/audio/x.wav?sig=1") << true;
        QTest::newRow("empty address") << QByteArray("") << false;
        QTest::newRow("no address") << QByteArray() << false;
    }
    void listeningWithAndWithoutAClip() {
        QFETCH(QByteArray, audioUrl);
        QFETCH(bool, hasClip);
        Drill d;
        Json item = listening("l1", audioUrl.toStdString());
        // For an empty address the key is set explicitly to ""; for a null QByteArray it stays
        // absent, since listening() skips both.
        if (!audioUrl.isNull()) item["audioUrl"] = audioUrl.toStdString();
        d.serve(Json::array({item, choice("2")}));
        QVERIFY(d.start());
        QuestionCardState *card = d.card();
        QCOMPARE(card->hasClip(), hasClip);
        QVERIFY(card->isListening());
        QCOMPARE(card->header(), QStringLiteral("Câu 1/2 · B2 · Nghe hiểu"));
        // A clip keeps its transcript back until the answer; without one it reads like a passage.
        QCOMPARE(card->showsPassage(), !hasClip);
        QCOMPARE(card->passage(), QStringLiteral("The train leaves at nine."));
        QCOMPARE(card->heardPassage(), QString());
        // Two listens make one player and play the clip twice; without a clip neither call reaches
        // a player.
        card->listen();
        card->listen();
        QCOMPARE(d.players.log->made, hasClip ? 1 : 0);
        QCOMPARE(d.players.log->played.size(), hasClip ? 2 : 0);
        if (hasClip) QCOMPARE(d.players.log->played.last(), QUrl(QString::fromUtf8(audioUrl)));
        card->pick(1);
        QVERIFY(card->right());
        QCOMPARE(card->showsPassage(), !hasClip);
        // After grading the transcript is offered with its prefix, clip or not.
        QCOMPARE(card->heardPassage(), QStringLiteral("Nội dung nghe: The train leaves at nine."));
        // Listening again after the answer is fine; moving on releases the player.
        card->listen();
        QCOMPARE(d.players.log->played.size(), hasClip ? 3 : 0);
        // Moving to the next card releases every player this card made; with no clip both counts
        // are zero.
        card->next();
        QCOMPARE(d.players.log->released, d.players.log->made);
    }

    // A reading passage shows before and after the answer, and is never offered as heard text.
    void readingPassageShowsThroughout() {
        Drill d;
        Json item = choice("r1");
        item["skill"] = "reading";
        item["passage"] = "Lan goes to school by bus.";
        d.serve(Json::array({item}));
        QVERIFY(d.start());
        QVERIFY(d.card()->showsPassage());
        QVERIFY(!d.card()->hasClip());
        d.card()->pick(0);
        QVERIFY(d.card()->showsPassage());
        QCOMPARE(d.card()->heardPassage(), QString());
    }

    // Destroying the screen state releases the card's player even though no card was moved past.
    void playerGoesWithTheScreen() {
        Drill d;
        d.serve(Json::array({listening("l1", "http://127.0.0.1:9/a.wav")}));
        QVERIFY(d.start());
        d.card()->listen();
        QCOMPARE(d.players.log->made, 1);
        d.state.reset();
        QCOMPARE(d.players.log->released, 1);
    }

    // Bad options, bad answers, an ordering without pieces and non-object records each make a card
    // that can only be skipped.
    void malformedRecordsCanBeLeft_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::newRow("options missing") << QByteArray(R"({"prompt":"Q?","answer":0})");
        QTest::newRow("options empty") << QByteArray(R"({"prompt":"Q?","options":[],"answer":0})");
        QTest::newRow("options a text") << QByteArray(R"({"prompt":"Q?","options":"a,b","answer":0})");
        QTest::newRow("options an object") << QByteArray(R"({"prompt":"Q?","options":{"a":1},"answer":0})");
        QTest::newRow("options null") << QByteArray(R"({"prompt":"Q?","options":null,"answer":0})");
        QTest::newRow("answer missing") << QByteArray(R"({"prompt":"Q?","options":["a","b"]})");
        // The answer must be a JSON integer: text, real and boolean forms are rejected like
        // negative and out-of-range indexes.
        QTest::newRow("answer a text") << QByteArray(R"({"prompt":"Q?","options":["a","b"],"answer":"1"})");
        QTest::newRow("answer real") << QByteArray(R"({"prompt":"Q?","options":["a","b"],"answer":1.0})");
        QTest::newRow("answer true") << QByteArray(R"({"prompt":"Q?","options":["a","b"],"answer":true})");
        QTest::newRow("answer negative") << QByteArray(R"({"prompt":"Q?","options":["a","b"],"answer":-1})");
        QTest::newRow("answer past the end")
            << QByteArray(R"({"prompt":"Q?","options":["a","b"],"answer":2})");
        QTest::newRow("answer huge") << QByteArray(
            R"({"prompt":"Q?","options":["a","b"],"answer":18446744073709551615})");
        QTest::newRow("ordering without pieces")
            << QByteArray(R"({"prompt":"Q?","type":"order","options":[]})");
        QTest::newRow("record a text") << QByteArray(R"("Q?")");
        QTest::newRow("record null") << QByteArray(R"(null)");
    }
    void malformedRecordsCanBeLeft() {
        QFETCH(QByteArray, record);
        Drill d;
        // Broken, good, broken last.
        d.serve(Json::array(
            {Json::parse(record.toStdString()), choice("ok"), Json::parse(record.toStdString())}));
        QVERIFY(d.start());
        // Records with no "prompt" text, the bare string and null, show an empty prompt.
        const bool hasPrompt = record.contains("prompt");
        // The loop handles card 1 and card 3 of the set; before card 3, card 2, whose answer is
        // index 0, is answered right.
        for (int i : {0, 2}) {
            if (i == 2) {
                d.card()->pick(0);
                d.card()->next();
            }
            QuestionCardState *card = d.card();
            QVERIFY(card->malformed());
            QVERIFY(card->header().startsWith(QStringLiteral("Câu %1/3").arg(i + 1)));
            QCOMPARE(card->prompt(), hasPrompt ? QStringLiteral("Q?") : QString());
            // A malformed card offers next at once, without grading.
            QVERIFY(card->showsNext());
            QCOMPARE(card->nextLabel(), i == 2 ? kResults : kNext);
            QVERIFY(!card->graded());
            // pick, place and check are all ignored on a malformed card.
            card->pick(0);
            card->place(0);
            card->check();
            QVERIFY(!card->graded());
            // An ordering card never has lettered options, malformed or not.
            QVERIFY(card->optionLabels().isEmpty() || !card->isOrder());
            card->next();
        }
        QCOMPARE(d.state->view(), QStringLiteral("summary"));
        // Only the good question counts.
        QCOMPARE(d.state->score(), QStringLiteral("1/1"));
        QCOMPARE(d.state->scoreTone(), QStringLiteral("high"));
    }

    void textFormsOfOptions() {
        Drill d;
        // A record with no id, type, skill or level; answer 4 points at "x".
        d.serve(Json::array({Json{{"options", {1, 2.5, true, nullptr, "x"}}, {"answer", 4}}}));
        QVERIFY(d.start());
        // Non-text options show in their JSON text form; null becomes "null".
        QCOMPARE(d.card()->optionLabels(), list({"A. 1", "B. 2.5", "C. true", "D. null", "E. x"}));
        // With no id, the key for this first record falls back to "#0".
        QCOMPARE(d.card()->key(), QStringLiteral("#0"));
    }

    void everyQuestionGetsAFreshCard() {
        Drill d;
        // Same id twice: still two questions, each with nothing answered.
        d.serve(Json::array({ordering("same", {"a", "b", "c"}), ordering("same", {"a", "b", "c"})}));
        QVERIFY(d.start());
        // QPointer turns null once the first card is deleted, so the test can watch it go.
        QPointer<QuestionCardState> first = d.card();
        QCOMPARE(first->key(), QStringLiteral("same"));
        d.place({"a", "b", "c"});
        first->check();
        QVERIFY(first->right());
        first->next();
        QuestionCardState *second = d.card();
        // A second card with the same key is still a new object, with nothing placed and nothing
        // graded.
        QVERIFY(second != first.data());
        QVERIFY(!second->graded());
        QVERIFY(second->placed().isEmpty());
        QCOMPARE(second->bank().size(), 3);
        QCOMPARE(second->header(), QStringLiteral("Câu 2/2 · A2 · Sắp xếp câu"));
        // The card left behind is gone once the view let go of it, and it no longer counts.
        QTRY_VERIFY(!first);
        second->place(0);
        second->check();
        // The answered count only grows through the current card: one for the first card plus one
        // for the second gives 2.
        QCOMPARE(d.state->answered(), 2);
    }
};

QTEST_MAIN(TestDrillState)
#include "tst_drill_state.moc"
