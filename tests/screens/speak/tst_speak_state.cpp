// The speaking screen's state with a fake recogniser, against a real HTTP server on loopback.
#include "api_fixture.h"
#include "speak_screen_state.h"
#include "speech_recognizer_fake.h"
#include "text_to_speech_fake.h"
#include "theme.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvi;
using namespace orvi::test;
using namespace std::chrono_literals;

namespace {

// Builds a `{"items": [...]}` body in the shape GET /vocab answers with. An empty list gives
// `{"items": []}`, which the empty-wordbook test uses.
QByteArray wordbook(std::initializer_list<Json> words) {
    Json items = Json::array();
    for (const Json &w : words)
        items.push_back(w);
    return QByteArray::fromStdString(Json{{"items", items}}.dump());
}

// Every word gets id 1 and the same meaning, so only term and ipa vary between words. ipa defaults
// to JSON null, which the state reports as an empty IPA string (see loadsAndPicksAWord).
Json word(const std::string &term, const Json &ipa = nullptr) {
    return {{"id", 1}, {"term", term}, {"meaningVi", "tàu"}, {"ipa", ipa}};
}

// The default list is a single word, so whatever the picker returns, the current term is "ship".
QByteArray oneShip() {
    return wordbook({word("ship", "/ʃɪp/")});
}

// Installs the fake recogniser for the fixture's lifetime, makes the fixture's api the global
// instance and answers GET /vocab with the given list. The state is not created here, so a test
// can change server replies or construct the state itself with a picker before loading starts.
struct Speak : ApiFixture {
    FakeSpeechRecognizer::Installed recognizer;
    std::unique_ptr<SpeakScreenState> state;

    explicit Speak(const QByteArray &words = oneShip()) {
        Api::setInstance(&api);
        server.onJson("GET", "/vocab", 200, words);
    }
    // The state is destroyed first, while the api instance and the fake recogniser still exist,
    // because its teardown cancels listening (see leavingCancelsListening).
    ~Speak() {
        state.reset();
        Api::setInstance(nullptr);
    }
    // Returns false if loading has not ended within 5 s, so QVERIFY(s.open()) fails the test
    // instead of hanging. Each call replaces any earlier state.
    bool open() {
        state = std::make_unique<SpeakScreenState>();
        return QTest::qWaitFor([&] { return !state->loading(); }, 5000);
    }
    // Taps the microphone and waits until the recogniser was asked to listen.
    bool startListening() {
        // Counting from the current size lets this work for a second try too, when listens already
        // holds earlier calls.
        const qsizetype before = recognizer->listens.size();
        state->tapMicrophone();
        return QTest::qWaitFor([&] { return recognizer->listens.size() > before; }, 2000);
    }
    // delayMs holds the score back, so a test can call next() or destroy the state while the
    // request is in flight.
    void scoreWith(int status, const QByteArray &body, int delayMs = 0) {
        FakeServer::Reply r;
        r.status = status;
        r.body = body;
        r.delayMs = delayMs;
        server.on("POST", "/pronounce", r);
    }
};

} // namespace

