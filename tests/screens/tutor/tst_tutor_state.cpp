/*
 * Tests the tutor chat state against a fake HTTP server answering POST /ai/tutor, a fake speech
 * recogniser (stt) and a recording text-to-speech fake, and also tests TutorSpeech on its own. The
 * Chat fixture installs both fakes, makes its api the global instance and builds the state in its
 * constructor, so each test registers the server's reply before it sends. Typed turns go through
 * setInput and send, and spoken turns come from the fake's hearFinal. Voice mode chains listen,
 * send, read the reply and listen again, and each test checks how that chain stops and what
 * survives the state's destruction.
 */
#include "api_fixture.h"
#include "speech_recognizer_fake.h"
#include "tutor_fakes.h"
#include "tutor_screen_state.h"
#include "tutor_speech.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

// The fakes are declared before the state, so they are destroyed after it. The destructor also
// resets the state first, while the api instance is still set.
struct Chat : ApiFixture {
    EndingSpeech::Installed speech;
    FakeSpeechRecognizer::Installed stt;
    std::unique_ptr<TutorScreenState> state;
    Chat() {
        Api::setInstance(&api);
        state = std::make_unique<TutorScreenState>();
    }
    ~Chat() {
        state.reset();
        Api::setInstance(nullptr);
    }
    // delayMs keeps a turn busy so a test can act while the reply is pending.
    void answer(const Json &body, int status = 200, int delayMs = 0) {
        FakeServer::Reply reply;
        reply.status = status;
        reply.body = QByteArray::fromStdString(body.dump());
        reply.delayMs = delayMs;
        server.on("POST", "/ai/tutor", reply);
    }
    // Counts every request the fake server received.
    int turns() const { return int(server.requests().size()); }
    Json lastBody() const { return Json::parse(server.requests().last().body.toStdString()); }
    const std::vector<TutorMsg> &messages() const { return state->messages()->messages(); }
    // Waits up to 10 s for the pending turn to finish. Returns false on timeout.
    bool idle() {
        return QTest::qWaitFor([&] { return !state->busy(); }, 10000);
    }
    // Types and sends, then waits for the reply.
    bool say(const QString &text) {
        state->setInput(text);
        state->send();
        return idle();
    }
    // Keeps only the "say " entries, leaving out language and stop calls.
    QStringList spoken() const { return speech.log->calls.filter(QStringLiteral("say ")); }
    int listens() const { return int(stt->listens.size()); }
};

} // namespace

class TestTutorState : public QObject {
    Q_OBJECT
private slots:
    // A turn sends the whole conversation, appends the reply with its corrections, and the
    // field is cleared for the next message.
    void typedTurns() {
        // The input is trimmed before sending. A correction row reads "✏️ wrong → right: why". A
        // typed turn's body has no voice key and has the topic "daily life".
        Chat c;
        c.answer({{"reply", "Nice! What do you cook?"},
                  {"corrections",
                   Json::array({{{"wrong", "go"}, {"right", "goes"}, {"why", "Ngôi thứ ba số ít."}}})}});
        QVERIFY(c.state->empty());
        QVERIFY(c.say(QStringLiteral("  She go to market.  ")));
        QCOMPARE(c.messages().size(), std::size_t(2));
        QCOMPARE(c.messages()[0].text, QStringLiteral("She go to market."));
        QVERIFY(c.messages()[0].isUser());
        QCOMPARE(c.messages()[1].role, QStringLiteral("assistant"));
        QCOMPARE(c.messages()[1].corrections.size(), std::size_t(1));
        const QModelIndex row = c.state->messages()->index(1);
        QCOMPARE(row.data(TutorMessageModel::CorrectionsRole).toStringList(),
                 QStringList{QStringLiteral("✏️ go → goes: Ngôi thứ ba số ít.")});
        QCOMPARE(c.state->input(), QString());
        QVERIFY(!c.lastBody().contains("voice"));
        QVERIFY(c.lastBody()["topic"] == Json("daily life"));

        // A reply without corrections shows no boxes; malformed ones are left out.
        c.answer({{"reply", "Good."}, {"corrections", Json::array({"oops", {{"why", 3}}})}});
        QVERIFY(c.say(QStringLiteral("I cook rice.")));
        QVERIFY(c.lastBody()["history"] ==
                (Json::array({{{"role", "user"}, {"content", "She go to market."}},
                              {{"role", "assistant"}, {"content", "Nice! What do you cook?"}},
                              {{"role", "user"}, {"content", "I cook rice."}}})));
        QVERIFY(c.messages()[3].corrections.empty());
        c.answer({{"reply", "Fine."}});
        QVERIFY(c.say(QStringLiteral("Yes.")));
        QVERIFY(c.messages()[5].corrections.empty());
        QVERIFY(
            c.state->messages()->index(5).data(TutorMessageModel::CorrectionsRole).toStringList().isEmpty());
        // Typed turns are never read aloud.
        QVERIFY(c.spoken().isEmpty());
    }

