/*
 * Turns text into speech with espeak-ng and plays it. The Synthesizer singleton owns a one-thread
 * pool, and every espeak-ng call runs there: espeak::synthesize and espeak::hasVoice queue work on
 * it and return futures. collect is the synthesis callback; it appends samples to the Job passed
 * as user data, or stops the run once the shared cancel flag is set. EspeakTextToSpeech awaits
 * those futures and uses m_pending to drop results that a later say() or stop() has made stale. It
 * plays the rest through its own QAudioSink reading a QBuffer, and reports Ready, Speaking or
 * Error.
 */
#include "text_to_speech_espeak.h"

#include <espeak-ng/speak_lib.h>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoroFuture>
#include <QMediaDevices>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <cstring>
#include <vector>

namespace orvi {

namespace {

struct Job {
    std::vector<short> samples;
    const std::atomic_bool *cancelled = nullptr;
};

// espeak-ng calls this during espeak_Synth with each block of samples, and the Job arrives as the
// events' user data. A nonzero return is how a set cancel flag takes effect in the middle of a
// text.
int collect(short *wav, int count, espeak_EVENT *events) {
    auto *job = events ? static_cast<Job *>(events->user_data) : nullptr;
    if (!job) return 0;
    if (job->cancelled && job->cancelled->load()) return 1; // stops the synthesis
    if (wav && count > 0) job->samples.insert(job->samples.end(), wav, wav + count);
    return 0;
}

// Everything here runs on the pool's one thread.
class Synthesizer {
public:
    static Synthesizer &instance() {
        static Synthesizer synthesizer;
        return synthesizer;
    }
    // Terminate runs as a task on the worker thread, like every other espeak-ng call, and only
    // when initialisation succeeded. waitForDone then blocks until that task and any queued work
    // have finished.
    ~Synthesizer() {
        m_pool.start([this] {
            if (m_sampleRate > 0) espeak_Terminate();
        });
        m_pool.waitForDone();
    }
    QThreadPool *pool() { return &m_pool; }

    // Initialises espeak-ng at most once. m_tried stays true even after a failure, so a failed
    // start is never retried and every later call returns false. A positive result of
    // espeak_Initialize is the sample rate, which synthesize reports with its samples.
    bool start() {
        if (!m_tried) {
            m_tried = true;
            m_sampleRate =
                espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 200, nullptr, espeakINITIALIZE_DONT_EXIT);
            if (m_sampleRate > 0) {
                espeak_SetSynthCallback(collect);
            }
        }
        return m_sampleRate > 0;
    }

    bool hasVoice(const QByteArray &language) {
        if (!start()) return false;
        espeak_VOICE want{};
        want.languages = language.constData();
        // Each entry of the list takes strlen(p + 1) + 2 bytes: the priority byte, the name and
        // its terminator. For the name "en-us" that is 1 + 5 + 1 = 7 bytes. Only an exact match,
        // ignoring case, counts.
        const espeak_VOICE **voices = espeak_ListVoices(&want);
        // Each voice lists its languages as a priority byte and a name, until an empty name.
        for (; voices && *voices; ++voices)
            for (const char *p = (*voices)->languages; p && *p; p += std::strlen(p + 1) + 2)
                if (qstricmp(p + 1, language.constData()) == 0) return true;
        return false;
    }

