/*
 * Exercises the dev server's tutor route over HTTP. One server is started in a temporary directory
 * and signed in as the demo account, and `tutor` sends the whole history each turn with a fixed
 * topic and an optional voice flag. The slots check that replies stay on the learner's subject or
 * carry on the current theme, that corrections cover only the last user message and differ between
 * voice and typed turns, that thirty turns never repeat an opening, and that a 7 MiB history is
 * answered. Malformed bodies and unsigned calls are refused. Setup also requires the embedded
 * reply bank to have at least 150 entries.
 */
#include "devserver_process.h"
#include "tutor.h"

#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <set>

using namespace orvi::devserver;

namespace {

// One history item; the roles used are "user" and "assistant", the two the route accepts.
Json entry(const char *role, const std::string &content) {
    return {{"role", role}, {"content", content}};
}

// Sentences of a reply: runs ending in . ! or ? before a space or the end.
int sentences(const std::string &text) {
    // Counts terminators followed by a space or the end of the text. "Nice. What is it?" gives 2,
    // "3.5 km" gives 0, and "Wait..." gives 1, because only the last dot is at the end.
    int n = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((text[i] == '.' || text[i] == '!' || text[i] == '?') &&
            (i + 1 == text.size() || text[i + 1] == ' '))
            ++n;
    return n;
}

} // namespace

class TestDevserverTutor : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<DevServerProcess> m_server;
    std::string m_token;

    // The voice key is only added when set, so typed requests leave it out entirely.
    Reply tutor(const Json &history, bool voice = false) {
        Json body = {{"history", history}, {"topic", "daily life"}};
        if (voice) body["voice"] = true;
        return m_server->call("POST", "/ai/tutor", body, m_token);
    }