    // While a reply is pending, Enter or "Gửi" neither sends nor clears; spaces send nothing.
    void nothingToSend() {
        // The 300 ms delay keeps the first turn busy. Meanwhile send and sendSpoken are ignored,
        // and the new draft stays in the field. Whitespace-only input sends nothing and is left as
        // it was.
        Chat c;
        c.answer({{"reply", "Hi!"}}, 200, 300);
        c.state->setInput(QStringLiteral("Hello"));
        c.state->send();
        QVERIFY(c.state->busy());
        QVERIFY(!c.state->canSend());
        QVERIFY(!c.state->canListen());
        c.state->setInput(QStringLiteral("Second"));
        c.state->send();
        c.state->sendSpoken(QStringLiteral("spoken"));
        QCOMPARE(c.state->input(), QStringLiteral("Second"));
        QCOMPARE(c.messages().size(), std::size_t(1));
        QVERIFY(c.idle());
        QCOMPARE(c.turns(), 1);

        c.state->setInput(QStringLiteral("  \t "));
        c.state->send();
        QVERIFY(!c.state->busy());
        QCOMPARE(c.state->input(), QStringLiteral("  \t "));
        QCOMPARE(c.messages().size(), std::size_t(2));
        QTest::qWait(50);
        QCOMPARE(c.turns(), 1);
    }