    // Runs on the worker thread. Rate and voice are set only when they differ from the last ones
    // set, because espeak-ng keeps them between calls. If setting either fails, the result is an
    // empty Speech and the remembered value stays as it was, so the next call tries again.
    Speech synthesize(const QByteArray &language, const QByteArray &text, int wordsPerMinute,
                      const std::atomic_bool *cancelled) {
        if (!start() || !hasVoice(language)) return {};
        if (wordsPerMinute != m_wordsPerMinute) {
            if (espeak_SetParameter(espeakRATE, wordsPerMinute, 0) != EE_OK) return {};
            m_wordsPerMinute = wordsPerMinute;
        }
        if (language != m_voice) {
            espeak_VOICE want{};
            want.languages = language.constData();
            if (espeak_SetVoiceByProperties(&want) != EE_OK) return {};
            m_voice = language;
        }
        Job job;
        job.cancelled = cancelled;
        // The length counts the terminating NUL. The Job lives on this stack frame and reaches
        // collect as user data, so espeak_Synchronize must return before job is read or destroyed.
        const espeak_ERROR rc = espeak_Synth(text.constData(), size_t(text.size()) + 1, 0, POS_CHARACTER, 0,
                                             espeakCHARS_UTF8, nullptr, &job);
        espeak_Synchronize();
        // A cancel that comes after the last block still gives an empty result, as do an error and
        // a text that produced no samples.
        if (rc != EE_OK || job.samples.empty() || (cancelled && cancelled->load())) return {};
        Speech speech;
        speech.sampleRate = m_sampleRate;
        // Each sample becomes two bytes: 1000 samples give a 2000-byte pcm.
        speech.pcm = QByteArray(reinterpret_cast<const char *>(job.samples.data()),
                                qsizetype(job.samples.size() * sizeof(short)));
        return speech;
    }

private:
    // Private, so instance() holds the only one. One thread puts every espeak-ng call in a single
    // order, and with no expiry that thread is never retired, so the thread that initialised
    // espeak-ng is the one that keeps using it.
    Synthesizer() {
        m_pool.setMaxThreadCount(1);
        m_pool.setExpiryTimeout(-1);
    }

    QThreadPool m_pool;
    bool m_tried = false;
    int m_sampleRate = 0;
    int m_wordsPerMinute = 0; // none set yet
    QByteArray m_voice;
};

} // namespace

namespace espeak {

// Scales the normal 175 words per minute by 3 to the power of the rate. Rate -1 gives about 58,
// raised to 80; rate 0 gives 175; rate 0.5 gives 175·√3 ≈ 303; rate 1 gives 525, lowered to 450.
// Rates outside -1…1 are clamped first.
int wordsPerMinute(double rate) {
    const double wpm = kNormalWordsPerMinute * std::pow(3.0, qBound(-1.0, rate, 1.0));
    return qBound(80, int(std::lround(wpm)), 450);
}

// The texts are converted to UTF-8 on the caller's thread and captured by value. Because the
// cancel flag is shared, a flag set before the task starts skips synthesis entirely.
QFuture<Speech> synthesize(QString language, QString text, std::shared_ptr<std::atomic_bool> cancelled,
                           int wordsPerMinute) {
    Synthesizer &s = Synthesizer::instance();
    return QtConcurrent::run(
        s.pool(), [&s, language = language.toUtf8(), text = text.toUtf8(), wordsPerMinute, cancelled] {
            if (cancelled && cancelled->load()) return Speech{};
            return s.synthesize(language, text, wordsPerMinute, cancelled.get());
        });
}

// Queued on the same worker, so it waits behind any synthesis already running.
QFuture<bool> hasVoice(QString language) {
    Synthesizer &s = Synthesizer::instance();
    return QtConcurrent::run(s.pool(), [&s, language = language.toUtf8()] { return s.hasVoice(language); });
}

} // namespace espeak

EspeakTextToSpeech::EspeakTextToSpeech(QObject *parent) : TextToSpeech(parent) {}

// Setting the flag makes a queued or running synthesis stop early. sayAsync checks self before it
// touches this object.
EspeakTextToSpeech::~EspeakTextToSpeech() {
    if (m_pending) m_pending->store(true);
    dropSink();
}

QCoro::Task<bool> EspeakTextToSpeech::setLanguage(QString tag) {
    // espeak-ng names its voices by lower-case tags: "en-US" is "en-us".
    const QString language = tag.trimmed().toLower().replace(u'_', u'-');
    // The QPointer covers destruction of this engine while the lookup waits on the worker. The
    // language changes only when a voice was found, so a failed lookup keeps the previous one.
    QPointer self(this);
    const bool found = co_await espeak::hasVoice(language);
    if (self && found) m_language = language;
    co_return found;
}

