// The PocketSphinx recogniser: its grammar of near words, the phones from espeak-ng's IPA, the ends
// of a listening; and real recognition of espeak-ng's voice through a PulseAudio pipe source.
#include "speech_recognizer_sphinx.h"

#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace orvi;
using namespace orvi::sphinx;

namespace {

const QString kModel = QStringLiteral(ORVI_SPHINX_MODEL_DIR);

// espeak-ng saying the word, at 16 kHz mono, with silence after it (the recogniser's pause).
// Without dither (-D), so the same word is the same samples on every run.
QByteArray spoken(const QString &word, const QString &dir) {
    const QString wav = dir + QStringLiteral("/t.wav"), raw = dir + QStringLiteral("/t.raw");
    if (QProcess::execute(QStringLiteral("espeak-ng"), {"-v", "en-us", "-w", wav, word}) != 0) return {};
    if (QProcess::execute(QStringLiteral("sox"), {"-D", wav, "-r", "16000", "-c", "1", "-b", "16", "-e",
                                                  "signed-integer", "-t", "raw", raw, "pad", "0.5", "4"}) !=
        0)
        return {};
    QFile f(raw);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the sound into the pipe source on a thread of its own (the fifo blocks until read).
std::thread intoMicrophone(const QByteArray &fifo, const QByteArray &audio) {
    return std::thread([fifo, audio] {
        const int fd = ::open(fifo.constData(), O_WRONLY);
        if (fd < 0) return;
        for (qsizetype at = 0; at < audio.size();) {
            const ssize_t n = ::write(fd, audio.constData() + at, size_t(audio.size() - at));
            if (n <= 0) break;
            at += n;
        }
        ::close(fd);
    });
}

// The first and one past the last sample louder than the noise floor, in bytes.
std::pair<qsizetype, qsizetype> soundBounds(const QByteArray &pcm) {
    const auto *s = reinterpret_cast<const qint16 *>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    qsizetype first = n, last = -1;
    for (qsizetype i = 0; i < n; ++i)
        if (std::abs(int(s[i])) > 100) {
            first = std::min(first, i);
            last = i;
        }
    return {first * 2, (last + 1) * 2};
}

} // namespace

class TestSpeechRecognizer : public QObject {
    Q_OBJECT
    PhoneDictionary m_dict;

private slots:
    void initTestCase() { QVERIFY2(m_dict.load(kModel + "/cmudict-en-us.dict"), qPrintable(kModel)); }

    // A clear word must be recognised as itself and a slip as what it sounded like, so both must
    // be in the grammar: the words one phone away come first.
    void neighboursAreOneOrTwoPhonesAway_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QStringList>("near");
        QTest::newRow("ship") << "ship" << QStringList{"sheep", "chip", "shop", "sip", "hip"};
        QTest::newRow("think") << "think" << QStringList{"sink", "thank", "thing"};
        QTest::newRow("three") << "three" << QStringList{"tree", "free"};
    }
    void neighboursAreOneOrTwoPhonesAway() {
        QFETCH(QString, word);
        QFETCH(QStringList, near);
        const auto phones = m_dict.pronunciations(word);
        QVERIFY(!phones.empty());
        const QStringList n = m_dict.neighbours(phones, word, 150);
        QVERIFY(!n.contains(word));
        QVERIFY(n.size() <= 150);
        for (const QString &w : near)
            QVERIFY2(n.contains(w), qPrintable(w));
        QVERIFY2(!n.contains(QStringLiteral("elephant")), "an unrelated word is in the grammar");
    }

    void phonesFromIpa_data() {
        QTest::addColumn<QString>("ipa");
        QTest::addColumn<QString>("phones");
        QTest::newRow("ship") << "ʃˈɪp"
                              << "SH IH P";
        QTest::newRow("sheep, long vowel") << "ʃˈiːp"
                                           << "SH IY P";
        QTest::newRow("think") << "θˈɪŋk"
                               << "TH IH NG K";
        QTest::newRow("affricate, diphthong") << "dʒˈoʊk"
                                              << "JH OW K";
        QTest::newRow("two words, r-coloured") << "bˈɜːd wˈɜːld"
                                               << "B ER D W ER L D";
        QTest::newRow("a sound with no phone") << "ʘa"
                                               << "";
    }
    void phonesFromIpa() {
        QFETCH(QString, ipa);
        QFETCH(QString, phones);
        QCOMPARE(arpabetFromIpa(ipa).join(' '), phones);
    }