    // Any failed turn adds "Lỗi kết nối.", which the next turn sends back as the tutor's entry.
    void failures_data() {
        // Each row, whether an HTTP error, a non-JSON body, a reply that is not a string or a body
        // that is not an object, yields the same assistant bubble.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"boom"})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        QTest::newRow("reply not text") << 200 << QByteArray(R"({"reply":5})");
        QTest::newRow("not an object") << 200 << QByteArray(R"(["hi"])");
    }
    void failures() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Chat c;
        c.server.on("POST", "/ai/tutor", {status, {{"Content-Type", "application/json"}}, body});
        QVERIFY(c.say(QStringLiteral("Hello")));
        QCOMPARE(c.messages().size(), std::size_t(2));
        QCOMPARE(c.messages()[0].text, QStringLiteral("Hello"));
        QCOMPARE(c.messages()[1].text, QStringLiteral("Lỗi kết nối."));
        QCOMPARE(c.messages()[1].role, QStringLiteral("assistant"));
        c.answer({{"reply", "OK"}});
        QVERIFY(c.say(QStringLiteral("Again")));
        QVERIFY(c.lastBody()["history"][1] == (Json{{"role", "assistant"}, {"content", "Lỗi kết nối."}}));
    }

    // The list is asked to jump to the newest after the learner's message and after the answer.
    void scrollsToNewest() {
        // Sending emits one scroll request at once and the reply a second. A failed turn also
        // emits two, taking the count from 2 to 4.
        Chat c;
        QSignalSpy scrolls(c.state.get(), &TutorScreenState::scrollRequested);
        c.answer({{"reply", "Hi"}}, 200, 200);
        c.state->setInput(QStringLiteral("Hello"));
        c.state->send();
        QCOMPARE(scrolls.size(), 1);
        QCOMPARE(c.messages().size(), std::size_t(1));
        QVERIFY(c.idle());
        QCOMPARE(scrolls.size(), 2);
        c.server.on("POST", "/ai/tutor", {500, {}, {}});
        QVERIFY(c.say(QStringLiteral("Again")));
        QCOMPARE(scrolls.size(), 4);
    }

    // Voice: listen → send → read the reply → listen again, three times; an empty utterance
    // ends the loop without a turn.
    void voiceLoop() {
        // Turning voice on starts listening by itself. Message 2 * turn - 2 is the user's text of
        // each turn (indices 0, 2, 4). Listening does not restart until engine->finish() ends the
        // reading. After three turns an empty final result ends the loop with no fourth request,
        // and voice stays on.
        Chat c;
        c.answer({{"reply", "Tell me more."}});
        c.state->setVoice(true);
        QCOMPARE(c.state->voiceLabel(), QStringLiteral("Chế độ Voice: Bật"));
        for (int turn = 1; turn <= 3; ++turn) {
            QTRY_VERIFY(c.state->listening());
            QCOMPARE(c.listens(), turn);
            QCOMPARE(c.stt->listens.last().locale, QStringLiteral("en_US"));
            QVERIFY(c.stt->listens.last().mode == ListenMode::ShortAnswer);
            QVERIFY(!c.state->canListen());
            c.stt->openMicrophone();
            c.stt->hearPartial(QStringLiteral("I"));
            QVERIFY(c.state->listening());
            c.stt->hearFinal(QStringLiteral("I like tea %1").arg(turn));
            QVERIFY(!c.state->listening());
            QVERIFY(c.idle());
            QVERIFY(c.lastBody()["voice"] == Json(true));
            QCOMPARE(c.messages()[std::size_t(2 * turn - 2)].text, QStringLiteral("I like tea %1").arg(turn));
            QTRY_COMPARE(c.spoken().size(), turn);
            QVERIFY(c.speech.log->calls.contains(QStringLiteral("language en-US")));
            // Listening waits for the end of the reading.
            QTest::qWait(20);
            QCOMPARE(c.listens(), turn);
            c.speech.engine->finish();
        }
        QTRY_VERIFY(c.state->listening());
        c.stt->hearFinal(QString());
        QVERIFY(!c.state->listening());
        QTest::qWait(50);
        QCOMPARE(c.turns(), 3);
        QCOMPARE(c.listens(), 4);
        QVERIFY(c.state->voice());
    }

    // The loop ends, and the microphone comes back, whichever way a listening ends.
    void listeningEnds_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("silence") << "silence";
        QTest::newRow("error") << "error";
        QTest::newRow("another listening cancels it") << "cancel";
        QTest::newRow("recognition unavailable") << "unavailable";
    }
    // When recognition is unavailable, the recogniser is initialised once and never asked to
    // listen. The other endings stop listening without a turn and give the microphone back.
    void listeningEnds() {
        QFETCH(QString, how);
        Chat c;
        c.answer({{"reply", "Hi"}});
        if (how == "unavailable") c.stt->available = false;
        c.state->setVoice(true);
        if (how == "unavailable") {
            QTRY_COMPARE(c.stt->initializations, 1);
            QTest::qWait(20);
            QVERIFY(!c.state->listening());
            QCOMPARE(c.listens(), 0);
            return;
        }
        QTRY_VERIFY(c.state->listening());
        if (how == "silence")
            c.stt->hearSilence();
        else if (how == "error")
            c.stt->fail();
        else
            c.stt->listen({});
        QVERIFY(!c.state->listening());
        QVERIFY(c.state->canListen());
        QTest::qWait(50);
        QCOMPARE(c.turns(), 0);
        // The microphone button listens again.
        c.state->listenOnce();
        QTRY_VERIFY(c.state->listening());
    }

    // A spoken turn leaves the half-typed draft in the field; with voice off the reply of a
    // microphone turn is not read.
    void spokenKeepsDraft() {
        // The microphone turn sends what was heard, not the draft, and with voice off the reply is
        // neither read nor followed by another listening.
        Chat c;
        c.answer({{"reply", "Sure."}});
        c.state->setInput(QStringLiteral("I was typ"));
        c.state->listenOnce();
        QTRY_VERIFY(c.state->listening());
        c.stt->hearFinal(QStringLiteral("hello there"));
        QVERIFY(c.idle());
        QCOMPARE(c.state->input(), QStringLiteral("I was typ"));
        QVERIFY(c.lastBody()["history"][0]["content"] == Json("hello there"));
        QCOMPARE(c.messages().size(), std::size_t(2));
        QTest::qWait(20);
        QVERIFY(c.spoken().isEmpty());
        QCOMPARE(c.listens(), 1);
    }

    // An empty reply is an empty bubble; in voice mode nothing is read and listening stops.
    void emptyReply() {
        // A reply without "reply" becomes an empty assistant bubble. Nothing is read, and listens
        // stays at 1.
        Chat c;
        c.answer({{"corrections", Json::array()}});
        c.state->setVoice(true);
        QTRY_VERIFY(c.state->listening());
        c.stt->hearFinal(QStringLiteral("hello"));
        QVERIFY(c.idle());
        QCOMPARE(c.messages().size(), std::size_t(2));
        QCOMPARE(c.messages()[1].text, QString());
        QCOMPARE(c.messages()[1].role, QStringLiteral("assistant"));
        QTest::qWait(50);
        QVERIFY(c.spoken().isEmpty());
        QCOMPARE(c.listens(), 1);
    }

    // Voice off while the reply is read stops the reading, and no listening follows; a failed
    // turn ends the loop too.
    void voiceOffStopsReading() {
        // Turning voice off while reading ends with a "stop" call, and no new listening follows.
        // Then a failed turn reads nothing, and listens stops at 2.
        Chat c;
        c.answer({{"reply", "A long answer."}});
        c.state->setVoice(true);
        QTRY_VERIFY(c.state->listening());
        c.stt->hearFinal(QStringLiteral("hello"));
        QVERIFY(c.idle());
        QTRY_COMPARE(c.spoken().size(), 1);
        c.state->setVoice(false);
        QCOMPARE(c.state->voiceLabel(), QStringLiteral("Chế độ Voice: Tắt"));
        QCOMPARE(c.speech.log->calls.last(), QStringLiteral("stop"));
        QTest::qWait(50);
        QCOMPARE(c.listens(), 1);

        c.server.on("POST", "/ai/tutor", {500, {}, {}});
        c.state->setVoice(true);
        QTRY_VERIFY(c.state->listening());
        c.stt->hearFinal(QStringLiteral("again"));
        QVERIFY(c.idle());
        QCOMPARE(c.messages().back().text, QStringLiteral("Lỗi kết nối."));
        QTest::qWait(50);
        QCOMPARE(c.spoken().size(), 1);
        QCOMPARE(c.listens(), 2);
    }

    // A reading that fails, or cannot start, still ends: the loop listens again.
    void readingThatFails_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("engine error") << "error";
        QTest::newRow("no English voice") << "novoice";
        QTest::newRow("engine throws") << "throws";
    }
    // When the engine fails after saying the reply, has no English voice, or throws when the
    // language is set, the reading still ends and a second listening starts.
    void readingThatFails() {
        QFETCH(QString, how);
        Chat c;
        c.answer({{"reply", "Hello."}});
        c.speech.voice = how != "novoice";
        c.speech.throwOnLanguage = how == "throws";
        c.state->setVoice(true);
        QTRY_VERIFY(c.state->listening());
        c.stt->hearFinal(QStringLiteral("hi"));
        QVERIFY(c.idle());
        if (how == "error") {
            QTRY_COMPARE(c.spoken().size(), 1);
            c.speech.engine->fail();
        }
        QTRY_COMPARE(c.listens(), 2);
        QVERIFY(c.state->listening());
    }

    // Leaving the screen: our listening is cancelled and the speech stopped; a reply that comes
    // after the screen is gone changes nothing.
    void screenGoes() {
        {
            Chat c;
            c.answer({{"reply", "Reading this."}});
            c.state->setVoice(true);
            QTRY_VERIFY(c.state->listening());
            c.state.reset();
            QCOMPARE(c.stt->cancels, 1);
            QCOMPARE(c.speech.log->alive, 0);
        }
        {
            Chat c;
            c.answer({{"reply", "Late."}}, 200, 300);
            c.state->setVoice(true);
            QTRY_VERIFY(c.state->listening());
            c.stt->hearFinal(QStringLiteral("hello"));
            QVERIFY(c.state->busy());
            c.state.reset();
            QTest::qWait(500);
            QCOMPARE(c.turns(), 1);
            QVERIFY(c.spoken().isEmpty());
            QCOMPARE(c.listens(), 1);
        }
        {
            // Another screen's listening is not ours to cancel.
            Chat c;
            // Silence ends our listening and the fake's listen() starts another session, so
            // destroying the state cancels nothing.
            c.state->listenOnce();
            QTRY_VERIFY(c.state->listening());
            c.stt->hearSilence();
            c.stt->listen({});
            c.state.reset();
            QCOMPARE(c.stt->cancels, 0);
        }
    }

    // The engine's end-of-speech notice, once, however the speech ends.
    void speechEnds_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        QTest::newRow("said to the end") << "finish"
                                         << "Hello.";
        QTest::newRow("stopped") << "stop"
                                 << "Hello.";
        QTest::newRow("failed") << "fail"
                                << "Hello.";
        QTest::newRow("nothing to say") << "none"
                                        << " ";
        QTest::newRow("replaced") << "replace"
                                  << "Hello.";
    }
    // The end callback never runs inside speak(). Whitespace-only text ends later, once, without a
    // say call. A replaced speech never calls its own callback, while the replacement's callback
    // runs on finish. A later stop and finish add no extra calls.
    void speechEnds() {
        QFETCH(QString, how);
        QFETCH(QString, text);
        EndingSpeech::Installed installed;
        TutorSpeech speech;
        int ended = 0;
        speech.speak(text, [&] { ++ended; });
        QCOMPARE(ended, 0); // never inside speak()
        if (how == "none") {
            QTRY_COMPARE(ended, 1);
            return;
        }
        QTRY_VERIFY(!installed.log->calls.filter("say ").isEmpty());
        QCOMPARE(ended, 0);
        if (how == "finish")
            installed.engine->finish();
        else if (how == "stop")
            speech.stop();
        else if (how == "fail")
            installed.engine->fail();
        else if (how == "replace") {
            int second = 0;
            speech.speak(QStringLiteral("Next."), [&] { ++second; });
            QTRY_COMPARE(installed.log->calls.filter("say ").size(), 2);
            installed.engine->finish();
            QCOMPARE(second, 1);
        }
        QCOMPARE(ended, how == "replace" ? 0 : 1);
        speech.stop();
        installed.engine->finish();
        QTest::qWait(20);
        QCOMPARE(ended, how == "replace" ? 0 : 1);
    }
};

QTEST_MAIN(TestTutorState)
#include "tst_tutor_state.moc"