void EspeakTextToSpeech::setRate(double rate) {
    m_wordsPerMinute = espeak::wordsPerMinute(rate);
}

// stop() cancels any earlier request first. Each call then gets a new flag, which identifies this
// request inside sayAsync.
void EspeakTextToSpeech::say(const QString &text) {
    stop();
    if (text.trimmed().isEmpty()) return;
    m_pending = std::make_shared<std::atomic_bool>(false);
    setState(State::Speaking);
    // The returned task is not kept; sayAsync carries on by itself once synthesis ends.
    sayAsync(m_language, text, m_wordsPerMinute, m_pending);
}

QCoro::Task<> EspeakTextToSpeech::sayAsync(QString language, QString text, int wordsPerMinute,
                                           std::shared_ptr<std::atomic_bool> cancelled) {
    QPointer self(this);
    Speech speech;
    // An exception from the future is swallowed and leaves speech empty, which is reported as
    // Error unless the request has been replaced.
    try {
        speech = co_await espeak::synthesize(language, text, cancelled, wordsPerMinute);
    } catch (...) {
    }
    // A later say() or stop() wants something else by now.
    if (!self || cancelled->load() || m_pending != cancelled) co_return;
    // This request has finished, so stop() and the destructor have no flag left to set.
    m_pending.reset();
    if (speech.pcm.isEmpty()) {
        setState(State::Error);
        co_return;
    }
    play(speech);
}

void EspeakTextToSpeech::play(const Speech &speech) {
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull()) {
        setState(State::Error);
        return;
    }
    // The format has to match what espeak-ng made: one channel of 16-bit samples at the rate it
    // reported.
    QAudioFormat format;
    format.setSampleRate(speech.sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    // say() calls stop(), whose dropSink closes the buffer, before a new playback opens it again.
    m_buffer.setData(speech.pcm);
    m_buffer.open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(device, format, this);
    QAudioSink *sink = m_sink;
    // Comparing sink with m_sink ignores signals from a sink that has already been dropped.
    connect(sink, &QAudioSink::stateChanged, this, [this, sink](QAudio::State state) {
        if (sink != m_sink) return;
        if (state == QAudio::IdleState) { // everything was played
            dropSink();
            setState(State::Ready);
        } else if (state == QAudio::StoppedState && sink->error() != QAudio::NoError) {
            dropSink();
            setState(State::Error);
        }
    });
    sink->start(&m_buffer);
    // start() may already have emitted stateChanged and dropped the sink. The sink == m_sink check
    // keeps this from dropping it or reporting Error twice.
    if (sink == m_sink && sink->error() != QAudio::NoError) {
        dropSink();
        setState(State::Error);
    }
}

// m_sink is cleared and the sink disconnected before stop(), so the StoppedState that stop()
// causes never reaches the handler. deleteLater defers deletion, because this can run inside that
// sink's own signal.
void EspeakTextToSpeech::dropSink() {
    if (m_sink) {
        QAudioSink *sink = m_sink;
        m_sink = nullptr;
        sink->disconnect(this);
        sink->stop();
        sink->deleteLater();
    }
    m_buffer.close();
}

// Setting the shared flag aborts the worker's synthesis. Resetting m_pending makes the m_pending
// != cancelled check in sayAsync discard any result that still arrives.
void EspeakTextToSpeech::stop() {
    if (m_pending) {
        m_pending->store(true);
        m_pending.reset();
    }
    dropSink();
    if (m_state == State::Speaking) setState(State::Ready);
}

// Emits only on a real change, so repeated reports of the same state send no signal.
void EspeakTextToSpeech::setState(State state) {
    if (state == m_state) return;
    m_state = state;
    emit stateChanged();
}

} // namespace orvi