class TestSpeakState : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test. haloPulsesUnlessMotionIsReduced switches reduced motion on and
    // leaves it on, so it is reset here.
    void init() { Theme::instance()->setReducedMotion(false); }

    // A picker that returns bound - 1 picks the last of the three words, "think", which has no
    // IPA. The call count shows one draw for one load.
    void loadsAndPicksAWord() {
        Speak s(wordbook({word("ship", "/ʃɪp/"), word("sheep"), word("think")}));
        int calls = 0;
        SpeakScreenState::Picker pick = [&](int bound) {
            ++calls;
            return bound - 1;
        };
        // The picker is set right after construction and is still used for the first word, so the
        // first pick happens after the constructor returns.
        s.state = std::make_unique<SpeakScreenState>();
        s.state->setPicker(pick);
        QVERIFY(QTest::qWaitFor([&] { return !s.state->loading(); }, 5000));
        QVERIFY(s.state->error().isEmpty());
        QVERIFY(s.state->hasWord());
        QCOMPARE(s.state->term(), QStringLiteral("think"));
        QCOMPARE(s.state->ipa(), QString()); // absent: no IPA line
        QCOMPARE(calls, 1);
    }

    // With the default picker, 300 draws over 3 words average 100 each. Requiring more than 60 for
    // every word checks that all words appear and that none is starved, while repeats stay
    // allowed.
    void nextIsUniformOverTheWholeList() {
        Speak s(wordbook({word("a"), word("b"), word("c")}));
        QVERIFY(s.open());
        QMap<QString, int> seen;
        for (int i = 0; i < 300; ++i) {
            s.state->next();
            ++seen[s.state->term()];
        }
        QCOMPARE(seen.size(), 3); // the same word may come again, and every word comes
        for (int n : seen)
            QVERIFY2(n > 60, qPrintable(QString::number(n)));
    }

    // With no words, next() and a microphone tap do nothing. The 50 ms wait gives any queued
    // listen time to reach the fake before listens is checked.
    void emptyWordbookShowsNoWord() {
        Speak s(wordbook({}));
        QVERIFY(s.open());
        QVERIFY(!s.state->hasWord());
        QVERIFY(s.state->error().isEmpty());
        s.state->next(); // nothing changes
        QVERIFY(!s.state->hasWord());
        s.state->tapMicrophone();
        QTest::qWait(50);
        QVERIFY(s.recognizer->listens.isEmpty());
    }

    // The first load gets a 500 and ends with kLoadFailed. After the server's answer is replaced,
    // load() sets loading and clears the error synchronously, before the reply arrives.
    void loadFailureAndRetry() {
        Speak s;
        s.server.onJson("GET", "/vocab", 500, "{\"error\":\"server_error\"}");
        QVERIFY(s.open());
        QCOMPARE(s.state->error(), SpeakScreenState::kLoadFailed);
        s.server.onJson("GET", "/vocab", 200, wordbook({word("ship")}));
        s.state->load();
        QVERIFY(s.state->loading()); // the loading view shows on every load
        QVERIFY(s.state->error().isEmpty());
        QVERIFY(QTest::qWaitFor([&] { return !s.state->loading(); }, 5000));
        QCOMPARE(s.state->term(), QStringLiteral("ship"));
    }

    // The recogniser gets en_US, 8000 ms to listen, a 3000 ms pause limit, partial results and
    // Confirmation mode, with the current term as target.
    void listensForTheWordAndScoresTheFinalResult() {
        Speak s;
        s.scoreWith(200, "{\"score\":88,\"feedback\":\"Âm /ʃ/ tốt.\"}");
        QVERIFY(s.open());
        QVERIFY(s.startListening());
        const ListenOptions o = s.recognizer->listens.last();
        QCOMPARE(o.locale, QStringLiteral("en_US"));
        QCOMPARE(o.listenForMs, 8000);
        QCOMPARE(o.pauseForMs, 3000);
        QVERIFY(o.partialResults);
        QCOMPARE(o.mode, ListenMode::Confirmation);
        QCOMPARE(o.target, QStringLiteral("ship"));
        QVERIFY(s.state->listening());
        QCOMPARE(s.state->status(), SpeakScreenState::kListening);
        QCOMPARE(s.state->micLabel(), QStringLiteral("Đang nghe, chạm để dừng"));
        QCOMPARE(s.state->micHint(), QStringLiteral("🔴 Đang nghe… đọc to"));

        // The 30 ms wait lets a request go out if a partial triggered one. The count stays at 1,
        // which is only the GET /vocab.
        s.recognizer->openMicrophone();
        s.recognizer->hearPartial(QStringLiteral("sh"));
        QTest::qWait(30);
        QVERIFY(s.server.requests().size() == 1); // only the word list: partials are not scored
        s.recognizer->hearFinal(QStringLiteral("ship"));
        QVERIFY(QTest::qWaitFor([&] { return s.state->hasResult(); }, 5000));
        // The score request is sent to /v1/pronounce, and its body carries exactly the target word
        // and what was heard.
        const auto &req = s.server.requests().last();
        QCOMPARE(req.target, QByteArray("/v1/pronounce"));
        QVERIFY(Json::parse(req.body.toStdString()) == (Json{{"target", "ship"}, {"transcript", "ship"}}));
        QCOMPARE(s.state->score(), QStringLiteral("88/100"));
        QCOMPARE(s.state->feedback(), QStringLiteral("Âm /ʃ/ tốt."));
        QVERIFY(!s.state->listening());
        QCOMPARE(s.state->micLabel(), QStringLiteral("Chạm để đọc và chấm phát âm"));
        QCOMPARE(s.state->micHint(), QStringLiteral("Chạm để đọc"));
    }

    // The rows pin the tone edges: 75 is high but 74.9 is mid, and 40 is mid but 39 is low. A
    // fractional score keeps its decimal in the shown text, and feedback that is missing or null
    // shows as an empty string.
    void scoreColours_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("feedback");
        QTest::newRow("75 high") << QByteArray("{\"score\":75,\"feedback\":\"Tốt\"}") << "high"
                                 << "75/100"
                                 << "Tốt";
        QTest::newRow("74.9 mid") << QByteArray("{\"score\":74.9,\"feedback\":\"\"}") << "mid"
                                  << "74.9/100"
                                  << "";
        QTest::newRow("40 mid") << QByteArray("{\"score\":40}") << "mid"
                                << "40/100"
                                << "";
        QTest::newRow("39 low") << QByteArray("{\"score\":39,\"feedback\":null}") << "low"
                                << "39/100"
                                << "";
        QTest::newRow("100 high") << QByteArray("{\"score\":100,\"feedback\":\"Chuẩn\"}") << "high"
                                  << "100/100"
                                  << "Chuẩn";
    }
    void scoreColours() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, tone);
        QFETCH(QString, shown);
        QFETCH(QString, feedback);
        Speak s;
        s.scoreWith(200, answer);
        QVERIFY(s.open());
        QVERIFY(s.startListening());
        s.recognizer->hearFinal(QStringLiteral("ship"));
        QVERIFY(QTest::qWaitFor([&] { return s.state->hasResult(); }, 5000));
        QCOMPARE(s.state->scoreTone(), tone);
        QCOMPARE(s.state->score(), shown);
        QCOMPARE(s.state->feedback(), feedback);
    }

    // In the time-out row the status is unused. The 413 row sends a payload_too_large error body,
    // and the 500 row sends `{}`, so the generic message shows.
    void scoringFailures_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("timeOut"); // the server never answers
        QTest::addColumn<QString>("message");
        QTest::newRow("time-out") << 200 << true << "Máy chủ phản hồi chậm — kiểm tra mạng rồi thử lại.";
        QTest::newRow("413") << 413 << false
                             << "Dữ liệu gửi lên quá lớn — chọn vùng nhỏ hơn hoặc thu âm ngắn lại.";
        QTest::newRow("500 without a code") << 500 << false << "Không chấm được, thử lại.";
    }
    void scoringFailures() {
        QFETCH(int, status);
        QFETCH(bool, timeOut);
        QFETCH(QString, message);
        Speak s;
        if (timeOut) {
            // The request timeout is cut to 200 ms so the time-out happens well within the test's
            // 5 s wait.
            s.api.setRequestTimeout(200ms);
            FakeServer::Reply r;
            r.neverAnswer = true;
            s.server.on("POST", "/pronounce", r);
        } else {
            s.scoreWith(status, status == 413 ? "{\"error\":\"payload_too_large\"}" : "{}");
        }
        QVERIFY(s.open());
        QVERIFY(s.startListening());
        s.recognizer->hearFinal(QStringLiteral("ship"));
        // A non-empty status is the sign that scoring ended, because failures leave a message
        // there instead of a result.
        QVERIFY(QTest::qWaitFor([&] { return !s.state->status().isEmpty(); }, 5000));
        QVERIFY(!s.state->listening());
        QVERIFY(!s.state->hasResult());
        QCOMPARE(s.state->status(), message);
    }

    // Silence ends listening synchronously, without any wait. It leaves no status and no result,
    // and after 30 ms still no score request has been sent.
    void silenceEndsListeningWithoutAScore() {
        Speak s;
        QVERIFY(s.open());
        QVERIFY(s.startListening());
        s.recognizer->openMicrophone();
        s.recognizer->hearSilence();
        QVERIFY(!s.state->listening());
        QCOMPARE(s.state->status(), QString());
        QVERIFY(!s.state->hasResult());
        QTest::qWait(30);
        QCOMPARE(s.server.requests().size(), 1);
    }

    // Heard, yet neither the word's search nor the general model made words of it.
    void speechWithoutWordsAsksToSpeakUp() {
        // ErrorNoMatch gets its own message, which the table below names kNotUnderstood, and no
        // score request is sent.
        Speak s;
        QVERIFY(s.open());
        QVERIFY(s.startListening());
        s.recognizer->openMicrophone();
        s.recognizer->fail(SpeechRecognizer::ErrorNoMatch);
        QVERIFY(!s.state->listening());
        QVERIFY(!s.state->hasResult());
        QCOMPARE(s.state->status(), QStringLiteral("Không nghe rõ — thử đọc to và gần micro hơn."));
        QTest::qWait(30);
        QCOMPARE(s.server.requests().size(), 1); // nothing to score
    }

    // After a scored try, the next one starts clean, and however it ends, the old score is not
    // left beside its line (nor the listening line beside the old score).
    void aNewListeningReplacesTheOldScore_data() {
        // Each row gives how the second try ends and the status expected after it. Silence and a
        // tap leave the status empty, a failed score gives kScoreFailed, ErrorAudio gives
        // kHeardNothing and ErrorNoMatch gives kNotUnderstood.
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("status");
        QTest::newRow("silence") << "silence" << QString();
        QTest::newRow("a tap") << "tap" << QString();
        QTest::newRow("scoring fails") << "scoring fails" << SpeakScreenState::kScoreFailed;
        QTest::newRow("recognition error") << "error" << SpeakScreenState::kHeardNothing;
        QTest::newRow("no words") << "no match" << SpeakScreenState::kNotUnderstood;
    }
    void aNewListeningReplacesTheOldScore() {
        QFETCH(QString, ending);
        QFETCH(QString, status);
        Speak s;
        s.scoreWith(200, "{\"score\":88,\"feedback\":\"Tốt\"}");
        QVERIFY(s.open());
        QVERIFY(s.startListening());
        s.recognizer->hearFinal(QStringLiteral("ship"));
        QVERIFY(QTest::qWaitFor([&] { return s.state->hasResult(); }, 5000));

        // Starting a new try clears the earlier score at once and sets the listening status before
        // anything is heard.
        QVERIFY(s.startListening());
        QVERIFY(!s.state->hasResult());
        QCOMPARE(s.state->score(), QString());
        QCOMPARE(s.state->status(), SpeakScreenState::kListening);
        s.recognizer->openMicrophone();
        if (ending == u"silence") {
            s.recognizer->hearSilence();
        } else if (ending == u"tap") {
            s.state->tapMicrophone();
        } else if (ending == u"scoring fails") {
            // The reply is replaced before "sip" is heard, so only this second score request
            // fails.
            s.scoreWith(500, "{}");
            s.recognizer->hearFinal(QStringLiteral("sip"));
            QVERIFY(QTest::qWaitFor([&] { return !s.state->status().isEmpty(); }, 5000));
        } else if (ending == u"error") {
            s.recognizer->fail(SpeechRecognizer::ErrorAudio);
        } else {
            s.recognizer->fail(SpeechRecognizer::ErrorNoMatch);
        }
        QVERIFY(!s.state->listening());
        QVERIFY(!s.state->hasResult());
        QCOMPARE(s.state->status(), status);
    }

    // Marking the recogniser unavailable makes a tap report kNoMicrophone without calling listen.
    // Restoring availability shows the button still works for another try.
    void unavailableRecogniser() {
        Speak s;
        s.recognizer->available = false;
        QVERIFY(s.open());
        s.state->tapMicrophone();
        QVERIFY(QTest::qWaitFor([&] { return !s.state->status().isEmpty(); }, 2000));
        QCOMPARE(s.state->status(), SpeakScreenState::kNoMicrophone);
        QVERIFY(!s.state->listening());
        QVERIFY(s.recognizer->listens.isEmpty());
        s.recognizer->available = true; // the button stays usable for another try
        QVERIFY(s.startListening());
        QVERIFY(s.state->listening());
    }

    // fail() with its default argument yields kHeardNothing.
    void recognitionError() {
        Speak s;
        QVERIFY(s.open());
        QVERIFY(s.startListening());
        s.recognizer->fail();
        QVERIFY(!s.state->listening());
        QCOMPARE(s.state->status(), SpeakScreenState::kHeardNothing);
    }

    // A tap while listening cancels the recogniser once, synchronously, and sets no status.
    void tapWhileListeningStopsWithoutAScore() {
        Speak s;
        QVERIFY(s.open());
        QVERIFY(s.startListening());
        s.state->tapMicrophone();
        QCOMPARE(s.recognizer->cancels, 1);
        QVERIFY(!s.state->listening());
        QCOMPARE(s.state->status(), QString());
        QVERIFY(!s.recognizer->isListening());
    }

    // Another caller (the tutor, kept alive in its tab) starts listening: ours ends quietly, and
    // what their session hears is not scored here.
    void anotherListeningTakesTheRecogniser() {
        // The fake's listen() stands in for another caller taking the recogniser. The final result
        // heard afterwards belongs to that session, so after 50 ms only the GET /vocab has been
        // requested.
        Speak s;
        QVERIFY(s.open());
        QVERIFY(s.startListening());
        ListenOptions free;
        free.mode = ListenMode::Dictation;
        s.recognizer->listen(free);
        QVERIFY(!s.state->listening());
        QCOMPARE(s.state->status(), QString());
        s.recognizer->hearFinal(QStringLiteral("hello there"));
        QTest::qWait(50);
        QCOMPARE(s.server.requests().size(), 1);
    }

    // The halo is at rest before listening. While listening, pulse rises above 0.2 within 2 s, and
    // silence drops it straight back to 0.
    void haloPulsesUnlessMotionIsReduced() {
        {
            Speak s;
            QVERIFY(s.open());
            QVERIFY(!s.state->pulsing());
            QVERIFY(s.startListening());
            QVERIFY(s.state->pulsing());
            QVERIFY(QTest::qWaitFor([&] { return s.state->pulse() > 0.2; }, 2000));
            s.recognizer->hearSilence();
            QVERIFY(!s.state->pulsing());
            QCOMPARE(s.state->pulse(), 0.0);
        }
        {
            // Reduced motion is set before the fixture exists. Listening still works, but after
            // 200 ms nothing pulses.
            Theme::instance()->setReducedMotion(true);
            Speak s;
            QVERIFY(s.open());
            QVERIFY(s.startListening());
            QVERIFY(s.state->listening());
            QTest::qWait(200);
            QVERIFY(!s.state->pulsing());
            QCOMPARE(s.state->pulse(), 0.0);
        }
    }

    // The score is delayed 300 ms and next() comes before it arrives. Waiting 600 ms, past that
    // delay, checks that the late answer does not land on the new word. The second half checks
    // that next() also stops a listening in progress.
    void nextClearsResultAndStatusAndStopsListening() {
        Speak s(wordbook({word("ship"), word("sheep")}));
        s.scoreWith(200, "{\"score\":50,\"feedback\":\"x\"}", 300);
        QVERIFY(s.open());
        QVERIFY(s.startListening());
        s.recognizer->hearFinal(QStringLiteral("sheep"));
        s.state->next(); // before the score arrives
        QVERIFY(!s.state->hasResult());
        QCOMPARE(s.state->status(), QString());
        QTest::qWait(600);
        QVERIFY2(!s.state->hasResult(), "a late score of the old word shows on the new one");

        QVERIFY(s.startListening());
        s.state->next();
        QVERIFY(!s.state->listening());
        QVERIFY(!s.recognizer->isListening());
    }

    // The state is destroyed while the 300 ms score is pending. Two requests, GET /vocab and the
    // score, are sent, and the late answer arrives with no state left to change.
    void resultAfterTheScreenWentChangesNothing() {
        Speak s;
        s.scoreWith(200, "{\"score\":90}", 300);
        QVERIFY(s.open());
        QVERIFY(s.startListening());
        s.recognizer->hearFinal(QStringLiteral("ship"));
        s.state.reset(); // the screen goes while the score is on its way
        QTest::qWait(600);
        QCOMPARE(s.server.requests().size(), 2); // the score was asked for, and its answer dropped
    }

    // Destroying the state cancels the recogniser exactly once and synchronously.
    void leavingCancelsListening() {
        Speak s;
        QVERIFY(s.open());
        QVERIFY(s.startListening());
        s.state.reset();
        QCOMPARE(s.recognizer->cancels, 1);
        QVERIFY(!s.recognizer->isListening());
    }

    // "Nghe mẫu" for a word the dictionary has no recording of: text-to-speech says it.
    void sampleWithoutRecordingUsesTextToSpeech() {
        // The fake text-to-speech is installed before the fixture. The lookup answers with no
        // senses for "ship", and the failure message lists every call the fake logged.
        FakeTextToSpeech::Installed tts;
        Speak s;
        s.server.onJson("GET", "/dict/lookup?word=ship", 200, "{\"word\":\"ship\",\"senses\":[]}");
        QVERIFY(s.open());
        s.state->speak(s.state->term());
        QVERIFY2(QTest::qWaitFor([&] { return tts.log->calls.contains(QStringLiteral("say ship")); }, 5000),
                 qPrintable(tts.log->calls.join(QLatin1Char('|'))));
    }
};

// Builds a main() that creates a QApplication and runs every private slot of TestSpeakState, with
// init before each.
QTEST_MAIN(TestSpeakState)
#include "tst_speak_state.moc"
