/*
 * Drives Pronouncer against a fake HTTP server, a fake player and a fake speech engine, whose logs
 * record each call as text such as "stop", "play URL", "language en-US" or "say word", and count
 * engines and players made. Text is trimmed, looked up once per distinct trimmed text, and then
 * its recording is played, or the speech engine speaks it when no recording exists or playing
 * fails. The tests pin down what is remembered: a found URL and a known absence (an empty string)
 * are kept, failed lookups are not. Letter case makes separate entries, blank text does nothing,
 * and the engine is set up once unless setting it up fails.
 */
#include "api_fixture.h"
#include "audio_player_fake.h"
#include "pronouncer.h"
#include "task_helpers.h"
#include "text_to_speech_fake.h"

#include <QTest>

using namespace orvi;
using namespace orvi::test;

// Lets FakeServer::Reply travel through QTest data rows and QFETCH.
Q_DECLARE_METATYPE(orvi::test::FakeServer::Reply)

namespace {

const QByteArray kLookup = "/v1/dictionary/lookup";
// Only compared as text in the player's log.
const QString kAppleUrl = QStringLiteral("http://127.0.0.1:9/audio/us/apple.wav?sig=a");

// Requests to the dictionary, as "word=…" queries.
QStringList lookups(const FakeServer &server) {
    // Keeps the query part after the path and its '?', so "/v1/dictionary/lookup?word=apple"
    // becomes "word=apple".
    QStringList out;
    for (const auto &r : server.requests())
        if (r.target.startsWith(kLookup)) out << QString::fromUtf8(r.target.mid(kLookup.size() + 1));
    return out;
}

struct Fixture {
    FakeTextToSpeech::Installed speech;
    FakeAudioPlayer::Installed playback;
    ApiFixture net;
    Pronouncer pronouncer{&net.api};

    Fixture() {
        // A 300 ms limit keeps the time-out row short.
        net.api.setRequestTimeout(std::chrono::milliseconds(300));
        const QByteArray answer =
            "{\"word\":\"apple\",\"entry\":{\"word\":\"apple\",\"audioUs\":\"" + kAppleUrl.toUtf8() + "\"}}";
        // Only "apple" has a route by default; tests add routes for other words.
        net.server.onJson("GET", kLookup + "?word=apple", 200, answer);
    }
    // Runs speak to its end; the failure it gave, if any.
    std::exception_ptr speak(const QString &text) {
        auto out = finish(pronouncer.speak(text));
        // qFail records the failure but does not leave this function, so the error, if any, is
        // still returned.
        if (!out->done) QTest::qFail("speak did not finish", __FILE__, __LINE__);
        return out->error;
    }
    // Returned by reference so tests can clear the logs between presses.
    QStringList &said() { return speech.log->calls; }
    QStringList &played() { return playback.log->calls; }
};

} // namespace

class TestPronouncer : public QObject {
    Q_OBJECT
private slots:
    void recordingIsLookedUpOnceByTrimmedText() {
        Fixture f;
        QVERIFY(!f.speak("  apple \n"));
        QVERIFY(!f.speak("apple"));
        QVERIFY(!f.speak("\tapple"));
        // Three spellings that trim to "apple" cause a single lookup.
        QCOMPARE(lookups(f.net.server), QStringList{"word=apple"});
        QCOMPARE(f.pronouncer.cached("apple"), std::optional(kAppleUrl));
        // The cache is keyed by trimmed text, so the untrimmed form is unknown.
        QVERIFY(!f.pronouncer.cached("  apple \n"));
        // Each press stops the recording before and plays this one; no speech is made.
        const QString play = "play " + kAppleUrl;
        QCOMPARE(f.played(), (QStringList{"stop", play, "stop", play, "stop", play}));
        QCOMPARE(f.speech.log->engines, 0);
    }

    void phrasesAreLookedUpWhole() {
        Fixture f;
        // The space in the phrase is sent as '+'.
        f.net.server.onJson("GET", kLookup + "?word=give+up", 200, "{\"entry\":null}");
        QVERIFY(!f.speak(" give up "));
        QCOMPARE(lookups(f.net.server), QStringList{"word=give+up"});
        // An entry of null falls back to speech, with the trimmed phrase.
        QCOMPARE(f.said().last(), "say give up");
    }

