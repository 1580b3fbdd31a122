#include "api.h"
#include "audio_player_media.h"
#include "memory_stores.h"
#include "pronouncer.h"
#include "task_helpers.h"
#include "text_to_speech.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#if !defined(Q_OS_WIN)
#include "text_to_speech_espeak.h"
#endif

using namespace orvi;
using namespace orvi::test;

// Real sound: the development service's recordings through Qt Multimedia and espeak-ng through
// the audio sink, heard on a PulseAudio null sink's monitor (with_pulse.sh makes it). Run with
// ORVI_NO_SOUND_SERVER set, the same calls must fail cleanly instead.
class TestPronounceSound : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    QProcess m_server;
    QString m_base;
    MemorySecureStore m_secure;
    MemoryPreferences m_prefs;
    std::unique_ptr<Api> m_api;
    bool m_soundServer = !qEnvironmentVariableIsSet("ORVI_NO_SOUND_SERVER");

    // The largest sample heard on the sink's monitor while `action` runs and for `ms` after.
    template <typename F> int loudestWhile(F action, int ms) {
        QProcess rec;
        rec.start("parec", {"-d", qEnvironmentVariable("ORVI_TEST_SINK") + ".monitor", "--format=s16le",
                            "--rate=16000", "--channels=1", "--latency-msec=20"});
        if (!rec.waitForStarted(5000)) return -1;
        QTest::qWait(300); // the stream is connected
        rec.readAllStandardOutput();
        action();
        QByteArray pcm;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            QTest::qWait(50);
            pcm += rec.readAllStandardOutput();
        }
        rec.terminate();
        rec.waitForFinished(3000);
        pcm += rec.readAllStandardOutput();
        int loudest = 0;
        const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
        for (qsizetype i = 0; i < pcm.size() / 2; ++i)
            loudest = std::max(loudest, std::abs(int(s[i])));
        return loudest;
    }

    // How many speech engines were made, while the real ones still speak.
    struct CountingEngines {
        std::shared_ptr<int> made = std::make_shared<int>(0);
        CountingEngines() {
            TextToSpeech::setFactory([made = made] {
                ++*made;
                TextToSpeech::setFactory({});
                auto engine = TextToSpeech::create();
                return engine;
            });
        }
        ~CountingEngines() { TextToSpeech::setFactory({}); }
    };

private slots:
    void initTestCase() {
        const QString binary = qEnvironmentVariable("ORVI_DEVSERVER");
        QVERIFY2(QFile::exists(binary), "ORVI_DEVSERVER names the development service");
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(binary, {"--port", "0", "--data", m_data.path(), "--demo"});
        QVERIFY(m_server.waitForStarted(10000));
        const QRegularExpression line("http://127\\.0\\.0\\.1:\\d+/v1");
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += m_server.readAll(), line.match(QString::fromUtf8(out)).hasMatch()),
                                 20000);
        m_base = line.match(QString::fromUtf8(out)).captured();
        m_api = std::make_unique<Api>(m_base, &m_secure, &m_prefs);
        auto signedIn = finish(m_api->login("demo@orvi.test", "orvi-demo", ""));
        QVERIFY(signedIn->done && !signedIn->error);
    }
    void cleanupTestCase() {
        m_api.reset();
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    void wordWithoutRecordingIsSpokenBySpeech() {
        if (!m_soundServer) QSKIP("needs the sound server");
        Pronouncer pronouncer(m_api.get());
        CountingEngines engines;
        const int loudest = loudestWhile(
            [&] {
                auto out = finish(pronouncer.speak("zqxvbnt"));
                QVERIFY(out->done && !out->error);
            },
            2500);
        QCOMPARE(pronouncer.cached("zqxvbnt"), std::optional(QString()));
        QCOMPARE(*engines.made, 1);
        QVERIFY2(loudest > 1000, qPrintable(QString::number(loudest)));
    }

    void wordWithRecordingPlaysIt() {
        if (!m_soundServer) QSKIP("needs the sound server");
        Pronouncer pronouncer(m_api.get());
        CountingEngines engines;
        const int loudest = loudestWhile(
            [&] {
                auto out = finish(pronouncer.speak("apple"));
                QVERIFY(out->done && !out->error);
            },
            2500);
        QVERIFY(pronouncer.cached("apple").value_or(QString()).contains("/audio/us/apple.wav"));
        // The recording played: no speech engine was even made.
        QCOMPARE(*engines.made, 0);
        QVERIFY2(loudest > 1000, qPrintable(QString::number(loudest)));
    }

    void playerOutcomes() {
        // The link the service gives for a word, and one that is not there.
        auto entry = finish(m_api->dictLookup("apple"));
        QVERIFY(entry->done && entry->value);
        const QUrl good(QString::fromStdString((*entry->value)["entry"]["audioUs"].get<std::string>()));
        const QUrl missing(m_base + "/audio/us/nothing.wav?sig=x");
        MediaAudioPlayer player;
        player.setStartLimit(std::chrono::milliseconds(1500));
        auto played = finish(player.play(good), 10000);
        QVERIFY(played->done && played->value);
        // Without a sound server GStreamer may still run the clip into nothing: no error, no crash.
        if (m_soundServer)
            QCOMPARE(*played->value, AudioPlayer::Outcome::Started);
        else
            QVERIFY(*played->value != AudioPlayer::Outcome::Stopped);
        auto notThere = finish(player.play(missing), 10000);
        QVERIFY(notThere->done && notThere->value);
        QCOMPARE(*notThere->value, AudioPlayer::Outcome::Failed);
        // A play that a newer one replaces ends as stopped; the newer one plays from the start.
        auto first = start(player.play(good));
        auto second = start(player.play(good));
        QTRY_VERIFY_WITH_TIMEOUT(first->done && second->done, 10000);
        QCOMPARE(*first->value, AudioPlayer::Outcome::Stopped);
        // The torn-down pipeline of the first may still report its error against the second, which
        // then counts as failed and the pronouncer speaks instead: either way the learner hears it.
        QVERIFY(*second->value != AudioPlayer::Outcome::Stopped);
    }

    void noSoundServerFallsBackCleanly() {
        if (m_soundServer) QSKIP("runs without the sound server");
        Pronouncer pronouncer(m_api.get());
        // The recording cannot play; speech is tried and fails quietly, never a crash.
        auto out = finish(pronouncer.speak("apple"), 10000);
        QVERIFY(out->done);
        QVERIFY(!out->error);
    }
};

QTEST_GUILESS_MAIN(TestPronounceSound)
#include "tst_pronounce_sound.moc"