    void grammarOfAPhrase() {
        const QString g = grammarFor({"good", "morning"}, {{"could", "hood"}, {"mourning"}});
        QVERIFY(g.startsWith("#JSGF V1.0;"));
        QVERIFY(g.contains("public <target> = <w0> <w1>;"));
        QVERIFY(g.contains("<w0> = good | could | hood;"));
        QVERIFY(g.contains("<w1> = morning | mourning;"));
        QCOMPARE(grammarFor({"a"}, {}), QString()); // alternatives missing for a word
    }

    // Counted in samples: a pipe source may deliver seconds of sound at once.
    void endsOfAListening_data() {
        QTest::addColumn<QString>("speech"); // per 0.1 s chunk: s speech, . silence
        QTest::addColumn<int>("endsAfter");  // chunks; 0: not within the pattern
        QTest::addColumn<bool>("heard");
        QTest::newRow("silence from the start") << QString(40, '.') << 30 << false;
        QTest::newRow("speech then 3 s of silence") << "sssss" + QString(40, '.') << 35 << true;
        QTest::newRow("speech resets the pause") << QString(25, '.') + "s" + QString(40, '.') << 56 << true;
        QTest::newRow("8 s limit while speaking") << QString(100, 's') << 80 << true;
        QTest::newRow("2.9 s of silence goes on") << "s" + QString(29, '.') << 0 << true;
    }
    void endsOfAListening() {
        QFETCH(QString, speech);
        QFETCH(int, endsAfter);
        QFETCH(bool, heard);
        Endpointer e(8 * 16000, 3 * 16000);
        int ended = 0;
        for (int i = 0; i < speech.size() && !ended; ++i)
            if (e.add(1600, speech[i] == 's')) ended = i + 1;
        QCOMPARE(ended, endsAfter);
        QCOMPARE(e.heardSpeech(), heard);
    }

    // No sound server: not available, and a listening fails at once, never hangs.
    void noMicrophoneIsNotAvailable() {
        if (qEnvironmentVariable("PULSE_SERVER") != "unix:/nonexistent")
            QSKIP("needs PULSE_SERVER=unix:/nonexistent");
        SphinxSpeechRecognizer r(kModel);
        bool available = true;
        bool done = false;
        [](SphinxSpeechRecognizer &r, bool &available, bool &done) -> QCoro::Task<> {
            available = co_await r.initialize();
            done = true;
        }(r, available, done);
        QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
        QVERIFY(!available);
        QSignalSpy errors(&r, &SpeechRecognizer::error);
        QSignalSpy statuses(&r, &SpeechRecognizer::statusChanged);
        const auto session = r.listen({});
        QCOMPARE(errors.size(), 0); // never inside listen()
        QVERIFY(statuses.wait(2000));
        QCOMPARE(errors.size(), 1);
        QCOMPARE(errors[0][0].value<SpeechRecognizer::Session>(), session);
        QCOMPARE(statuses[0][1].toString(), SpeechRecognizer::NotListening);
        QVERIFY(!r.isListening());
    }

    // espeak-ng's voice into the microphone; the word heard is the word said, also when it is not
    // the word practised.
    void recognisesWhatWasSaid_data() {
        QTest::addColumn<QString>("practised");
        QTest::addColumn<QString>("said");
        QTest::newRow("ship as ship") << "ship"
                                      << "ship";
        QTest::newRow("ship as sheep") << "ship"
                                       << "sheep";
        QTest::newRow("think as think") << "think"
                                        << "think";
        QTest::newRow("think as sink") << "think"
                                       << "sink";
    }
    void recognisesWhatWasSaid() {
        const QByteArray fifo = qgetenv("ORVI_MIC_FIFO");
        if (fifo.isEmpty()) QSKIP("needs the PulseAudio pipe source (with_pulse_mic.sh)");
        QFETCH(QString, practised);
        QFETCH(QString, said);
        QTemporaryDir dir;
        const QByteArray audio = spoken(said, dir.path());
        QVERIFY(!audio.isEmpty());

        SpeechRecognizer &r = SpeechRecognizer::instance();
        bool available = false, done = false;
        [](SpeechRecognizer &r, bool &available, bool &done) -> QCoro::Task<> {
            available = co_await r.initialize();
            done = true;
        }(r, available, done);
        QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
        QVERIFY(available);

        QSignalSpy finals(&r, &SpeechRecognizer::finalResult);
        QSignalSpy statuses(&r, &SpeechRecognizer::statusChanged);
        ListenOptions o;
        o.target = practised;
        const auto session = r.listen(o);
        QVERIFY(statuses.wait(3000));
        QCOMPARE(statuses[0][1].toString(), SpeechRecognizer::Listening);
        QTest::qWait(300); // the source is recording before the sound arrives
        std::thread writer = intoMicrophone(fifo, audio);
        const bool ended = QTest::qWaitFor([&] { return !r.isListening(); }, 15000);
        writer.join();
        QVERIFY(ended);
        QCOMPARE(finals.size(), 1);
        QCOMPARE(finals[0][0].value<SpeechRecognizer::Session>(), session);
        QCOMPARE(finals[0][1].toString(), said);
        QCOMPARE(statuses.last()[1].toString(), SpeechRecognizer::Done);
    }

