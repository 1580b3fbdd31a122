// Pronunciation scoring compares sounds: espeak-ng's phonemes of the target and of what was heard.
#include "devserver_process.h"
#include "pronounce.h"
#include "speech.h"

#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace orvi::devserver;

// The phonemizer is opened once and used by direct calls to the scoring functions. The server,
// started in a temporary directory and signed in as the demo account, answers the route tests.
class TestDevserverPronounce : public QObject {
    Q_OBJECT
    std::unique_ptr<Phonemizer> m_phonemizer;
    QTemporaryDir m_dir;
    std::unique_ptr<DevServerProcess> m_server;
    std::string m_token;

    Reply pronounce(const Json &body) { return m_server->call("POST", "/pronounce", body, m_token); }

private slots:
    void initTestCase() {
        m_phonemizer = Phonemizer::open();
        // The scoring tests need phonemes, so a phonemizer that cannot be opened fails the run
        // here.
        QVERIFY(m_phonemizer);
        m_server = std::make_unique<DevServerProcess>(m_dir.path());
        QVERIFY2(m_server->start(QStringLiteral("2026-03-01T08:00:00Z"), {"--demo"}),
                 qPrintable(m_server->stderrText()));
        const Reply login = m_server->call("POST", "/auth/login",
                                           Json{{"email", "demo@orvi.test"}, {"password", "orvi-demo"}});
        QCOMPARE(login.status, 200);
        m_token = login.json.value("accessToken", "");
    }

    void phonesOfIpa() {
        std::string joined;
        // Each phone carries the index of its word. Slashes and stress marks drop out, and
        // multi-character sounds such as iː, dʒ and ɔɪ stay one phone, so three words give indices
        // 0, 1 and 2.
        for (const Phone &p : splitPhones("/θˈɪŋk ʃˈiːp dʒˈɔɪ/"))
            joined += p.ipa + "." + std::to_string(p.word) + " ";
        QCOMPARE(QString::fromStdString(joined),
                 QString::fromUtf8("θ.0 ɪ.0 ŋ.0 k.0 ʃ.1 iː.1 p.1 dʒ.2 ɔɪ.2 "));
    }

    // Sounds that learners mix up cost less than unrelated ones.
    void similarSoundsCostLess() {
        // Identical sounds cost 0 and a vowel for a consonant costs 1.0, the value compared
        // against here as the largest. The cost is symmetric in its two arguments.
        QVERIFY(substitutionCost("s", "s") == 0.0);
        QVERIFY(substitutionCost("s", "ʃ") < substitutionCost("s", "m"));
        QVERIFY(substitutionCost("iː", "ɪ") < substitutionCost("iː", "ɑː"));
        QVERIFY(substitutionCost("θ", "t") < substitutionCost("θ", "k"));
        QVERIFY(substitutionCost("æ", "k") == 1.0); // a vowel for a consonant
        QCOMPARE(substitutionCost("ʃ", "s"), substitutionCost("s", "ʃ"));
    }

