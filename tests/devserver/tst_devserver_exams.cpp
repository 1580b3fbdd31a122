// Mock exams: each exam's conversion tables at their boundaries, IELTS rounding, the rubric for
// written and spoken answers, the checks on the papers, and the routes through the real service.
#include "devserver_process.h"
#include "exams.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace orvi::devserver;

namespace {

const QString kNow = "2024-03-12T09:00:00+07:00";

const Json &scales() {
    static const Json s = Json::parse(embeddedExamScalesJson());
    return s;
}

const Json &paperData(const std::string &id) {
    static const Json papers = Json::parse(embeddedExamPapersJson());
    for (const Json &p : papers["papers"])
        if (p["id"] == id) return p;
    static const Json none;
    return none;
}

// Every objective question of a paper answered rightly (the key, an accepted text) or wrongly;
// written and spoken tasks left empty.
Json answersFor(const Json &paper, bool right) {
    Json answers = Json::object();
    for (const Json &s : paper["sections"])
        for (const Json &part : s["parts"])
            for (const Json &q : part["questions"]) {
                const std::string kind = q.value("kind", "mcq");
                const std::string id = q["id"];
                if (q.contains("key"))
                    answers[id] = std::to_string(right                      ? q["key"].get<int>()
                                                 : q["key"].get<int>() == 0 ? 1
                                                                            : 0);
                else if (q.contains("accept"))
                    answers[id] = right ? q["accept"][0].get<std::string>() : "nothing";
                else
                    answers[id] = "";
            }
    return answers;
}

} // namespace

class TestDevserverExams : public QObject {
    Q_OBJECT

    std::string signUp(const std::string &email) {
        const Reply r =
            m_server->call("POST", "/auth/register", Json{{"email", email}, {"password", "secret-pass"}});
        return r.status == 201 ? r.json.value("accessToken", "") : std::string();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_server = std::make_unique<DevServerProcess>(m_dir.path() + "/data");
        QVERIFY2(m_server->start(kNow), qPrintable(m_server->stderrText()));
        m_token = signUp("exam@orvi.test");
        QVERIFY(!m_token.empty());
    }

