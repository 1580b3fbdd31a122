// Mock exams: each exam's conversion tables at their boundaries, IELTS rounding, the rubric for
// written and spoken answers, the checks on the papers, and the routes through the real service.
#include "devserver_process.h"
#include "exams.h"
#include "rubric.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace orvi::devserver;

namespace {

// The same pinned start as the other service tests, 09:00 at UTC+7.
const QString kNow = "2024-03-12T09:00:00+07:00";

// Written for this test against the free-university task: four paragraphs, about 270 words.
const QString kStrongEssay = QStringLiteral(
    "Whether university education should be free is a question that divides many societies. Some people "
    "believe that the government should pay for every student, while others think that those who benefit "
    "from a degree should cover its cost. In this essay I will discuss both views before giving my own "
    "opinion.\n\n"
    "Supporters of free education argue that talent is spread evenly across rich and poor families. If "
    "students must pay high fees, many capable young people from low-income homes will never apply. "
    "Moreover, a country gains when more of its citizens are well educated, because graduates tend to earn "
    "more, pay more tax and rely less on public services. For example, several Nordic countries offer free "
    "tuition and enjoy some of the most productive economies in the world.\n\n"
    "Opponents, however, point out that nothing is truly free. Someone has to pay for lecturers, "
    "laboratories and libraries, and that burden falls on taxpayers, including workers who never attended "
    "university themselves. They also claim that students who pay something value their courses more and "
    "are less likely to drop out. In addition, governments with limited budgets may have to choose between "
    "universities and urgent needs such as hospitals or primary schools.\n\n"
    "In conclusion, I think that both sides make reasonable points. Nevertheless, I believe the fairest "
    "solution is a mixed system: university should be free for students from poorer families, while others "
    "pay moderate fees that they repay only once they earn a good salary. Such an approach keeps the door "
    "open to every talented student and, at the same time, shares the cost sensibly.");

// A fluent answer to another question altogether, as long as the task asks.
const QString kOffTaskEssay = QStringLiteral(
    "My hometown is a small coastal town in the centre of the country. Every morning the fishing boats "
    "come back to the harbour, and the market fills with fresh squid, crabs and colourful fish. Traders "
    "shout their prices, and the smell of grilled rice cakes drifts along the narrow streets.\n\n"
    "In the afternoon the beach is quiet, so I often walk along the sand with my grandmother. She tells me "
    "stories about the storms of her childhood and about the old lighthouse, which was built more than a "
    "century ago. Sometimes we sit on the rocks and watch the children fly their kites until the sun goes "
    "down behind the hills.\n\n"
    "During the summer festival, however, thousands of visitors arrive. There are boat races, lantern "
    "parades and music until midnight. Although the crowds can be tiring, I love the cheerful atmosphere, "
    "and I always help my parents at their small noodle stall. We cook from early evening, and by the end "
    "of the night my arms ache, but the smiles of hungry tourists make every bowl worth it.\n\n"
    "Overall, my hometown is not famous, and most maps barely show its name. Nevertheless, it is peaceful "
    "and friendly, and the people there look after one another. Whenever I feel stressed in the capital, "
    "I take the night bus home, and after one day by the sea, with the wind in my face and the sound of "
    "the waves, I feel calm and ready to work again. My little brother says exactly the same whenever "
    "he comes back.");

// A brief that kStrongEssay meets: 250 to 350 words, four paragraphs and the key words. The rubric
// tests change one of these bounds at a time to hit a single criterion.
TaskBrief essayBrief() {
    TaskBrief b;
    b.minWords = 250;
    b.maxWords = 350;
    b.keywords = {"university", "free", "pay", "students", "government", "opinion|believe|think"};
    b.paragraphs = 4;
    return b;
}

// The objective questions of a paper in order, with their skill.
std::vector<std::pair<std::string, Json>> objectiveQuestions(const Json &paper) {
    // Keeps questions with a "key" (choice) or an "accept" list (typed answer). Written and spoken
    // tasks have neither and are skipped. The order follows sections, parts and questions, which
    // is the order the review rows are checked in.
    std::vector<std::pair<std::string, Json>> out;
    for (const Json &s : paper["sections"])
        for (const Json &part : s["parts"])
            for (const Json &q : part["questions"])
                if (q.contains("key") || q.contains("accept")) out.emplace_back(s["skill"], q);
    return out;
}

// The right answer to a question, or a wrong one.
std::string answerTo(const Json &q, bool right) {
    // A wrong choice is 1 when the key is 0 and 0 otherwise, so it never equals the key. A wrong
    // typed answer is "nothing".
    if (q.contains("key"))
        return std::to_string(right ? q["key"].get<int>() : q["key"].get<int>() == 0 ? 1 : 0);
    return right ? q["accept"][0].get<std::string>() : "nothing";
}

// Parsed once on the first call. The static keeps it alive for the whole run, so the returned
// reference stays valid.
const Json &scales() {
    static const Json s = Json::parse(embeddedExamScalesJson());
    return s;
}

// An unknown id returns a static null Json, so callers see a paper with no sections instead of
// failing here.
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
    // Unlike objectiveQuestions, every question gets an entry, and tasks get the empty string.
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
        // One account is used for every attempt in the later slots.
        m_token = signUp("exam@orvi.test");
        QVERIFY(!m_token.empty());
    }

    // Each row gives an exam, a skill, the percentage right and the expected score as dumped JSON.
    // The text therefore also checks the form: "7.0" for bands, and whole numbers for TOEIC and
    // Aptis.
    void tablesAtTheirBoundaries_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("skill");
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("score");
        // Table rows pair a threshold with a score. 0 % and 4.99 % both give the floor of 5, and
        // exactly 5 % already reaches 10, so a threshold is reached at its own value.
        QTest::newRow("toeic listening none") << "toeic"
                                              << "listening" << 0.0 << "5";
        QTest::newRow("toeic listening under 5 %") << "toeic"
                                                   << "listening" << 4.99 << "5";
        QTest::newRow("toeic listening 5 %") << "toeic"
                                             << "listening" << 5.0 << "10";
        // Half of 20 items: listening is marked more kindly than reading, as on the real scale.
        QTest::newRow("toeic listening half") << "toeic"
                                              << "listening" << 50.0 << "245";
        QTest::newRow("toeic reading half") << "toeic"
                                            << "reading" << 50.0 << "210";
        QTest::newRow("toeic listening 19 of 20") << "toeic"
                                                  << "listening" << 95.0 << "495";
        QTest::newRow("toeic reading 19 of 20") << "toeic"
                                                << "reading" << 95.0 << "470";
        // 99.9 % of reading stays at 470. Only a full reading score reaches 495, while listening
        // already gives 495 at 95 %.
        QTest::newRow("toeic reading under all") << "toeic"
                                                 << "reading" << 99.9 << "470";
        QTest::newRow("toeic reading all") << "toeic"
                                           << "reading" << 100.0 << "495";
        QTest::newRow("toeic writing all") << "toeic"
                                           << "writing" << 100.0 << "200";
        QTest::newRow("toeic speaking none") << "toeic"
                                             << "speaking" << 0.0 << "0";
        // 29 of 40 is 72.5 % and gives 6.5, while 30 of 40 at 75 % steps up to 7.0.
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
        // 3 of 40 is 7.5 % and gives 2.0, while none gives the floor of 0.0.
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
        // Ten times the share, to the nearest half.
        QTest::newRow("vstep under 9.5 of 20") << "vstep"
                                               << "reading" << 47.4 << "4.5";
        // 47.5 % gives 4.75, which rounds up to 5.0. 47.4 % gives 4.74, which rounds down to 4.5.
        QTest::newRow("vstep 9.5 of 20") << "vstep"
                                         << "reading" << 47.5 << "5.0";
        QTest::newRow("vstep half") << "vstep"
                                    << "reading" << 50.0 << "5.0";
        // 1 of 20 is 5 %, which gives 0.5, the smallest step above zero.
        QTest::newRow("vstep 1 of 20") << "vstep"
                                       << "listening" << 5.0 << "0.5";
        QTest::newRow("vstep all") << "vstep"
                                   << "speaking" << 100.0 << "10.0";
        QTest::newRow("aptis none") << "aptis"
                                    << "listening" << 0.0 << "0";
        QTest::newRow("aptis 95 %") << "aptis"
                                    << "writing" << 95.0 << "48";
        QTest::newRow("aptis half") << "aptis"
                                    << "reading" << 50.0 << "25";
        // These rows fit rounding half of 50 up: 50 × 0.05 = 2.5 shows as 3, and 50 × 0.95 = 47.5
        // as 48.
        QTest::newRow("aptis 1 of 20") << "aptis"
                                       << "reading" << 5.0 << "3";
        QTest::newRow("aptis all") << "aptis"
                                   << "writing" << 100.0 << "50";
    }
    void tablesAtTheirBoundaries() {
        QFETCH(QString, type);
        QFETCH(QString, skill);
        QFETCH(double, percent);
        QFETCH(QString, score);
        // The scales JSON is keyed by exam, then "skills", then skill name. scaledScore returns
        // Json, so its dump is compared as text.
        const Json &table = scales()[type.toStdString()]["skills"][skill.toStdString()];
        QCOMPARE(QString::fromStdString(scaledScore(table, percent).dump()), score);
    }

    // Every table rises and spans its exam's scale.
    void tablesSpanTheirScales() {
        // For each exam and skill, the score expected at 0 % and at 100 %.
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
                // last starts at −1 so the first row always passes. Each row's score is at index
                // 1, and scores must never fall.
                double last = -1;
                for (const Json &row : table) {
                    QVERIFY2(row[1].get<double>() >= last, (type + "/" + skill).c_str());
                    last = row[1].get<double>();
                    // Bands and VSTEP scores are halves, TOEIC scores fives.
                    if (type == "ielts" || type == "vstep") QCOMPARE(std::fmod(last * 2, 1.0), 0.0);
                    // TOEIC writing and speaking tables are left out of the five-step check.
                    if (type == "toeic" && skill != "writing" && skill != "speaking")
                        QCOMPARE(std::fmod(last, 5.0), 0.0);
                }
                QCOMPARE(scaledScore(table, 0).get<double>(), range.first);
                QCOMPARE(scaledScore(table, 100).get<double>(), range.second);
            }
    }

    // These rows show means going to the nearest half, with a quarter rounding up: 6.25 gives 6.5
    // and 6.75 gives 7.0, while 6.125 goes down to 6.0.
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

    // Level tables use the same scaledScore lookup, but the input is a score, not a percentage. A
    // type written "exam/skill" selects that skill's own cut scores.
    void levelsAtTheirBoundaries_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("level");
        QTest::newRow("vstep under B1") << "vstep" << 3.5 << "chưa đạt bậc";
        QTest::newRow("vstep B1") << "vstep" << 4.0 << "B1";
        QTest::newRow("vstep top of B1") << "vstep" << 5.5 << "B1";
        QTest::newRow("vstep B2") << "vstep" << 6.0 << "B2";
        QTest::newRow("vstep C1") << "vstep" << 8.5 << "C1";
        // The overall Aptis value runs past any one skill's 50: 149 stays B1, 150 reaches B2 and
        // 180 is C.
        QTest::newRow("aptis top of B1") << "aptis" << 149.0 << "B1";
        QTest::newRow("aptis B2") << "aptis" << 150.0 << "B2";
        QTest::newRow("aptis C") << "aptis" << 180.0 << "C";
        QTest::newRow("aptis A0") << "aptis" << 39.0 << "A0";
        // Each skill's CEFR from its own cut scores.
        QTest::newRow("aptis listening under B1") << "aptis/listening" << 23.0 << "A2";
        QTest::newRow("aptis listening B1") << "aptis/listening" << 24.0 << "B1";
        // The same 24 that gives B1 in listening is only A2 in reading.
        QTest::newRow("aptis reading B1 needs more") << "aptis/reading" << 24.0 << "A2";
        QTest::newRow("aptis speaking top") << "aptis/speaking" << 50.0 << "C";
        QTest::newRow("aptis writing none") << "aptis/writing" << 0.0 << "A0";
    }
    void levelsAtTheirBoundaries() {
        QFETCH(QString, type);
        QFETCH(double, value);
        QFETCH(QString, level);
        // indexOf gives −1 when there is no slash, which selects the exam's overall level table.
        const auto slash = type.indexOf('/');
        const Json &table =
            slash < 0
                ? scales()[type.toStdString()]["levels"]["table"]
                : scales()[type.left(slash).toStdString()]["skillLevels"][type.mid(slash + 1).toStdString()];
        QCOMPARE(QString::fromStdString(scaledScore(table, value).get<std::string>()), level);
    }

    // The rubric's ends: answers written for this test against one brief.
    void rubricMarksBothEnds_data() {
        // Each row gives a text, the number of issues a writing checker would report, the range
        // the mark's share must fall in, and a phrase the task criterion's feedback must contain.
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("issues");
        QTest::addColumn<double>("atLeast");
        QTest::addColumn<double>("atMost");
        QTest::addColumn<QString>("taskFeedback");
        QTest::newRow("strong, for the task") << kStrongEssay << 0 << 0.9 << 1.0 << "Đủ độ dài";
        QTest::newRow("strong with two slips") << kStrongEssay << 2 << 0.8 << 0.98 << "Đủ độ dài";
        // Only the first two paragraphs, cut before "Opponents", so the text falls well short of
        // minWords.
        QTest::newRow("short") << kStrongEssay.left(kStrongEssay.indexOf("Opponents")) << 0 << 0.0 << 0.35
                               << "Bài mới có";
        QTest::newRow("off the task") << kOffTaskEssay << 0 << 0.0 << 0.4 << "chưa trả lời đúng đề";
        // Forty reported issues pull the share down to 0.5–0.8, while the length feedback still
        // says the length is enough.
        QTest::newRow("full of errors") << kStrongEssay << 40 << 0.5 << 0.8 << "Đủ độ dài";
        // A blank answer counts as no answer at all and scores zero.
        QTest::newRow("empty") << "  " << 0 << 0.0 << 0.0 << "Chưa có bài làm.";
        QTest::newRow("one word") << "university" << 0 << 0.0 << 0.05 << "Bài mới có 1 từ";
    }
    void rubricMarksBothEnds() {
        QFETCH(QString, text);
        QFETCH(int, issues);
        QFETCH(double, atLeast);
        QFETCH(double, atMost);
        QFETCH(QString, taskFeedback);
        // rubricMark returns a share from 0 to 1 and four criteria, the first of which is the task
        // criterion.
        const RubricResult r = rubricMark(text.toStdString(), essayBrief(), issues);
        QVERIFY2(r.share >= atLeast && r.share <= atMost, qPrintable(QString::number(r.share)));
        QCOMPARE(r.criteria.size(), 4u);
        QVERIFY2(QString::fromStdString(r.criteria[0].feedbackVi).contains(taskFeedback),
                 r.criteria[0].feedbackVi.c_str());
        for (const Criterion &c : r.criteria) {
            // Every band lies from 0 to 5 in steps of one half.
            QVERIFY(c.band >= 0 && c.band <= 5 && std::fmod(c.band * 2, 1.0) == 0);
            QVERIFY(!c.feedbackVi.empty());
        }
    }

    // Each criterion answers to its own counts.
    void rubricCriteriaFollowTheirCounts() {
        // Finds a criterion's band by key, or −1 when it is absent, which then fails every
        // comparison below.
        const auto band = [](const RubricResult &r, const char *key) {
            for (const Criterion &c : r.criteria)
                if (c.key == key) return c.band;
            return -1.0;
        };
        const RubricResult strong = rubricMark(kStrongEssay.toStdString(), essayBrief(), 0);
        QCOMPARE(band(strong, "task"), 5.0);
        QCOMPARE(band(strong, "accuracy"), 5.0);
        QVERIFY(band(strong, "range") >= 4.5);
        QCOMPARE(band(strong, "organisation"), 5.0);
        // The strong essay tops task, accuracy and organisation, and its four paragraphs are
        // counted.
        QCOMPARE(strong.paragraphs, 4);

        // One block of text loses the paragraphs, not the words.
        QString flat = kStrongEssay;
        // Joining the paragraphs keeps every word but leaves one block.
        flat.replace("\n\n", " ");
        const RubricResult oneBlock = rubricMark(flat.toStdString(), essayBrief(), 0);
        QVERIFY(band(oneBlock, "organisation") < 5.0);
        QCOMPARE(band(oneBlock, "task"), 5.0);
        // criteria[3] is organisation. Its feedback asks for the brief's four paragraphs.
        QVERIFY(QString::fromStdString(oneBlock.criteria[3].feedbackVi).contains("Chia bài thành 4 đoạn"));

        // Over the upper limit.
        TaskBrief tight = essayBrief();
        tight.maxWords = 200;
        const RubricResult tooLong = rubricMark(kStrongEssay.toStdString(), tight, 0);
        QVERIFY(band(tooLong, "task") < 5.0);
        // criteria[0] is the task criterion. Its feedback names the upper limit that was passed.
        QVERIFY(QString::fromStdString(tooLong.criteria[0].feedbackVi).contains("quá 200 từ"));

        // A missing key word is named.
        TaskBrief more = essayBrief();
        more.keywords.push_back("scholarship");
        const RubricResult missing = rubricMark(kStrongEssay.toStdString(), more, 0);
        // Only the key word absent from the essay is listed. All the others were found.
        QCOMPARE(missing.missing, std::vector<std::string>{"scholarship"});

        // One word under the length is not the top band, whatever the rounding.
        TaskBrief longer = essayBrief();
        // strong.words is the essay's own count, so the minimum is set exactly one word above it.
        longer.minWords = strong.words + 1;
        QCOMPARE(band(rubricMark(kStrongEssay.toStdString(), longer, 0), "task"), 4.5);

        // Apostrophes and hyphens inside words keep them whole.
        QCOMPARE(rubricWords("It's a well-known don't- 'x"),
                 (std::vector<std::string>{"it's", "a", "well-known", "don't", "x"}));

        // The same word over and over has no range.
        QString same;
        // 260 repeats of six key words give 1,560 words. Every key word is present, but there is
        // nothing else.
        for (int i = 0; i < 260; ++i)
            same += "university free pay students government think ";
        QVERIFY(band(rubricMark(same.toStdString(), essayBrief(), 0), "range") <= 1.5);
    }

    // Each row is one question and the part holding it, plus text the build error must contain.
    void badPapersStopTheService_data() {
        QTest::addColumn<QByteArray>("question");
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<QString>("message");
        // A valid choice question, used for the row whose fault lies in the part's script.
        const QByteArray mcq = R"({"id":"q","options":["a","b"],"key":1})";
        // A single option leaves only index 0, so key 1 is out of range.
        QTest::newRow("key out of range")
            << QByteArray(R"({"id":"q","options":["a"],"key":1})") << QByteArray("{}") << "key";
        QTest::newRow("task without minWords")
            << QByteArray(R"({"id":"q","kind":"essay"})") << QByteArray("{}") << "minWords";
        QTest::newRow("task without key words")
            << QByteArray(R"({"id":"q","kind":"essay","minWords":20})") << QByteArray("{}") << "keywords";
        QTest::newRow("task with max under min")
            << QByteArray(R"({"id":"q","kind":"speaking","minWords":20,"maxWords":10,"keywords":["a"]})")
            << QByteArray("{}") << "maxWords";
        QTest::newRow("short answer accepts nothing")
            << QByteArray(R"({"id":"q","kind":"fill"})") << QByteArray("{}") << "accepts";
        QTest::newRow("script with digits") << mcq << QByteArray(R"({"script":"At 10 sharp."})") << "spoken";
    }
    void badPapersStopTheService() {
        QFETCH(QByteArray, question);
        QFETCH(QByteArray, part);
        QFETCH(QString, message);
        // A one-paper book: a TOEIC reading section with a single part p1 holding the row's
        // question.
        Json p = Json::parse(part.toStdString());
        p["id"] = "p1";
        p["questions"] = Json::array({Json::parse(question.toStdString())});
        const Json papers{
            {"papers",
             {{{"id", "x"}, {"type", "toeic"}, {"sections", {{{"skill", "reading"}, {"parts", {p}}}}}}}}};
        try {
            // A faulty paper must throw std::invalid_argument. If build returns normally, the test
            // fails.
            ExamBook::build(papers.dump(), embeddedExamScalesJson());
            QFAIL("built");
        } catch (const std::invalid_argument &e) {
            QVERIFY2(QString(e.what()).contains(message), e.what());
        }
        // The shipped data builds.
        ExamBook::embedded();
    }

    void listsPapersOfOneType() {
        // Lists are by type and need a token. The published flags are dumped so that their JSON
        // types are compared too.
        const Reply toeic = m_server->call("GET", "/exams?type=toeic", std::nullopt, m_token);
        QCOMPARE(toeic.status, 200);
        QStringList published;
        for (const Json &p : toeic.json["papers"])
            published << QString::fromStdString(p["published"].dump());
        // Two published, one not, one whose flag is text: the client's filter has work to do.
        QCOMPARE(published, (QStringList{"1", "1", "0", "\"1\""}));
        // A listed paper carries only its summary fields, in this order and with no sections.
        QCOMPARE(
            QString::fromStdString(toeic.json["papers"][0].dump()),
            QString(
                R"({"id":"toeic-1","title":"TOEIC 4 kỹ năng — Đề 1","targetLevel":"TOEIC 600+","timeLimitMin":110,"published":1})"));
        // Every other exam type lists two papers.
        for (const char *type : {"ielts", "vstep", "aptis"})
            QCOMPARE(m_server->call("GET", std::string("/exams?type=") + type, std::nullopt, m_token)
                         .json["papers"]
                         .size(),
                     2u);
        // An unknown type yields an empty list, not an error status.
        QCOMPARE(m_server->call("GET", "/exams?type=gre", std::nullopt, m_token).json["papers"].size(), 0u);
        QCOMPARE(m_server->call("GET", "/exams?type=toeic").status, 401);
    }

    void startGivesThePaperWithoutKeys() {
        // Starting returns an attempt id together with the paper to sit.
        const Reply r = m_server->call("POST", "/exams/toeic-1/start", Json::object(), m_token);
        QCOMPARE(r.status, 200);
        QVERIFY(r.json["attemptId"].is_string());
        const std::string dumped = r.json["paper"].dump();
        // The paper as sent must not contain answer keys, accepted texts, scripts or task limits,
        // nor this phrase from the paper data.
        for (const char *hidden : {"\"key\"", "\"accept\"", "\"script\"", "\"minWords\"", "\"keywords\"",
                                   "wrong address on the order"})
            QVERIFY2(dumped.find(hidden) == std::string::npos, hidden);
        std::set<std::string> kinds;
        std::string audio;
        for (const Json &s : r.json["paper"]["sections"])
            for (const Json &part : s["parts"]) {
                // The first part with an audio link is used for the fetches below.
                if (part.contains("audioUrl") && audio.empty()) audio = part["audioUrl"];
                for (const Json &q : part["questions"])
                    kinds.insert(q.value("kind", "(none)"));
            }
        // toeic-1 covers all six question kinds.
        QCOMPARE(kinds, (std::set<std::string>{"mcq", "truefalse", "matching", "essay", "speaking", "fill"}));

        // The clip: a WAV by its signed link, nothing without the signature.
        QVERIFY(!audio.empty());
        // The full signed link returns a WAV, which starts with "RIFF". The same path with no
        // query or with a wrong signature gets 401.
        const Reply clip = m_server->fetch(audio);
        QCOMPARE(clip.status, 200);
        QCOMPARE(clip.body.substr(0, 4), std::string("RIFF"));
        QCOMPARE(m_server->fetch(audio.substr(0, audio.find('?'))).status, 401);
        QCOMPARE(m_server->fetch(audio.substr(0, audio.find('?')) + "?sig=00").status, 401);

        // toeic-draft cannot be started, and is answered with 404 just like an unknown id.
        QCOMPARE(m_server->call("POST", "/exams/toeic-draft/start", Json::object(), m_token).status, 404);
        QCOMPARE(m_server->call("POST", "/exams/nope/start", Json::object(), m_token).status, 404);
    }

    // Each row sits one paper with all objective answers right or all wrong and the tasks blank.
    // The dumped scores are compared whole, including key order and number form.
    void submissionsAreMarkedOnTheScale_data() {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("scores");
        // Listening and reading reach 495 each, and the blank tasks give 0, so the total is 990.
        // All wrong, each side is at its floor of 5, for a total of 10.
        QTest::newRow("toeic all right")
            << "toeic-1" << true
            << R"({"label":"TOEIC — 990/990","listening":495,"reading":495,"writing":0,"speaking":0,"total":990})";
        QTest::newRow("toeic all wrong")
            << "toeic-1" << false
            << R"({"label":"TOEIC — 10/990","listening":5,"reading":5,"writing":0,"speaking":0,"total":10})";
        // Bands of 9, 9, 0 and 0 have a mean of 4.5, which is already a half and stays 4.5.
        QTest::newRow("ielts all right")
            << "ielts-1" << true
            << R"({"label":"IELTS — Band 4.5","listening":9.0,"reading":9.0,"writing":0.0,"speaking":0.0,"overall":4.5})";
        // A zero everywhere falls below the lowest VSTEP level, so the label carries the
        // below-level text.
        QTest::newRow("vstep all wrong")
            << "vstep-1" << false
            << R"({"label":"VSTEP — chưa đạt bậc","listening":0.0,"reading":0.0,"writing":0.0,"speaking":0.0,"overall":0.0})";
        // 50 + 50 + 0 + 0 = 100 is labelled A2 overall. Each skill's own level follows, C for a
        // full 50 and A0 for zero.
        QTest::newRow("aptis all right")
            << "aptis-1" << true
            << R"j({"label":"Aptis — A2 (Nghe C, Đọc C, Viết A0, Nói A0)","listening":50,"reading":50,"writing":0,"speaking":0,"total":100})j";
    }
    void submissionsAreMarkedOnTheScale() {
        QFETCH(QString, paper);
        QFETCH(bool, right);
        QFETCH(QString, scores);
        const std::string id = paper.toStdString();
        // Every row starts its own attempt, so earlier rows leave nothing behind.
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
        // The first submission, with nothing answered, fixes the result: the minimum total of 5 +
        // 5 = 10.
        const Reply empty = m_server->call("POST", path, Json{{"answers", Json::object()}}, m_token);
        QCOMPARE(empty.status, 200);
        // A second submission with every answer right gets exactly the first reply back.
        const Reply again =
            m_server->call("POST", path, Json{{"answers", answersFor(paperData("toeic-1"), true)}}, m_token);
        QCOMPARE(again.status, 200);
        QCOMPARE(again.json.dump(), empty.json.dump());
        QCOMPARE(empty.json["scores"]["total"].get<int>(), 10);

        const std::string other = signUp("other-exam@orvi.test");
        // For another learner the attempt is answered as if it did not exist: 404, not 403.
        QCOMPARE(m_server->call("POST", path, Json{{"answers", Json::object()}}, other).status, 404);
        QCOMPARE(
            m_server->call("POST", "/exams/attempt/999999/submit", Json{{"answers", Json::object()}}, m_token)
                .status,
            404);
        // A non-numeric attempt id is also 404.
        QCOMPARE(
            m_server->call("POST", "/exams/attempt/abc/submit", Json{{"answers", Json::object()}}, m_token)
                .status,
            404);
    }

    // Bodies that are valid JSON but the wrong shape: answers as a list, an answer that is not a
    // string, and a top-level array.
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
        // callRaw sends the text as given, so bodies that the Json helper would not build can be
        // sent.
        const Reply r =
            m_server->callRaw("POST", "/exams/attempt/" + attempt + "/submit", body.toStdString(), m_token);
        // A refused body leaves the attempt open. The full-marks submission after it is still
        // marked, with an overall of 5.0 from full listening and reading and blank tasks.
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
        // Each call starts a new attempt and answers only the writing task aptis-1-w01. It returns
        // that skill's score, or −1 if the reply has none.
        const auto writing = [this](const std::string &text) {
            const std::string attempt =
                m_server->call("POST", "/exams/aptis-1/start", Json::object(), m_token).json["attemptId"];
            const Reply r = m_server->call("POST", "/exams/attempt/" + attempt + "/submit",
                                           Json{{"answers", {{"aptis-1-w01", text}}}}, m_token);
            return r.json["scores"].value("writing", -1);
        };
        const int clean =
            writing("My favourite place to travel is Da Lat, because I love the cool weather, the "
                    "flower gardens and the quiet lakes near the city.");
        // The same sentence as above, with only its spelling broken.
        const int flawed =
            writing("My favorit place to travell is Da Lat, becuse I love the cool wether, the "
                    "flower gardins and the quiet lakes near the city.");
        // An empty answer scores zero. Spelling slips lower the mark but do not wipe it out.
        QCOMPARE(writing(""), 0);
        QVERIFY2(clean > flawed && flawed > 0, qPrintable(QString("%1 %2").arg(clean).arg(flawed)));
    }

    // Every paper of every type: at least 20 objective items in each of reading and listening,
    // a task for writing and speaking, and half of each skill right meets its table's middle.
    void everyPaperIsSizedAndMarkedInTheMiddle() {
        // The listening and reading scores expected when half of each is right. The TOEIC values
        // match the 50 % rows of its tables.
        const std::map<std::string, std::pair<std::string, std::string>> middle{{"toeic", {"245", "210"}},
                                                                                {"ielts", {"5.5", "5.5"}},
                                                                                {"vstep", {"5.0", "5.0"}},
                                                                                {"aptis", {"25", "25"}}};
        std::map<std::string, int> perType;
        const Json all = Json::parse(embeddedExamPapersJson());
        for (const Json &paper : all["papers"]) {
            // Only a numeric 1 counts as published. The text "1" and 0 do not compare equal to it
            // and are skipped.
            if (paper["published"] != 1) continue;
            const std::string id = paper["id"], type = paper["type"];
            ++perType[type];
            std::map<std::string, int> items, tasks;
            for (const Json &s : paper["sections"])
                for (const Json &part : s["parts"])
                    for (const Json &q : part["questions"])
                        ++(q.contains("minWords") ? tasks : items)[s["skill"]];
            QVERIFY2(items["listening"] >= 20 && items["reading"] >= 20, id.c_str());
            QVERIFY2(tasks["writing"] >= 1 && tasks["speaking"] >= 1, id.c_str());
            // The time limit is the paper's own: the sum of its sections' minutes, as their titles say.
            int minutes = 0;
            for (const Json &s : paper["sections"]) {
                // Each section title ends with "(N phút)". The N's must add up to the paper's
                // timeLimitMin.
                const QRegularExpressionMatch m =
                    QRegularExpression(R"(\((\d+) phút\))").match(QString::fromStdString(s["title"]));
                QVERIFY2(m.hasMatch(), id.c_str());
                minutes += m.captured(1).toInt();
            }
            QCOMPARE(paper["timeLimitMin"].get<int>(), minutes);

            Json answers = Json::object();
            std::map<std::string, int> given;
            for (const auto &[skill, q] : objectiveQuestions(paper))
                answers[q["id"].get<std::string>()] = answerTo(q, given[skill]++ < items[skill] / 2);
            const std::string attempt =
                m_server->call("POST", "/exams/" + id + "/start", Json::object(), m_token).json["attemptId"];
            const Reply r = m_server->call("POST", "/exams/attempt/" + attempt + "/submit",
                                           Json{{"answers", answers}}, m_token);
            QCOMPARE(r.status, 200);
            QCOMPARE(r.json["scores"]["listening"].dump(), middle.at(type).first);
            QCOMPARE(r.json["scores"]["reading"].dump(), middle.at(type).second);
        }
        // Two published papers of each type, no more.
        QCOMPARE(perType,
                 (std::map<std::string, int>{{"aptis", 2}, {"ielts", 2}, {"toeic", 2}, {"vstep", 2}}));
    }

    // The answer carries every objective question with what was given and what was right, and
    // each task's four criteria; a second submission gets the same.
    void theReviewListsEveryAnswer() {
        // Every third objective question, from the first, is answered wrongly and the rest
        // rightly, so each row's correct flag can be predicted.
        const Json &paper = paperData("ielts-1");
        const auto questions = objectiveQuestions(paper);
        Json answers = Json::object();
        for (size_t i = 0; i < questions.size(); ++i)
            answers[questions[i].second["id"].get<std::string>()] = answerTo(questions[i].second, i % 3 != 0);
        // One writing task gets the strong essay and one speaking task gets a single word. The
        // other tasks are left out of the answers.
        answers["ielts-1-w02"] = kStrongEssay.toStdString();
        answers["ielts-1-s01"] = "Yes.";
        const std::string attempt =
            m_server->call("POST", "/exams/ielts-1/start", Json::object(), m_token).json["attemptId"];
        const std::string path = "/exams/attempt/" + attempt + "/submit";
        const Reply r = m_server->call("POST", path, Json{{"answers", answers}}, m_token);
        QCOMPARE(r.status, 200);
        const Json &review = r.json["review"];
        // The review has one row per objective question, in the same order as objectiveQuestions.
        QCOMPARE(review["questions"].size(), questions.size());
        for (size_t i = 0; i < questions.size(); ++i) {
            const Json &q = questions[i].second, &row = review["questions"][i];
            QCOMPARE(row["id"], q["id"]);
            QCOMPARE(row["correct"].get<bool>(), i % 3 != 0);
            const std::string right =
                q.contains("key") ? q["options"][q["key"].get<size_t>()] : q["accept"][0];
            QCOMPARE(row["right"].get<std::string>(), right);
            // A pick is shown as its option's text, a typed answer as typed.
            if (row["correct"].get<bool>()) QCOMPARE(row["answer"].get<std::string>(), right);
            QVERIFY(!row["prompt"].get<std::string>().empty());
        }
        std::map<std::string, Json> tasks;
        for (const Json &t : review["tasks"])
            tasks[t["id"]] = t;
        // ielts-1 has five tasks, and each gets a review entry, answered or not.
        QCOMPARE(tasks.size(), 5u);
        for (const auto &[id, t] : tasks) {
            QCOMPARE(t["criteria"].size(), 4u);
            for (const Json &c : t["criteria"])
                QVERIFY(!c["feedback"].get<std::string>().empty());
        }
        // The strong essay near the top of the band scale, the one-word answer far from it.
        QVERIFY2(tasks["ielts-1-w02"]["score"].get<double>() >= 7.5, tasks["ielts-1-w02"].dump().c_str());
        QVERIFY2(tasks["ielts-1-s01"]["score"].get<double>() <= 2.0, tasks["ielts-1-s01"].dump().c_str());
        // A task left out of the answers scores zero.
        QCOMPARE(tasks["ielts-1-w01"]["score"].get<double>(), 0.0);

        // A second submission returns the first reply unchanged, review included.
        const Reply again = m_server->call("POST", path, Json{{"answers", Json::object()}}, m_token);
        QCOMPARE(again.json.dump(), r.json.dump());
    }

    void practicePagesNeedNoToken() {
        // The pages are fetched from base() minus its last three characters, with no token.
        const std::string site = m_server->base().substr(0, m_server->base().size() - 3);
        for (const auto &[page, title] :
             {std::pair{"/orvi/web/aptis-game.html", "Game luyện Aptis"},
              std::pair{"/orvi/web/aptis-ws.html", "Luyện Viết &amp; Nói Aptis"}}) {
            const Reply r = m_server->fetch(site + page);
            QCOMPARE(r.status, 200);
            // The Content-Type header must begin with text/html.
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