    // The score must fall inside the inclusive [low, high] range. Feedback is never empty, and
    // when `named` is set it must name that sound and quote the target.
    void scores_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("heard");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::addColumn<QString>("named"); // a sound the feedback must name; "" for none
        // Case and punctuation are ignored, so these pairs score exactly 100.
        QTest::newRow("same word") << "ship"
                                   << "ship" << 100 << 100 << "";
        QTest::newRow("case and punctuation") << "Ship"
                                              << "ship." << 100 << 100 << "";
        QTest::newRow("phrase, punctuation") << "good morning"
                                             << "Good morning!" << 100 << 100 << "";
        // A single swap of a commonly confused sound keeps the score between 60 and 95, and the
        // feedback names the target's sound.
        QTest::newRow("ship as sheep") << "ship"
                                       << "sheep" << 60 << 95 << "/ɪ/";
        QTest::newRow("think as sink") << "think"
                                       << "sink" << 60 << 95 << "/θ/";
        QTest::newRow("three as tree") << "three"
                                       << "tree" << 60 << 95 << "/θ/";
        QTest::newRow("very as berry") << "very"
                                       << "berry" << 60 << 95 << "/v/";
        QTest::newRow("light as right") << "light"
                                        << "right" << 60 << 95 << "/l/";
        // Words with nothing in common in sound must score under 40.
        QTest::newRow("unrelated") << "think"
                                   << "apple" << 0 << 39 << "";
        QTest::newRow("unrelated, longer") << "beautiful"
                                           << "dog" << 0 << 39 << "";
    }
    void scores() {
        QFETCH(QString, target);
        QFETCH(QString, heard);
        QFETCH(int, low);
        QFETCH(int, high);
        QFETCH(QString, named);
        const PronounceScore s =
            scorePronunciation(m_phonemizer.get(), target.toStdString(), heard.toStdString());
        const QString feedback = QString::fromStdString(s.feedback);
        QVERIFY2(s.score >= low && s.score <= high, qPrintable(QString::number(s.score) + " " + feedback));
        QVERIFY(!feedback.isEmpty());
        if (!named.isEmpty()) {
            QVERIFY2(feedback.contains(named), qPrintable(feedback));
            // The target is quoted in typographic quotes “…”, not straight ones.
            QVERIFY2(feedback.contains(QStringLiteral("“%1”").arg(target)), qPrintable(feedback));
        }
    }

    void thinkAsTinkSaysWhereTheTongueGoes() {
        const PronounceScore s = scorePronunciation(m_phonemizer.get(), "think", "tink");
        // The whole feedback is fixed text: the missed sound, what it was heard as, advice and the
        // target's transcription.
        QCOMPARE(QString::fromStdString(s.feedback),
                 QString::fromUtf8("Âm /θ/ trong “think” nghe như /t/ — đặt lưỡi giữa hai hàm răng. "
                                   "Cách đọc: /θˈɪŋk/."));
    }

    // Without the phonemizer (or for text it cannot read) the letters stand in.
    void lettersWithoutPhonemes() {
        // With no phonemizer the letters are compared, case-insensitively: "SHIP" still scores
        // 100, and "shop" scores between 60 and 100 with the differing letter quoted.
        QCOMPARE(scorePronunciation(nullptr, "ship", "SHIP").score, 100);
        const PronounceScore s = scorePronunciation(nullptr, "ship", "shop");
        QVERIFY(s.score > 60 && s.score < 100);
        QVERIFY2(QString::fromStdString(s.feedback).contains(QString::fromUtf8("“i”")), s.feedback.c_str());
    }

    // A missing transcript counts as empty and is still answered with 200. The 1000-character
    // limit is inclusive for both fields: 1000 passes and 1001 gives 413.
    void route_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        QTest::newRow("missing transcript is empty") << QByteArray(R"({"target":"ship"})") << 200 << "";
        QTest::newRow("no target") << QByteArray(R"({"transcript":"ship"})") << 400 << "bad_request";
        QTest::newRow("blank target")
            << QByteArray(R"({"target":"  ","transcript":"ship"})") << 400 << "bad_request";
        QTest::newRow("not an object") << QByteArray(R"(["ship"])") << 400 << "bad_request";
        QTest::newRow("transcript over 1000")
            << QByteArray::fromStdString(
                   Json{{"target", "ship"}, {"transcript", std::string(1001, 'a')}}.dump())
            << 413 << "text_too_long";
        QTest::newRow("target over 1000")
            << QByteArray::fromStdString(Json{{"target", std::string(1001, 'a')}, {"transcript", "a"}}.dump())
            << 413 << "text_too_long";
        QTest::newRow("1000 characters")
            << QByteArray::fromStdString(
                   Json{{"target", "ship"}, {"transcript", std::string(1000, 'a')}}.dump())
            << 200 << "";
    }
    void route() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, error);
        // `callRaw` sends the body as written, so a JSON array can be posted where an object is
        // expected.
        const Reply r = m_server->callRaw("POST", "/pronounce", body.toStdString(), m_token);
        QCOMPARE(r.status, status);
        // For successful rows the expected error is "", so `error()` must be empty on a 200.
        QCOMPARE(QString::fromStdString(r.error()), error);
    }

    void routeAnswersScoreAndFeedback() {
        // The -1 default makes a missing score fail. Case and punctuation are ignored through the
        // route as well, and an empty transcript scores 0 with fixed advice.
        const Reply same = pronounce({{"target", "think"}, {"transcript", "Think!"}});
        QCOMPARE(same.status, 200);
        QCOMPARE(same.json.value("score", -1), 100);
        const Reply empty = pronounce({{"target", "think"}, {"transcript", ""}});
        QCOMPARE(empty.status, 200);
        QCOMPARE(empty.json.value("score", -1), 0);
        QCOMPARE(QString::fromStdString(empty.json.value("feedback", "")),
                 QString::fromUtf8("Không nghe thấy gì — thử lại gần micro hơn."));
        const Reply sink = pronounce({{"target", "think"}, {"transcript", "sink"}});
        QVERIFY(sink.json.value("score", 0) < 100);
        QVERIFY(sink.json["feedback"].get<std::string>().find("/θ/") != std::string::npos);
        // Without a token the route answers 401 before scoring.
        QCOMPARE(m_server->call("POST", "/pronounce", Json{{"target", "a"}, {"transcript", "a"}}).status,
                 401);
    }
};

// Nothing is drawn here, so a non-GUI application is enough.
QTEST_GUILESS_MAIN(TestDevserverPronounce)
#include "tst_devserver_pronounce.moc"