    void tablesAtTheirBoundaries_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("skill");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("score");
        QTest::newRow("toeic listening none") << "toeic"
                                              << "listening" << 0.0 << "5";
        QTest::newRow("toeic listening under 5 %") << "toeic"
                                                   << "listening" << 4.99 << "5";
        QTest::newRow("toeic listening 5 %") << "toeic"
                                             << "listening" << 5.0 << "30";
        QTest::newRow("toeic reading under all") << "toeic"
                                                 << "reading" << 99.9 << "470";
        QTest::newRow("toeic reading all") << "toeic"
                                           << "reading" << 100.0 << "495";
        QTest::newRow("toeic writing all") << "toeic"
                                           << "writing" << 100.0 << "200";
        QTest::newRow("toeic speaking none") << "toeic"
                                             << "speaking" << 0.0 << "0";
        QTest::newRow("ielts listening 29 of 40") << "ielts"
                                                  << "listening" << 72.5 << "6.5";
        QTest::newRow("ielts listening 30 of 40") << "ielts"
                                                  << "listening" << 75.0 << "7.0";
        QTest::newRow("ielts listening 38 of 40") << "ielts"
                                                  << "listening" << 95.0 << "8.5";
        QTest::newRow("ielts listening 39 of 40") << "ielts"
                                                  << "listening" << 97.5 << "9.0";
        QTest::newRow("ielts reading 14 of 40") << "ielts"
                                                << "reading" << 35.0 << "4.5";
        QTest::newRow("ielts reading 15 of 40") << "ielts"
                                                << "reading" << 37.5 << "5.0";
        QTest::newRow("ielts reading 3 of 40") << "ielts"
                                               << "reading" << 7.5 << "2.0";
        QTest::newRow("ielts reading none") << "ielts"
                                            << "reading" << 0.0 << "0.0";
        QTest::newRow("ielts writing under 95 %") << "ielts"
                                                  << "writing" << 94.9 << "8.5";
        QTest::newRow("ielts writing 95 %") << "ielts"
                                            << "writing" << 95.0 << "9.0";
        QTest::newRow("ielts speaking under 10 %") << "ielts"
                                                   << "speaking" << 9.9 << "0.0";
        QTest::newRow("vstep under half") << "vstep"
                                          << "reading" << 49.9 << "4.5";
        QTest::newRow("vstep half") << "vstep"
                                    << "reading" << 50.0 << "5.0";
        QTest::newRow("vstep all") << "vstep"
                                   << "speaking" << 100.0 << "10.0";
        QTest::newRow("aptis none") << "aptis"
                                    << "listening" << 0.0 << "0";
        QTest::newRow("aptis 95 %") << "aptis"
                                    << "writing" << 95.0 << "48";
        QTest::newRow("aptis all") << "aptis"
                                   << "writing" << 100.0 << "50";
    }
    void tablesAtTheirBoundaries() {
        QFETCH(QString, type);
        QFETCH(QString, skill);
        QFETCH(double, percent);
        QFETCH(QString, score);
        const Json &table = scales()[type.toStdString()]["skills"][skill.toStdString()];
        QCOMPARE(QString::fromStdString(scaledScore(table, percent).dump()), score);
    }

    // Every table rises and spans its exam's scale.
    void tablesSpanTheirScales() {
        const std::map<std::string, std::map<std::string, std::pair<double, double>>> ends{
            {"toeic",
             {{"listening", {5, 495}}, {"reading", {5, 495}}, {"writing", {0, 200}}, {"speaking", {0, 200}}}},
            {"ielts",
             {{"listening", {0, 9}}, {"reading", {0, 9}}, {"writing", {0, 9}}, {"speaking", {0, 9}}}},
            {"vstep",
             {{"listening", {0, 10}}, {"reading", {0, 10}}, {"writing", {0, 10}}, {"speaking", {0, 10}}}},
            {"aptis",
             {{"listening", {0, 50}}, {"reading", {0, 50}}, {"writing", {0, 50}}, {"speaking", {0, 50}}}}};
        for (const auto &[type, skills] : ends)
            for (const auto &[skill, range] : skills) {
                const Json &table = scales()[type]["skills"][skill];
                double last = -1;
                for (const Json &row : table) {
                    QVERIFY2(row[1].get<double>() >= last, (type + "/" + skill).c_str());
                    last = row[1].get<double>();
                    // Bands and VSTEP scores are halves, TOEIC scores fives.
                    if (type == "ielts" || type == "vstep") QCOMPARE(std::fmod(last * 2, 1.0), 0.0);
                    if (type == "toeic" && skill != "writing" && skill != "speaking")
                        QCOMPARE(std::fmod(last, 5.0), 0.0);
                }
                QCOMPARE(scaledScore(table, 0).get<double>(), range.first);
                QCOMPARE(scaledScore(table, 100).get<double>(), range.second);
            }
    }

    void ieltsOverallRounds_data() {
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("band");
        QTest::newRow("6.125 down") << 6.125 << 6.0;
        QTest::newRow("a quarter up") << 6.25 << 6.5;
        QTest::newRow("6.625 down to the half") << 6.625 << 6.5;
        QTest::newRow("three quarters up") << 6.75 << 7.0;
        QTest::newRow("6.875 up") << 6.875 << 7.0;
        QTest::newRow("whole") << 7.0 << 7.0;
        QTest::newRow("nine") << 9.0 << 9.0;
    }
    void ieltsOverallRounds() {
        QFETCH(double, mean);
        QFETCH(double, band);
        QCOMPARE(ieltsOverall(mean), band);
    }

    void levelsAtTheirBoundaries_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("level");
        QTest::newRow("vstep under B1") << "vstep" << 3.5 << "chưa đạt bậc";
        QTest::newRow("vstep B1") << "vstep" << 4.0 << "B1";
        QTest::newRow("vstep top of B1") << "vstep" << 5.5 << "B1";
        QTest::newRow("vstep B2") << "vstep" << 6.0 << "B2";
        QTest::newRow("vstep C1") << "vstep" << 8.5 << "C1";
        QTest::newRow("aptis top of B1") << "aptis" << 149.0 << "B1";
        QTest::newRow("aptis B2") << "aptis" << 150.0 << "B2";
        QTest::newRow("aptis C") << "aptis" << 180.0 << "C";
        QTest::newRow("aptis A0") << "aptis" << 39.0 << "A0";
    }
    void levelsAtTheirBoundaries() {
        QFETCH(QString, type);
        QFETCH(double, value);
        QFETCH(QString, level);
        const Json &table = scales()[type.toStdString()]["levels"]["table"];
        QCOMPARE(QString::fromStdString(scaledScore(table, value).get<std::string>()), level);
    }

    void rubricMarksLengthAccuracyAndRange_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("minWords");
        QTest::addColumn<int>("issues");
        QTest::addColumn<double>("score");
        QTest::newRow("empty") << "   " << 50 << 0 << 0.0;
        QTest::newRow("full length, varied, clean") << "one two three four" << 4 << 0 << 1.0;
        QTest::newRow("half length") << "one two" << 4 << 0 << 0.5;
        QTest::newRow("ten issues per hundred words")
            << "one two three four five six seven eight nine ten" << 10 << 1 << 0.7;
        // Two distinct of four words: range 0.5 / 0.6.
        QTest::newRow("repetitive") << "go go went went" << 4 << 0 << 0.5 + 0.3 + 0.2 * (0.5 / 0.6);
        QTest::newRow("apostrophes inside words") << "it's don't" << 2 << 0 << 1.0;
    }
    void rubricMarksLengthAccuracyAndRange() {
        QFETCH(QString, text);
        QFETCH(int, minWords);
        QFETCH(int, issues);
        QFETCH(double, score);
        QVERIFY(std::abs(rubricMark(text.toStdString(), minWords, issues).score - score) < 1e-9);
    }

    void badPapersStopTheService_data() {
        QTest::addColumn<QByteArray>("question");
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<QString>("message");
        const QByteArray mcq = R"({"id":"q","options":["a","b"],"key":1})";
        QTest::newRow("key out of range")
            << QByteArray(R"({"id":"q","options":["a"],"key":1})") << QByteArray("{}") << "key";
        QTest::newRow("task without minWords")
            << QByteArray(R"({"id":"q","kind":"essay"})") << QByteArray("{}") << "minWords";
        QTest::newRow("short answer accepts nothing")
            << QByteArray(R"({"id":"q","kind":"fill"})") << QByteArray("{}") << "accepts";
        QTest::newRow("script with digits") << mcq << QByteArray(R"({"script":"At 10 sharp."})") << "spoken";
    }
    void badPapersStopTheService() {
        QFETCH(QByteArray, question);
        QFETCH(QByteArray, part);
        QFETCH(QString, message);
        Json p = Json::parse(part.toStdString());
        p["id"] = "p1";
        p["questions"] = Json::array({Json::parse(question.toStdString())});
        const Json papers{
            {"papers",
             {{{"id", "x"}, {"type", "toeic"}, {"sections", {{{"skill", "reading"}, {"parts", {p}}}}}}}}};
        try {
            ExamBook::build(papers.dump(), embeddedExamScalesJson());
            QFAIL("built");
        } catch (const std::invalid_argument &e) {
            QVERIFY2(QString(e.what()).contains(message), e.what());
        }
        // The shipped data builds.
        ExamBook::embedded();
    }

    void listsPapersOfOneType() {
        const Reply toeic = m_server->call("GET", "/exams?type=toeic", std::nullopt, m_token);
        QCOMPARE(toeic.status, 200);
        QStringList published;
        for (const Json &p : toeic.json["papers"])
            published << QString::fromStdString(p["published"].dump());
        // One published, one not, one whose flag is text: the client's filter has work to do.
        QCOMPARE(published, (QStringList{"1", "0", "\"1\""}));
        QCOMPARE(
            QString::fromStdString(toeic.json["papers"][0].dump()),
            QString(
                R"({"id":"toeic-1","title":"TOEIC 4 kỹ năng — Đề 1","targetLevel":"TOEIC 600+","timeLimitMin":120,"published":1})"));
        for (const char *type : {"ielts", "vstep", "aptis"})
            QCOMPARE(m_server->call("GET", std::string("/exams?type=") + type, std::nullopt, m_token)
                         .json["papers"]
                         .size(),
                     1u);
        QCOMPARE(m_server->call("GET", "/exams?type=gre", std::nullopt, m_token).json["papers"].size(), 0u);
        QCOMPARE(m_server->call("GET", "/exams?type=toeic").status, 401);
    }

    void startGivesThePaperWithoutKeys() {
        const Reply r = m_server->call("POST", "/exams/toeic-1/start", Json::object(), m_token);
        QCOMPARE(r.status, 200);
        QVERIFY(r.json["attemptId"].is_string());
        const std::string dumped = r.json["paper"].dump();
        for (const char *hidden : {"\"key\"", "\"accept\"", "\"script\"", "\"minWords\"", "staff meeting"})
            QVERIFY2(dumped.find(hidden) == std::string::npos, hidden);
        std::set<std::string> kinds;
        std::string audio;
        for (const Json &s : r.json["paper"]["sections"])
            for (const Json &part : s["parts"]) {
                if (part.contains("audioUrl") && audio.empty()) audio = part["audioUrl"];
                for (const Json &q : part["questions"])
                    kinds.insert(q.value("kind", "(none)"));
            }
        QCOMPARE(kinds, (std::set<std::string>{"(none)", "mcq", "truefalse", "matching", "essay", "speaking",
                                               "fill"}));

        // The clip: a WAV by its signed link, nothing without the signature.
        QVERIFY(!audio.empty());
        const Reply clip = m_server->fetch(audio);
        QCOMPARE(clip.status, 200);
        QCOMPARE(clip.body.substr(0, 4), std::string("RIFF"));
        QCOMPARE(m_server->fetch(audio.substr(0, audio.find('?'))).status, 401);
        QCOMPARE(m_server->fetch(audio.substr(0, audio.find('?')) + "?sig=00").status, 401);

        QCOMPARE(m_server->call("POST", "/exams/toeic-draft/start", Json::object(), m_token).status, 404);
        QCOMPARE(m_server->call("POST", "/exams/nope/start", Json::object(), m_token).status, 404);
    }

    void submissionsAreMarkedOnTheScale_data() {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("scores");
        QTest::newRow("toeic all right")
            << "toeic-1" << true
            << R"({"label":"TOEIC — 990/990","listening":495,"reading":495,"writing":0,"speaking":0,"total":990})";
        QTest::newRow("toeic all wrong")
            << "toeic-1" << false
            << R"({"label":"TOEIC — 10/990","listening":5,"reading":5,"writing":0,"speaking":0,"total":10})";
        QTest::newRow("ielts all right")
            << "ielts-1" << true
            << R"({"label":"IELTS — Band 4.5","listening":9.0,"reading":9.0,"writing":0.0,"speaking":0.0,"overall":4.5})";
        QTest::newRow("vstep all wrong")
            << "vstep-1" << false
            << R"({"label":"VSTEP — chưa đạt bậc","listening":0.0,"reading":0.0,"writing":0.0,"speaking":0.0,"overall":0.0})";
        QTest::newRow("aptis all right")
            << "aptis-1" << true
            << R"({"label":"Aptis — A2","listening":50,"reading":50,"writing":0,"speaking":0,"total":100})";
    }
    void submissionsAreMarkedOnTheScale() {
        QFETCH(QString, paper);
        QFETCH(bool, right);
        QFETCH(QString, scores);
        const std::string id = paper.toStdString();
        const Reply start = m_server->call("POST", "/exams/" + id + "/start", Json::object(), m_token);
        QCOMPARE(start.status, 200);
        const std::string attempt = start.json["attemptId"];
        const Reply r = m_server->call("POST", "/exams/attempt/" + attempt + "/submit",
                                       Json{{"answers", answersFor(paperData(id), right)}}, m_token);
        QCOMPARE(r.status, 200);
        QCOMPARE(QString::fromStdString(r.json["scores"].dump()), scores);
    }

    void anAttemptIsMarkedOnceAndOnlyForItsLearner() {
        const std::string attempt =
            m_server->call("POST", "/exams/toeic-1/start", Json::object(), m_token).json["attemptId"];
        const std::string path = "/exams/attempt/" + attempt + "/submit";
        const Reply empty = m_server->call("POST", path, Json{{"answers", Json::object()}}, m_token);
        QCOMPARE(empty.status, 200);
        const Reply again =
            m_server->call("POST", path, Json{{"answers", answersFor(paperData("toeic-1"), true)}}, m_token);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.json.dump(), empty.json.dump());
        QCOMPARE(empty.json["scores"]["total"].get<int>(), 10);

        const std::string other = signUp("other-exam@orvi.test");
        QCOMPARE(m_server->call("POST", path, Json{{"answers", Json::object()}}, other).status, 404);
        QCOMPARE(
            m_server->call("POST", "/exams/attempt/999999/submit", Json{{"answers", Json::object()}}, m_token)
                .status,
            404);
        QCOMPARE(
            m_server->call("POST", "/exams/attempt/abc/submit", Json{{"answers", Json::object()}}, m_token)
                .status,
            404);
    }

    void badAnswersAreRefused_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("answers a list") << QByteArray(R"({"answers":["1"]})");
        QTest::newRow("an answer a number") << QByteArray(R"({"answers":{"q":1}})");
        QTest::newRow("not an object") << QByteArray(R"([1])");
    }
    void badAnswersAreRefused() {
        QFETCH(QByteArray, body);
        const std::string attempt =
            m_server->call("POST", "/exams/vstep-1/start", Json::object(), m_token).json["attemptId"];
        const Reply r =
            m_server->callRaw("POST", "/exams/attempt/" + attempt + "/submit", body.toStdString(), m_token);
        QCOMPARE(r.status, 400);
        // Refused, not marked: a good submission still counts.
        QCOMPARE(m_server
                     ->call("POST", "/exams/attempt/" + attempt + "/submit",
                            Json{{"answers", answersFor(paperData("vstep-1"), true)}}, m_token)
                     .json["scores"]["overall"]
                     .dump(),
                 std::string("5.0"));
    }

    // The writing checker's findings lower a written answer's mark.
    void writtenAnswersAreCheckedForIssues() {
        const auto writing = [this](const std::string &text) {
            const std::string attempt =
                m_server->call("POST", "/exams/aptis-1/start", Json::object(), m_token).json["attemptId"];
            const Reply r = m_server->call("POST", "/exams/attempt/" + attempt + "/submit",
                                           Json{{"answers", {{"aptis-1-w1", text}}}}, m_token);
            return r.json["scores"].value("writing", -1);
        };
        const int clean =
            writing("I am writing to explain why Sunday meetings are a real problem for me and my family.");
        const int flawed =
            writing("I am writting to explane why Sunday meetings are a reel problem for me and my familly.");
        QCOMPARE(writing(""), 0);
        QVERIFY2(clean > flawed && flawed > 0, qPrintable(QString("%1 %2").arg(clean).arg(flawed)));
    }

    void practicePagesNeedNoToken() {
        const std::string site = m_server->base().substr(0, m_server->base().size() - 3);
        for (const auto &[page, title] :
             {std::pair{"/orvi/web/aptis-game.html", "Game luyện Aptis"},
              std::pair{"/orvi/web/aptis-ws.html", "Luyện Viết &amp; Nói Aptis"}}) {
            const Reply r = m_server->fetch(site + page);
            QCOMPARE(r.status, 200);
            QVERIFY(r.header("Content-Type").find("text/html") == 0);
            QVERIFY2(r.body.find(title) != std::string::npos, page);
            QVERIFY(r.body.find("<script") != std::string::npos);
        }
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DevServerProcess> m_server;
    std::string m_token;
};

QTEST_GUILESS_MAIN(TestDevserverExams)
#include "tst_devserver_exams.moc"