    // What the decoder is given is the recording whole: its quiet start before the word, every
    // sample of the word from its first consonant to its last, and the silence after it.
    void theDecoderHearsTheWholeRecording() {
        const QByteArray fifo = qgetenv("ORVI_MIC_FIFO");
        if (fifo.isEmpty()) QSKIP("needs the PulseAudio pipe source (with_pulse_mic.sh)");
        QTemporaryDir dir;
        const QByteArray audio = spoken(QStringLiteral("sink"), dir.path());
        const auto [start, end] = soundBounds(audio);
        QVERIFY(start > 0 && end > start);

        SphinxSpeechRecognizer r(kModel);
        QByteArray heard;
        QMutex lock;
        r.setAudioTap([&](const QByteArray &pcm) {
            QMutexLocker locked(&lock);
            heard += pcm;
        });
        bool available = false, done = false;
        [](SphinxSpeechRecognizer &r, bool &available, bool &done) -> QCoro::Task<> {
            available = co_await r.initialize();
            done = true;
        }(r, available, done);
        QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
        QVERIFY(available);
        ListenOptions o;
        o.target = QStringLiteral("think");
        QSignalSpy statuses(&r, &SpeechRecognizer::statusChanged);
        r.listen(o);
        QVERIFY(statuses.wait(3000));
        QTest::qWait(300);
        std::thread writer = intoMicrophone(fifo, audio);
        const bool ended = QTest::qWaitFor([&] { return !r.isListening(); }, 15000);
        writer.join();
        QVERIFY(ended);
        QMutexLocker locked(&lock);
        const QByteArray word = audio.mid(start, end - start);
        const qsizetype at = heard.indexOf(word);
        QVERIFY2(at >= 0, "the word reached the decoder clipped or broken");
        QVERIFY2(at >= start, "the quiet before the word is missing");
        // The pause that ended the listening came after the word, not out of it.
        QVERIFY(heard.size() - (at + word.size()) >= 2 * 16000 * 2);
    }

    // Words the grammar of the practised word and its neighbours hears nothing in, said as
    // practised: the general model decodes the same recording, so there are words to score
    // (whatever it heard them as), never an empty end.
    void aWordTheGrammarMissesIsDecodedAgain_data() {
        QTest::addColumn<QString>("word");
        QTest::newRow("banana") << "banana";
        QTest::newRow("elephant") << "elephant";
        QTest::newRow("environment") << "environment";
    }
    void aWordTheGrammarMissesIsDecodedAgain() {
        const QByteArray fifo = qgetenv("ORVI_MIC_FIFO");
        if (fifo.isEmpty()) QSKIP("needs the PulseAudio pipe source (with_pulse_mic.sh)");
        QFETCH(QString, word);
        QTemporaryDir dir;
        const QByteArray audio = spoken(word, dir.path());
        QVERIFY(!audio.isEmpty());
        SphinxSpeechRecognizer r(kModel);
        bool available = false, done = false;
        [](SphinxSpeechRecognizer &r, bool &available, bool &done) -> QCoro::Task<> {
            available = co_await r.initialize();
            done = true;
        }(r, available, done);
        QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
        QVERIFY(available);
        QSignalSpy finals(&r, &SpeechRecognizer::finalResult);
        QSignalSpy errors(&r, &SpeechRecognizer::error);
        QSignalSpy statuses(&r, &SpeechRecognizer::statusChanged);
        ListenOptions o;
        o.target = word;
        const auto session = r.listen(o);
        QVERIFY(statuses.wait(3000));
        QTest::qWait(300);
        std::thread writer = intoMicrophone(fifo, audio);
        const bool ended = QTest::qWaitFor([&] { return !r.isListening(); }, 20000);
        writer.join();
        QVERIFY(ended);
        QCOMPARE(errors.size(), 0);
        QCOMPARE(finals.size(), 1);
        QCOMPARE(finals[0][0].value<SpeechRecognizer::Session>(), session);
        QVERIFY(!finals[0][1].toString().trimmed().isEmpty());
        QCOMPARE(statuses.last()[1].toString(), SpeechRecognizer::Done);
        qInfo().noquote() << word << "heard as" << finals[0][1].toString();
    }