    // Every malformed shape counts as "no recording" rather than as a failure, so it is
    // remembered.
    void noRecordingIsRemembered_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("no entry") << QByteArray("{\"word\":\"zzq\",\"entry\":null}");
        QTest::newRow("entry missing") << QByteArray("{\"word\":\"zzq\"}");
        QTest::newRow("entry not an object") << QByteArray("{\"entry\":\"zzq\"}");
        QTest::newRow("entry a list") << QByteArray("{\"entry\":[{\"audioUs\":\"http://x/a.wav\"}]}");
        QTest::newRow("no audioUs") << QByteArray("{\"entry\":{\"word\":\"zzq\",\"senses\":[]}}");
        QTest::newRow("empty audioUs") << QByteArray("{\"entry\":{\"audioUs\":\"\"}}");
        QTest::newRow("audioUs a number") << QByteArray("{\"entry\":{\"audioUs\":5}}");
        QTest::newRow("audioUs null") << QByteArray("{\"entry\":{\"audioUs\":null}}");
    }
    void noRecordingIsRemembered() {
        QFETCH(QByteArray, answer);
        Fixture f;
        f.net.server.onJson("GET", kLookup + "?word=zzq", 200, answer);
        QVERIFY(!f.speak("zzq"));
        QVERIFY(!f.speak(" zzq "));
        QCOMPARE(lookups(f.net.server), QStringList{"word=zzq"});
        // An empty string means "known to have no recording", unlike nullopt, which means never
        // looked up.
        QCOMPARE(f.pronouncer.cached("zzq"), std::optional(QString()));
        QVERIFY(f.played().isEmpty());
        // Configured once, on the first fallback; each word stops the speech before it.
        QCOMPARE(f.said(),
                 (QStringList{"language en-US", "rate -0.1", "stop", "say zzq", "stop", "say zzq"}));
        // The one engine is reused for the second word.
        QCOMPARE(f.speech.log->engines, 1);
    }

    // None of these results is remembered, so each press asks again. The refused row never reaches
    // the fake server.
    void failedLookupIsAskedAgain_data() {
        QTest::addColumn<FakeServer::Reply>("reply");
        QTest::addColumn<bool>("reachesServer");
        FakeServer::Reply timeout;
        timeout.neverAnswer = true;
        FakeServer::Reply dropped;
        dropped.closeConnection = true;
        QTest::newRow("time-out") << timeout << true;
        QTest::newRow("connection dropped") << dropped << true;
        QTest::newRow("server error")
            << FakeServer::Reply{500, {{"Content-Type", "application/json"}}, "{}"} << true;
        QTest::newRow("not JSON") << FakeServer::Reply{200, {{"Content-Type", "text/html"}}, "<html>"}
                                  << true;
        QTest::newRow("not an object")
            << FakeServer::Reply{200, {{"Content-Type", "application/json"}}, "[]"} << true;
        QTest::newRow("refused") << FakeServer::Reply{} << false;
    }
    void failedLookupIsAskedAgain() {
        QFETCH(FakeServer::Reply, reply);
        QFETCH(bool, reachesServer);
        FakeTextToSpeech::Installed speech;
        FakeAudioPlayer::Installed playback;
        ApiFixture net;
        MemorySecureStore secure;
        MemoryPreferences prefs;
        // The refused row uses this client, so the fake server records no requests for it.
        Api refused(refusedBaseUrl(), &secure, &prefs);
        Api &api = reachesServer ? net.api : refused;
        api.setRequestTimeout(std::chrono::milliseconds(300));
        net.server.on("GET", kLookup + "?word=apple", reply);
        Pronouncer pronouncer(&api);
        qsizetype asked = 0;
        for (int press = 1; press <= 2; ++press) {
            auto out = finish(pronouncer.speak("apple"));
            QVERIFY(out->done);
            QVERIFY(!out->error);
            QCOMPARE(speech.log->calls.last(), "say apple");
            // The network layer may retry a dropped connection once on its own.
            if (reachesServer) QVERIFY(lookups(net.server).size() > asked);
            // Tracks the count so the next press must add at least one lookup.
            asked = lookups(net.server).size();
        }
        QVERIFY(!pronouncer.cached("apple"));
        QVERIFY(playback.log->calls.isEmpty());
    }

    void blankTextDoesNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("spaces") << "    ";
        QTest::newRow("tabs and lines") << "\t\n \r\n";
        // A no-break space counts as blank too.
        QTest::newRow("no-break space") << QString(QChar(0x00A0));
    }
    void blankTextDoesNothing() {
        QFETCH(QString, text);
        Fixture f;
        QVERIFY(!f.speak(text));
        QVERIFY(f.net.server.requests().isEmpty());
        QCOMPARE(f.playback.log->players, 0);
        QCOMPARE(f.speech.log->engines, 0);
    }

    void letterCaseMakesTwoEntries() {
        Fixture f;
        f.net.server.onJson("GET", kLookup + "?word=Apple", 200, "{\"entry\":null}");
        QVERIFY(!f.speak("Apple"));
        QVERIFY(!f.speak("apple"));
        QVERIFY(!f.speak("Apple"));
        QVERIFY(!f.speak("apple"));
        // "Apple" and "apple" are looked up separately; "Apple" has no recording and is spoken
        // both times.
        QCOMPARE(lookups(f.net.server), (QStringList{"word=Apple", "word=apple"}));
        QCOMPARE(f.pronouncer.cached("Apple"), std::optional(QString()));
        // The lowercase word uses the fixture's default route and so has the recording.
        QCOMPARE(f.pronouncer.cached("apple"), std::optional(kAppleUrl));
        QCOMPARE(f.said().filter("say"), (QStringList{"say Apple", "say Apple"}));
    }

    void failingRecordingFallsBackAndIsTriedAgain_data() {
        QTest::addColumn<bool>("throws");
        QTest::newRow("play fails") << false;
        QTest::newRow("play throws") << true;
    }
    void failingRecordingFallsBackAndIsTriedAgain() {
        QFETCH(bool, throws);
        Fixture f;
        f.playback.log->outcome = AudioPlayer::Outcome::Failed;
        f.playback.log->throwOnPlay = throws;
        QVERIFY(!f.speak("apple"));
        QCOMPARE(f.said().last(), "say apple");
        // A play failure, thrown or returned, keeps the URL cached.
        QCOMPARE(f.pronouncer.cached("apple"), std::optional(kAppleUrl));
        // The player works again: the next press plays the recording, with no new lookup.
        f.playback.log->outcome = AudioPlayer::Outcome::Started;
        f.playback.log->throwOnPlay = false;
        f.said().clear();
        QVERIFY(!f.speak("apple"));
        QCOMPARE(f.played().last(), "play " + kAppleUrl);
        // The same URL was played on both presses, and by a single player (checked below).
        QCOMPARE(f.played().count("play " + kAppleUrl), 2);
        QVERIFY(f.said().isEmpty());
        QCOMPARE(lookups(f.net.server).size(), 1);
        QCOMPARE(f.playback.log->players, 1);
    }

    void recordingStoppedByANewerOneSaysNothing() {
        Fixture f;
        // Stopped means a newer press replaced this play, so no speech fallback follows.
        f.playback.log->outcome = AudioPlayer::Outcome::Stopped;
        QVERIFY(!f.speak("apple"));
        QCOMPARE(f.speech.log->engines, 0);
    }

    void engineIsConfiguredOnceAndRetriedAfterAFailure_data() {
        QTest::addColumn<bool>("throws");
        QTest::newRow("no voice for en-US") << false;
        QTest::newRow("engine throws") << true;
    }
    void engineIsConfiguredOnceAndRetriedAfterAFailure() {
        QFETCH(bool, throws);
        Fixture f;
        f.net.server.onJson("GET", kLookup + "?word=zzq", 200, "{\"entry\":null}");
        (throws ? f.speech.log->failLanguage : f.speech.log->noVoice) = true;
        // The failure reaches the caller, twice: nothing was marked ready.
        QVERIFY(f.speak("zzq"));
        QVERIFY(f.speak("zzq"));
        // The language is tried on each press because set-up never completed, and the rate is
        // never reached.
        QCOMPARE(f.said(), (QStringList{"language en-US", "language en-US"}));
        f.speech.log->failLanguage = f.speech.log->noVoice = false;
        QVERIFY(!f.speak("zzq"));
        QVERIFY(!f.speak("zzq"));
        // mid(2) skips the two failed attempts above.
        QCOMPARE(f.said().mid(2),
                 (QStringList{"language en-US", "rate -0.1", "stop", "say zzq", "stop", "say zzq"}));
        QCOMPARE(f.speech.log->engines, 1);
        // The lookup result stayed cached through the speech failures.
        QCOMPARE(lookups(f.net.server).size(), 1);
    }

    void sayDropsFailures() {
        Fixture f;
        f.net.server.onJson("GET", kLookup + "?word=zzq", 200, "{\"entry\":null}");
        f.speech.log->failLanguage = true;
        // say returns nothing and drops the failure, so the log is polled until the attempt shows
        // up.
        f.pronouncer.say("zzq");
        QTRY_COMPARE(f.said(), QStringList{"language en-US"});
    }

    void instanceIsOneAndUsesTheApplicationsClient() {
        Fixture f;
        Api::setInstance(&f.net.api);
        Pronouncer &one = Pronouncer::instance();
        QCOMPARE(&one, &Pronouncer::instance());
        auto out = finish(one.speak("apple"));
        // Cleared before f is destroyed, so the global does not point at a destroyed client.
        Api::setInstance(nullptr);
        QVERIFY(out->done && !out->error);
        QCOMPARE(lookups(f.net.server), QStringList{"word=apple"});
        QCOMPARE(f.played().last(), "play " + kAppleUrl);
    }
};

QTEST_GUILESS_MAIN(TestPronouncer)
#include "tst_pronouncer.moc"
