#include "text_to_speech_espeak.h"

#include <QCoroFuture>
#include <QFutureWatcher>
#include <QSignalSpy>
#include <QTest>

using namespace orvi;

namespace {

template <typename T> T resultOf(QFuture<T> future) {
    QFutureWatcher<T> watcher;
    watcher.setFuture(future);
    if (!future.isFinished()) QSignalSpy(&watcher, &QFutureWatcherBase::finished).wait(20000);
    return future.result();
}

} // namespace

// The wordbook's speech engine on Linux: the shared espeak-ng synthesiser and a handle on it. The
// tests run without a sound server (PULSE_SERVER points nowhere), where playing fails cleanly.
class TestWordbookSpeech : public QObject {
    Q_OBJECT
private slots:
    void synthesisesEnglish() {
        const Speech speech = resultOf(espeak::synthesize("en-us", "apple", nullptr));
        QVERIFY(speech.sampleRate > 0);
        const double seconds = double(speech.pcm.size()) / 2 / speech.sampleRate;
        QVERIFY2(seconds > 0.2 && seconds < 3, qPrintable(QString::number(seconds)));
        // Sound, not silence.
        const auto *samples = reinterpret_cast<const qint16 *>(speech.pcm.constData());
        int loud = 0;
        for (qsizetype i = 0; i < speech.pcm.size() / 2; ++i)
            loud += std::abs(samples[i]) > 1000;
        QVERIFY(loud > 100);
    }

    void voices_data() {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("found");
        QTest::newRow("en-US") << "en-US" << true;
        QTest::newRow("en_us") << "en_us" << true;
        QTest::newRow("made up") << "xx-ZZ" << false;
    }
    void voices() {
        QFETCH(QString, tag);
        QFETCH(bool, found);
        EspeakTextToSpeech tts;
        bool answer = !found;
        bool done = false;
        auto task = [&]() -> QCoro::Task<> {
            answer = co_await tts.setLanguage(tag);
            done = true;
        };
        task();
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QCOMPARE(answer, found);
    }

    void cancelledSynthesisGivesNothing() {
        auto cancelled = std::make_shared<std::atomic_bool>(true);
        QVERIFY(resultOf(espeak::synthesize("en-us", "apple", cancelled)).pcm.isEmpty());
        QVERIFY(resultOf(espeak::synthesize("xx-zz", "apple", nullptr)).pcm.isEmpty());
    }

    void noSoundDeviceFailsCleanly() {
        QCOMPARE(qgetenv("PULSE_SERVER"), QByteArray("unix:/nonexistent"));
        EspeakTextToSpeech tts;
        // A short word may be synthesised before say() returns, so the states are
        // read as they pass rather than after the call.
        QList<TextToSpeech::State> seen;
        connect(&tts, &TextToSpeech::stateChanged, this, [&] { seen << tts.state(); });
        const QList<TextToSpeech::State> speakingThenError{TextToSpeech::State::Speaking,
                                                           TextToSpeech::State::Error};
        tts.say("apple");
        QTRY_COMPARE_WITH_TIMEOUT(seen, speakingThenError, 20000);
        // The next word tries again.
        seen.clear();
        tts.say("pear");
        QTRY_COMPARE_WITH_TIMEOUT(seen, speakingThenError, 20000);
    }

    void stopWhileSynthesisingSaysNothing() {
        EspeakTextToSpeech tts;
        tts.say("a rather longer sentence, so that the synthesis is still running when stopped");
        tts.stop();
        QCOMPARE(tts.state(), TextToSpeech::State::Ready);
        // The synthesis that was running ends and is dropped: no playback is tried, no error.
        QTest::qWait(1500);
        QCOMPARE(tts.state(), TextToSpeech::State::Ready);
    }

    void blankTextSaysNothing() {
        EspeakTextToSpeech tts;
        tts.say("   ");
        QCOMPARE(tts.state(), TextToSpeech::State::Ready);
    }

    void engineGoingWhileSynthesisingIsSafe() {
        auto tts = std::make_unique<EspeakTextToSpeech>();
        tts->say("apple");
        tts.reset();
        QTest::qWait(800); // the result arrives for an engine that is gone
        EspeakTextToSpeech other;
        other.say("pear");
        QTRY_COMPARE_WITH_TIMEOUT(other.state(), TextToSpeech::State::Error, 20000);
    }
};

QTEST_MAIN(TestWordbookSpeech)
#include "tst_wordbook_speech.moc"