private slots:
    void initTestCase() {
        m_server = std::make_unique<DevServerProcess>(m_dir.path());
        QVERIFY2(m_server->start(QStringLiteral("2026-03-01T08:00:00Z"), {"--demo"}),
                 qPrintable(m_server->stderrText()));
        const Reply login = m_server->call("POST", "/auth/login",
                                           Json{{"email", "demo@orvi.test"}, {"password", "orvi-demo"}});
        QCOMPARE(login.status, 200);
        m_token = login.json.value("accessToken", "");
        QVERIFY(TutorBank::embedded().size() >= 150);
    }

    // A first message gets a reply about what it talks of, ending in a question.
    void staysOnTopic_data() {
        // The topic is a regular expression matched case-insensitively anywhere in the reply, so
        // "cook" also matches "cooking". "hi " needs a following space, so "hiking" does not count
        // as a greeting.
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("topic"); // words of which the reply names at least one
        QTest::newRow("food") << "I ate pho for breakfast."
                              << "food|eat|dish|breakfast|lunch|dinner|cook|meal|restaurant|fruit";
        QTest::newRow("work") << "I work in an office and my boss is kind."
                              << "work|job|colleague|meeting|office|living|deadline";
        QTest::newRow("weather") << "It rains a lot in the summer."
                                 << "weather|rain|hot|cold|season|summer|storm|cool";
        QTest::newRow("travel") << "We travelled to Da Nang and went to the beach."
                                << "trip|travel|beach|city|country|visit|hotel|stay|souvenir";
        QTest::newRow("shopping") << "I bought new shoes at the market."
                                  << "shop|market|buy|bought|price|clothes|money|sale|list";
        QTest::newRow("pets") << "I have two dogs and a cat."
                              << "pet|dog|cat|animal";
        QTest::newRow("greeting") << "Hello!"
                                  << "hello|hi |welcome|nice to meet";
        QTest::newRow("about the tutor") << "How are you?"
                                         << "I am|I'm";
        QTest::newRow("off topic, back to daily life")
            << "Quantum physics is fascinating."
            << "day|week|evening|morning|lunch|live|month|home|routine";
        QTest::newRow("Vietnamese, back to daily life")
            << "Tôi không biết."
            << "day|week|evening|morning|lunch|live|month|home|routine";
    }
    void staysOnTopic() {
        QFETCH(QString, message);
        QFETCH(QString, topic);
        const Reply r = tutor(Json::array({entry("user", message.toStdString())}));
        QCOMPARE(r.status, 200);
        const QString reply = QString::fromStdString(r.json.value("reply", ""));
        QVERIFY2(reply.contains(QRegularExpression(topic, QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(reply));
        // The reply must end exactly in '?', with no trailing space.
        QVERIFY2(reply.endsWith(u'?'), qPrintable(reply));
        // `corrections` must be an array even when the message has nothing to correct.
        QVERIFY(r.json["corrections"].is_array());
    }

    // An answer without keywords goes on with the theme of the question it answers.
    void followsTheTalk() {
        // The second user message has no topic words, so a food reply can only come from the
        // earlier turns of the history.
        Json history = Json::array({entry("user", "I love cooking fish.")});
        const Reply first = tutor(history);
        QCOMPARE(first.status, 200);
        history.push_back(entry("assistant", first.json["reply"].get<std::string>()));
        history.push_back(entry("user", "Yes, I do."));
        const QString reply = QString::fromStdString(tutor(history).json.value("reply", ""));
        QVERIFY2(reply.contains(
                     QRegularExpression("food|eat|dish|breakfast|lunch|dinner|cook|meal|restaurant|fruit",
                                        QRegularExpression::CaseInsensitiveOption)),
                 qPrintable(reply));
    }

    // Corrections are the writing checker's, of the learner's last message only.
    void corrections_data() {
        QTest::addColumn<QString>("message");
        // Rows with an empty `wrong` require an empty corrections list; the others require that
        // exact pair among the corrections.
        QTest::addColumn<QString>("wrong"); // empty: no correction at all
        QTest::addColumn<QString>("right");
        QTest::newRow("verb after she") << "She go to school every day."
                                        << "go"
                                        << "goes";
        QTest::newRow("spelling") << "I recieve many letters."
                                  << "recieve"
                                  << "receive";
        QTest::newRow("doubled word") << "I like the the park near my house."
                                      << "the the"
                                      << "the";
        QTest::newRow("clean sentence") << "I like coffee with milk."
                                        << ""
                                        << "";
        QTest::newRow("be before a verb") << "I am work in a bank."
                                          << "am work"
                                          << "work";
        QTest::newRow("no apostrophe") << "I dont like it."
                                       << "dont"
                                       << "don't";
    }

    // A spoken turn is told about its grammar, never about capitals or a full stop.
    void spokenTurnCorrections() {
        // The same lowercase, unpunctuated sentence is sent typed and spoken. The typed reply must
        // fix the capital and the full stop, while the spoken reply must list exactly one
        // correction, the tense.
        const Json history = Json::array({entry("user", "yesterday i go to the market")});
        QStringList typed, spoken;
        const Reply asTyped = tutor(history), asSpoken = tutor(history, true);
        for (const Json &c : asTyped.json["corrections"])
            typed << QString::fromStdString(c.value("wrong", "") + "→" + c.value("right", ""));
        for (const Json &c : asSpoken.json["corrections"])
            spoken << QString::fromStdString(c.value("wrong", "") + "→" + c.value("right", ""));
        QVERIFY2(typed.contains(u"yesterday→Yesterday") && typed.contains(u"market→market."),
                 qPrintable(typed.join(u", ")));
        QCOMPARE(spoken, QStringList{QStringLiteral("go→went")});
    }
    void corrections() {
        QFETCH(QString, message);
        QFETCH(QString, wrong);
        QFETCH(QString, right);
        // An earlier message with its own mistake does not count again.
        const Json history =
            Json::array({entry("user", "He have a dog."), entry("assistant", "Nice. What is its name?"),
                         entry("user", message.toStdString())});
        const Reply r = tutor(history);
        QCOMPARE(r.status, 200);
        const Json &list = r.json["corrections"];
        QVERIFY(list.is_array());
        if (wrong.isEmpty()) {
            QVERIFY2(list.empty(), r.body.c_str());
            return;
        }
        bool found = false;
        for (const Json &c : list) {
            // Each correction object has exactly three keys — `wrong`, `right` and a non-empty
            // `why` — and nothing else.
            QCOMPARE(c.size(), std::size_t(3));
            QVERIFY(!c.value("why", "").empty());
            QVERIFY(c.value("wrong", "") != "have");
            found = found || (c.value("wrong", "") == wrong.toStdString() &&
                              c.value("right", "") == right.toStdString());
        }
        QVERIFY2(found, r.body.c_str());
    }

    // Thirty turns, voice and typed mixed, many on one theme: never the same reply twice,
    // and a voice reply is at most two sentences.
    void noRepeatedReply() {
        // Eight messages are cycled by `turn % 8`, so several food and short answers recur over
        // the thirty turns.
        const char *const messages[] = {"I like to eat rice.",
                                        "I cook dinner at home.",
                                        "Yes.",
                                        "My favourite food is pho.",
                                        "I had lunch with my boss.",
                                        "I don't know.",
                                        "I eat fruit every day.",
                                        "OK."};
        Json history = Json::array();
        std::set<std::string> seen;
        for (int turn = 0; turn < 30; ++turn) {
            history.push_back(entry("user", messages[turn % std::size(messages)]));
            // Turns 1, 4, 7 … 28 are spoken, ten turns in all.
            const bool voice = turn % 3 == 1;
            const Reply r = tutor(history, voice);
            QCOMPARE(r.status, 200);
            const std::string reply = r.json["reply"].get<std::string>();
            QVERIFY(!reply.empty());
            if (voice) QVERIFY2(sentences(reply) <= 2, reply.c_str());
            // The voice form and the typed form of one reply are the same reply.
            const std::string opening = reply.substr(0, reply.find_first_of(".!?"));
            QVERIFY2(seen.insert(opening).second, reply.c_str());
            history.push_back(entry("assistant", reply));
            // Failure messages are ordinary entries of the history.
            if (turn == 10) history.push_back(entry("assistant", "Lỗi kết nối."));
        }
    }

    // The whole conversation comes every turn: a long one (7 MiB) is answered.
    void longConversation() {
        Json history = Json::array();
        const std::string filler(3000, 'a');
        // Each pair adds 3100 to the counter, roughly its size with the JSON around it, so the
        // loop runs ceil(7 × 1048576 / 3100) = 2368 times.
        for (std::size_t bytes = 0; bytes < (7u << 20); bytes += filler.size() + 100) {
            history.push_back(entry("user", "I like tea " + filler));
            history.push_back(entry("assistant", "Nice."));
        }
        history.push_back(entry("user", "She go to the market."));
        const Reply r = tutor(history);
        QCOMPARE(r.status, 200);
        QVERIFY(!r.json["reply"].get<std::string>().empty());
        // Only the final message is checked, so its one mistake is the only correction despite
        // thousands of earlier user entries.
        QCOMPARE(r.json["corrections"].size(), std::size_t(1));
    }

    void badRequests_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("status");
        // Every shape error gives 400 `bad_request`; an empty history is valid and opens the talk
        // with a question.
        QTest::newRow("no history") << R"({"topic":"daily life"})" << 400;
        QTest::newRow("history not a list") << R"({"history":"hi"})" << 400;
        QTest::newRow("another role") << R"({"history":[{"role":"system","content":"hi"}]})" << 400;
        QTest::newRow("no role") << R"({"history":[{"content":"hi"}]})" << 400;
        QTest::newRow("content not text") << R"({"history":[{"role":"user","content":5}]})" << 400;
        QTest::newRow("entry not an object") << R"({"history":["hi"]})" << 400;
        QTest::newRow("voice not a flag")
            << R"({"history":[{"role":"user","content":"hi"}],"voice":"yes"})" << 400;
        QTest::newRow("topic not text") << R"({"history":[{"role":"user","content":"hi"}],"topic":3})" << 400;
        QTest::newRow("not JSON") << "history" << 400;
        QTest::newRow("empty history: an opening question") << R"({"history":[]})" << 200;
    }
    void badRequests() {
        QFETCH(QString, body);
        QFETCH(int, status);
        // The raw body lets non-JSON and wrongly typed fields be sent as written.
        const Reply r = m_server->callRaw("POST", "/ai/tutor", body.toStdString(), m_token);
        QCOMPARE(r.status, status);
        if (status == 400)
            QCOMPARE(r.error(), std::string("bad_request"));
        else
            QVERIFY(r.json.value("reply", "").find('?') != std::string::npos);
    }

    void needsSignIn() {
        // Without a token the route answers 401 even for a valid empty history.
        QCOMPARE(m_server->call("POST", "/ai/tutor", Json{{"history", Json::array()}}).status, 401);
    }
};

// Nothing is drawn here, so a non-GUI application is enough.
QTEST_GUILESS_MAIN(TestDevserverTutor)
#include "tst_devserver_tutor.moc"