    // Sound that neither search makes words of ends with ErrorNoMatch, so the learner is asked to
    // speak up; digital silence is no error, only the end of the listening.
    void soundWithoutWordsIsNoMatch_data() {
        QTest::addColumn<QStringList>("synth"); // sox's synth arguments
        QTest::addColumn<bool>("noMatch");
        QTest::newRow("a burst of noise") << QStringList{"synth", "1.0", "whitenoise", "vol", "0.3"} << true;
        QTest::newRow("a hum") << QStringList{"synth", "0.5", "sine", "300", "vol", "0.5"} << true;
        QTest::newRow("silence") << QStringList{"trim", "0", "0.1"} << false;
    }
    void soundWithoutWordsIsNoMatch() {
        const QByteArray fifo = qgetenv("ORVI_MIC_FIFO");
        if (fifo.isEmpty()) QSKIP("needs the PulseAudio pipe source (with_pulse_mic.sh)");
        QFETCH(QStringList, synth);
        QFETCH(bool, noMatch);
        QTemporaryDir dir;
        const QString raw = dir.path() + "/n.raw";
        QStringList args{"-D", "-n",  "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer",
                         "-t", "raw", raw};
        args << synth << QStringList{"pad", "0.5", "4"};
        QCOMPARE(QProcess::execute("sox", args), 0);
        QFile f(raw);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray audio = f.readAll();
        SphinxSpeechRecognizer r(kModel);
        bool available = false, done = false;
        [](SphinxSpeechRecognizer &r, bool &available, bool &done) -> QCoro::Task<> {
            available = co_await r.initialize();
            done = true;
        }(r, available, done);
        QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
        QVERIFY(available);
        QSignalSpy finals(&r, &SpeechRecognizer::finalResult);
        QSignalSpy errors(&r, &SpeechRecognizer::error);
        QSignalSpy statuses(&r, &SpeechRecognizer::statusChanged);
        ListenOptions o;
        o.target = QStringLiteral("banana");
        const auto session = r.listen(o);
        QVERIFY(statuses.wait(3000));
        QTest::qWait(300);
        std::thread writer = intoMicrophone(fifo, audio);
        const bool ended = QTest::qWaitFor([&] { return !r.isListening(); }, 20000);
        writer.join();
        QVERIFY(ended);
        QCOMPARE(finals.size(), 0);
        QCOMPARE(errors.size(), noMatch ? 1 : 0);
        if (noMatch) {
            QCOMPARE(errors[0][0].value<SpeechRecognizer::Session>(), session);
            QCOMPARE(errors[0][1].toString(), SpeechRecognizer::ErrorNoMatch);
        }
        QCOMPARE(statuses.last()[1].toString(), SpeechRecognizer::NotListening);
    }

    // A new listening cancels the running one: its caller hears "notListening", and only once.
    void aNewListeningCancelsTheRunningOne() {
        if (qgetenv("ORVI_MIC_FIFO").isEmpty()) QSKIP("needs the PulseAudio pipe source (with_pulse_mic.sh)");
        SpeechRecognizer &r = SpeechRecognizer::instance();
        bool available = false, done = false;
        [](SpeechRecognizer &r, bool &available, bool &done) -> QCoro::Task<> {
            available = co_await r.initialize();
            done = true;
        }(r, available, done);
        QVERIFY(QTest::qWaitFor([&] { return done; }, 10000));
        QVERIFY(available);
        QSignalSpy statuses(&r, &SpeechRecognizer::statusChanged);
        ListenOptions o;
        o.target = QStringLiteral("ship");
        const auto first = r.listen(o);
        o.mode = ListenMode::Dictation;
        o.target.clear();
        const auto second = r.listen(o);
        QVERIFY(second != first);
        QCOMPARE(r.currentSession(), second);
        QVERIFY(QTest::qWaitFor([&] { return statuses.size() >= 2; }, 3000));
        int firstEnds = 0;
        for (const auto &s : statuses)
            if (s[0].value<SpeechRecognizer::Session>() == first) {
                QCOMPARE(s[1].toString(), SpeechRecognizer::NotListening);
                ++firstEnds;
            }
        QCOMPARE(firstEnds, 1);
        r.cancel();
        QVERIFY(!r.isListening());
    }
};

QTEST_MAIN(TestSpeechRecognizer)
#include "tst_speech_recognizer.moc"
