/*
 * Recognises speech offline with PocketSphinx. The GUI-thread side opens a 16 kHz mono 16-bit
 * QAudioSource and reads its audio. It hands each batch to one shared Decoder as a task on a
 * single-thread pool, so decoder calls run one at a time in the order they were submitted. For a
 * target word or phrase, the decoder searches a JSGF grammar of the words and their dictionary
 * neighbours by phone distance, using espeak-ng for words the dictionary lacks. Otherwise it uses
 * the general language model. Each task carries its session number, and results are queued back to
 * the GUI thread, where onDecoded drops any that belong to a session that is no longer current.
 */
#include "speech_recognizer_sphinx.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCoroFuture>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QRegularExpression>
#include <QtConcurrent>

#include <algorithm>
#include <map>
#include <set>

extern "C" {
#include <pocketsphinx.h>
}

namespace orvi {

namespace sphinx {

namespace {

// The decoder's sample rate. begin() uses it to turn millisecond limits into sample counts, so
// 8000 ms becomes 128000 samples.
constexpr int kRate = 16000;
// feed() passes only whole chunks to the decoder; at 16 bits a chunk is 3200 bytes.
constexpr int kChunkSamples = 1600; // 0.1 s, as PocketSphinx's voice activity detector likes it

// Edit distance over phone ids, stopping early with bound + 1 once the answer must exceed bound.
// With bound 2, [K AE T] against [K AE P] gives 1. Against [D AO G], every entry of the third row
// is 3, so it returns 3.
int boundedDistance(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b, int bound) {
    const int n = int(a.size()), m = int(b.size());
    // A length gap alone costs at least that many insertions, so no table is needed.
    if (std::abs(n - m) > bound) return bound + 1;
    // Only two rows of the table are kept; after each swap, prev holds the last complete row.
    std::vector<int> prev(size_t(m + 1)), cur(size_t(m + 1));
    for (int j = 0; j <= m; ++j)
        prev[size_t(j)] = j;
    for (int i = 1; i <= n; ++i) {
        cur[0] = i;
        int best = cur[0];
        for (int j = 1; j <= m; ++j) {
            const int sub = prev[size_t(j - 1)] + (a[size_t(i - 1)] == b[size_t(j - 1)] ? 0 : 1);
            cur[size_t(j)] = std::min({sub, prev[size_t(j)] + 1, cur[size_t(j - 1)] + 1});
            best = std::min(best, cur[size_t(j)]);
        }
        // No entry in later rows can be smaller than the smallest in this row, so the search can
        // stop here.
        if (best > bound) return bound + 1;
        std::swap(prev, cur);
    }
    return prev[size_t(m)];
}

// Admits only lowercase words made of letters and apostrophes, starting with a letter. "don't"
// passes; a word with digits, dots or capitals does not.
bool plainWord(const QString &w) {
    static const QRegularExpression re(QStringLiteral("^[a-z][a-z']*$"));
    return re.match(w).hasMatch();
}

} // namespace

// Each line holds a word followed by its phones. Phone names are turned into small ids, in the
// order they first appear. It answers false when the file cannot be opened or yields no entry.
bool PhoneDictionary::load(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    m_words.clear();
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() < 2) continue;
        QString word = parts.front();
        // "read(2)" becomes "read", so extra pronunciations share their word; a word starting with
        // "(" is kept whole.
        if (const qsizetype paren = word.indexOf(QLatin1Char('(')); paren > 0) word.truncate(paren);
        Entry e{word, {}};
        for (qsizetype i = 1; i < parts.size(); ++i) {
            qsizetype id = m_phoneNames.indexOf(parts[i]);
            if (id < 0) {
                m_phoneNames << parts[i];
                id = m_phoneNames.size() - 1;
            }
            e.phones.push_back(static_cast<unsigned char>(id));
        }
        m_words.push_back(std::move(e));
    }
    return !m_words.empty();
}

// A linear scan over every entry.
bool PhoneDictionary::contains(const QString &word) const {
    return std::any_of(m_words.begin(), m_words.end(), [&](const Entry &e) { return e.word == word; });
}

// One phone list per entry with this spelling, in file order; empty for an unknown word.
std::vector<QStringList> PhoneDictionary::pronunciations(const QString &word) const {
    std::vector<QStringList> out;
    for (const Entry &e : m_words) {
        if (e.word != word) continue;
        QStringList phones;
        for (unsigned char p : e.phones)
            phones << m_phoneNames[p];
        out.push_back(phones);
    }
    return out;
}

// A phone name the dictionary never saw becomes 255.
std::vector<unsigned char> PhoneDictionary::encode(const QStringList &phones) const {
    std::vector<unsigned char> out;
    for (const QString &p : phones) {
        const qsizetype id = m_phoneNames.indexOf(p);
        out.push_back(id < 0 ? 255 : static_cast<unsigned char>(id));
    }
    return out;
}

// Dictionary words whose phones lie 1 or 2 edits from any pronunciation of the word, each listed
// once. Words at distance 1 come first, and distance-2 words fill what the limit leaves. With
// limit 20, 5 words at distance 1 and 40 at distance 2 give 5 + 15; 25 at distance 1 give only 20
// of them.
QStringList PhoneDictionary::neighbours(const std::vector<QStringList> &phones, const QString &self,
                                        int limit) const {
    std::vector<std::vector<unsigned char>> targets;
    for (const QStringList &p : phones)
        targets.push_back(encode(p));
    QStringList near1, near2;
    std::set<QString> seen{self};
    for (const Entry &e : m_words) {
        if (seen.count(e.word) || !plainWord(e.word)) continue;
        // 3 means "farther than 2". A word said exactly like the target (distance 0) is neither 1
        // nor 2, so it is left out as well.
        int best = 3;
        for (const auto &t : targets)
            best = std::min(best, boundedDistance(t, e.phones, 2));
        if (best == 1) {
            near1 << e.word;
            seen.insert(e.word);
        } else if (best == 2) {
            near2 << e.word;
            seen.insert(e.word);
        }
    }
    near1 = near1.mid(0, limit);
    return near1 + near2.mid(0, std::max<qsizetype>(0, limit - near1.size()));
}

// Converts IPA greedily from left to right, taking the first table entry that matches at each
// position. Two-symbol sounds come before single symbols, so an affricate maps to one phone rather
// than two.
QStringList arpabetFromIpa(const QString &ipa) {
    static const QList<QPair<QString, QStringList>> sounds = {
        {QStringLiteral("tʃ"), {"CH"}}, {QStringLiteral("dʒ"), {"JH"}}, {QStringLiteral("aɪ"), {"AY"}},
        {QStringLiteral("aʊ"), {"AW"}}, {QStringLiteral("eɪ"), {"EY"}}, {QStringLiteral("oʊ"), {"OW"}},
        {QStringLiteral("əʊ"), {"OW"}}, {QStringLiteral("ɔɪ"), {"OY"}}, {QStringLiteral("ɑ"), {"AA"}},
        {QStringLiteral("a"), {"AA"}},  {QStringLiteral("æ"), {"AE"}},  {QStringLiteral("ʌ"), {"AH"}},
        {QStringLiteral("ə"), {"AH"}},  {QStringLiteral("ɐ"), {"AH"}},  {QStringLiteral("ɔ"), {"AO"}},
        {QStringLiteral("ɒ"), {"AA"}},  {QStringLiteral("b"), {"B"}},   {QStringLiteral("d"), {"D"}},
        {QStringLiteral("ɾ"), {"T"}},   {QStringLiteral("ð"), {"DH"}},  {QStringLiteral("ɛ"), {"EH"}},
        {QStringLiteral("e"), {"EH"}},  {QStringLiteral("ɚ"), {"ER"}},  {QStringLiteral("ɜ"), {"ER"}},
        {QStringLiteral("ɝ"), {"ER"}},  {QStringLiteral("f"), {"F"}},   {QStringLiteral("ɡ"), {"G"}},
        {QStringLiteral("g"), {"G"}},   {QStringLiteral("h"), {"HH"}},  {QStringLiteral("x"), {"HH"}},
        {QStringLiteral("ɪ"), {"IH"}},  {QStringLiteral("ᵻ"), {"IH"}},  {QStringLiteral("i"), {"IY"}},
        {QStringLiteral("k"), {"K"}},   {QStringLiteral("l"), {"L"}},   {QStringLiteral("ɫ"), {"L"}},
        {QStringLiteral("m"), {"M"}},   {QStringLiteral("n"), {"N"}},   {QStringLiteral("ŋ"), {"NG"}},
        {QStringLiteral("o"), {"OW"}},  {QStringLiteral("p"), {"P"}},   {QStringLiteral("ɹ"), {"R"}},
        {QStringLiteral("r"), {"R"}},   {QStringLiteral("s"), {"S"}},   {QStringLiteral("ʃ"), {"SH"}},
        {QStringLiteral("t"), {"T"}},   {QStringLiteral("θ"), {"TH"}},  {QStringLiteral("ʊ"), {"UH"}},
        {QStringLiteral("u"), {"UW"}},  {QStringLiteral("v"), {"V"}},   {QStringLiteral("w"), {"W"}},
        {QStringLiteral("j"), {"Y"}},   {QStringLiteral("z"), {"Z"}},   {QStringLiteral("ʒ"), {"ZH"}},
    };
    // Stress, length, syllable marks and diacritics carry no phone of their own here.
    static const QString ignored = QStringLiteral("ˈˌː.-_' \n\tʔ");
    QStringList out;
    for (qsizetype i = 0; i < ipa.size();) {
        const QChar c = ipa[i];
        // Also skips the combining diacritical marks block, U+0300 to U+036F.
        if (ignored.contains(c) || (c.unicode() >= 0x300 && c.unicode() <= 0x36F)) {
            ++i;
            continue;
        }
        bool matched = false;
        for (const auto &[sound, phones] : sounds) {
            if (QStringView(ipa).mid(i).startsWith(sound)) {
                out << phones;
                i += sound.size();
                matched = true;
                break;
            }
        }
        // A single symbol outside the table voids the whole conversion; pronounce() treats an
        // empty result as an unknown word.
        if (!matched) return {};
    }
    return out;
}

// One rule per word offers the word and then its alternatives; the public rule is the words in
// order. For words {"cat"} with alternatives {{"bat","cut"}}, the grammar reads public <target> =
// <w0>; and <w0> = cat | bat | cut;. It answers empty when there are no words or the counts
// differ.
QString grammarFor(const QStringList &words, const std::vector<QStringList> &alternatives) {
    if (words.isEmpty() || alternatives.size() != size_t(words.size())) return {};
    QString rules, sequence;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QStringList choices{words[i]};
        for (const QString &a : alternatives[size_t(i)])
            if (!choices.contains(a)) choices << a;
        rules += QStringLiteral("<w%1> = %2;\n").arg(i).arg(choices.join(QStringLiteral(" | ")));
        sequence += QStringLiteral(" <w%1>").arg(i);
    }
    return QStringLiteral("#JSGF V1.0;\ngrammar target;\npublic <target> =%1;\n%2").arg(sequence, rules);
}

// Counts samples heard. Speech resets the silence count, and silence before any speech counts too.
// It answers true once the total reaches the limit or the silence reaches the pause. With a 3000
// ms pause, that is 48000 samples, or 30 silent chunks.
bool Endpointer::add(int samples, bool inSpeech) {
    m_total += samples;
    if (inSpeech) {
        m_heard = true;
        m_silent = 0;
    } else {
        m_silent += samples;
    }
    return m_total >= m_limit || m_silent >= m_pause;
}

// What one decoder task reports back to the GUI thread.
struct Step {
    QString partial;
    bool ended = false;
    QString words;
    bool heard = false; // speech was heard, whether or not words came of it
};

// Touched only from tasks on the recogniser's single worker thread, so its fields need no locking.
struct Decoder {
    cmd_ln_t *config = nullptr;
    ps_decoder_t *ps = nullptr;
    PhoneDictionary dict;
    QString lmPath;
    bool lmLoaded = false;
    std::map<QString, QStringList> added; // words given to the decoder from espeak-ng's phonemes

    SpeechRecognizer::Session session = 0;
    bool inUtterance = false;
    std::optional<Endpointer> ends;
    bool partials = false;
    QString lastPartial;
    QByteArray pending;   // samples short of a chunk
    QByteArray recording; // every chunk of this listening, for a second search
    bool grammarSearch = false;
    SphinxSpeechRecognizer::AudioTap tap;

    // The decoder is freed before the configuration it was made from.
    ~Decoder() {
        if (ps) ps_free(ps);
        if (config) cmd_ln_free_r(config);
    }

    // Needs the acoustic model's mdef file and a dictionary that loads. The general language model
    // is loaded later, only when a search needs it. Decoder logging goes to /dev/null.
    bool open(const QString &modelDir) {
        if (ps) return true;
        const QString hmm = modelDir + QStringLiteral("/en-us");
        const QString dictPath = modelDir + QStringLiteral("/cmudict-en-us.dict");
        lmPath = modelDir + QStringLiteral("/en-us.lm.bin");
        if (!QFile::exists(hmm + QStringLiteral("/mdef")) || !dict.load(dictPath)) return false;
        const QByteArray h = QFile::encodeName(hmm), d = QFile::encodeName(dictPath);
        config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", h.constData(), "-dict", d.constData(),
                             "-logfn", "/dev/null", nullptr);
        if (!config) return false;
        ps = ps_init(config);
        return ps != nullptr;
    }

    // The word's pronunciations: the dictionary's, or espeak-ng's phonemes in its phones (then the
    // word joins the decoder's dictionary). Empty when neither knows the word.
    std::vector<QStringList> pronounce(const QString &word) {
        // Looks in the dictionary first, then in words already added from espeak-ng, and only then
        // starts espeak-ng.
        std::vector<QStringList> p = dict.pronunciations(word);
        if (!p.empty()) return p;
        if (auto it = added.find(word); it != added.end()) return {it->second};
        QProcess espeak;
        espeak.start(QStringLiteral("espeak-ng"), {"-q", "-v", "en-us", "--ipa", word});
        // Blocks only the worker thread. A process still running after 3 s is killed and given a
        // moment to end, and the word counts as unknown.
        if (!espeak.waitForFinished(3000)) {
            espeak.kill();
            espeak.waitForFinished(1000);
            return {};
        }
        if (espeak.exitStatus() != QProcess::NormalExit || espeak.exitCode() != 0) return {};
        const QStringList phones =
            arpabetFromIpa(QString::fromUtf8(espeak.readAllStandardOutput()).trimmed());
        if (phones.isEmpty()) return {};
        const QByteArray w = word.toUtf8(), ph = phones.join(QLatin1Char(' ')).toUtf8();
        // A word is cached only once the decoder has accepted it, so a rejected word is tried
        // again next time.
        if (ps_add_word(ps, w.constData(), ph.constData(), TRUE) < 0) return {};
        added.emplace(word, phones);
        return {phones};
    }

    // The search for this listening: the grammar of the target's words and their neighbours, or
    // the general model for free speech (and for a target no pronunciation was found for).
    bool chooseSearch(const ListenOptions &options) {
        // Dictation leaves words empty, so known stays false and the general model is used.
        QStringList words;
        if (options.mode != ListenMode::Dictation) {
            // "Don't stop!" becomes {"don't", "stop"}.
            static const QRegularExpression nonWord(QStringLiteral("[^a-z']+"));
            words = options.target.toLower().split(nonWord, Qt::SkipEmptyParts);
        }
        std::vector<QStringList> alternatives;
        // One unpronounceable word drops the grammar for the whole phrase.
        bool known = !words.isEmpty();
        for (const QString &w : words) {
            const std::vector<QStringList> p = pronounce(w);
            if (p.empty()) {
                known = false;
                break;
            }
            // Fewer neighbours per word in a phrase, so the grammar stays small.
            const int limit = words.size() == 1 ? 150 : 20;
            alternatives.push_back(dict.neighbours(p, w, limit));
        }
        grammarSearch = false;
        if (known) {
            const QByteArray jsgf = grammarFor(words, alternatives).toUtf8();
            // grammarSearch is set only when the grammar both compiled and became the active
            // search; finish() relies on it.
            if (ps_set_jsgf_string(ps, "target", jsgf.constData()) == 0 && ps_set_search(ps, "target") == 0)
                return grammarSearch = true;
        }
        return useGeneralModel();
    }

    // A failed load leaves lmLoaded false, so the next call tries the file again.
    bool useGeneralModel() {
        if (!lmLoaded) {
            const QByteArray lm = QFile::encodeName(lmPath);
            lmLoaded = ps_set_lm_file(ps, "free", lm.constData()) == 0;
        }
        return lmLoaded && ps_set_search(ps, "free") == 0;
    }

    // The grammar holds the target and words near it only; a word said too far from all of them
    // (or heard so) matches nothing there, while the general model still hears some words, which
    // the service can score and name ("Nghe như ...").
    QString decodeAgainWithGeneralModel() {
        // Runs the whole stored recording through the general model as one full utterance; the
        // byte count divided by 2 gives the number of 16-bit samples. It leaves "free" as the
        // search, and begin() chooses again anyway.
        if (recording.isEmpty() || !useGeneralModel() || ps_start_utt(ps) < 0) return {};
        const auto *samples = reinterpret_cast<const int16 *>(recording.constData());
        ps_process_raw(ps, samples, size_t(recording.size() / 2), FALSE, TRUE);
        ps_end_utt(ps);
        const char *hyp = ps_get_hyp(ps, nullptr);
        return hyp ? QString::fromUtf8(hyp).trimmed() : QString();
    }

    // The session stays 0 until the utterance has started, so feed() and finish() for a failed
    // start see a mismatch and do nothing. The limits are converted through 64 bits before
    // dividing: 3000 ms gives 48000 samples.
    bool begin(SpeechRecognizer::Session s, const ListenOptions &options) {
        endUtterance();
        session = 0;
        if (!ps || !chooseSearch(options) || ps_start_utt(ps) < 0) return false;
        inUtterance = true;
        session = s;
        ends.emplace(int(qint64(options.listenForMs) * kRate / 1000),
                     int(qint64(options.pauseForMs) * kRate / 1000));
        partials = options.partialResults;
        lastPartial.clear();
        pending.clear();
        recording.clear();
        return true;
    }

    // Processes every whole chunk and keeps the rest for next time. With 5000 bytes pending, one
    // 3200-byte chunk is processed and 1800 bytes wait. When the endpointer ends the listening,
    // the remaining bytes are dropped and the result is finished at once.
    Step feed(SpeechRecognizer::Session s, const QByteArray &pcm) {
        Step step;
        if (s != session) return step;
        pending += pcm;
        const qsizetype chunkBytes = kChunkSamples * 2;
        qsizetype at = 0;
        for (; pending.size() - at >= chunkBytes; at += chunkBytes) {
            const auto *samples = reinterpret_cast<const int16 *>(pending.constData() + at);
            ps_process_raw(ps, samples, kChunkSamples, FALSE, FALSE);
            recording.append(pending.constData() + at, chunkBytes);
            if (tap) tap(pending.mid(at, chunkBytes));
            if (ends->add(kChunkSamples, ps_get_in_speech(ps) != 0)) {
                pending.clear();
                return finish(s);
            }
        }
        pending.remove(0, at);
        // A partial is reported only after speech has been heard, and only when it differs from
        // the last one.
        if (partials && ends->heardSpeech()) {
            const char *hyp = ps_get_hyp(ps, nullptr);
            const QString now = hyp ? QString::fromUtf8(hyp).trimmed() : QString();
            if (!now.isEmpty() && now != lastPartial) step.partial = lastPartial = now;
        }
        return step;
    }

    // ended is true even for a stale session; onDecoded drops that step by its session. heard lets
    // the GUI side tell speech that gave no words (no match) from silence.
    Step finish(SpeechRecognizer::Session s) {
        Step step;
        step.ended = true;
        if (s != session) return step;
        session = 0;
        endUtterance();
        // Nothing but silence is no result, whatever the search would pick for it.
        if (ends->heardSpeech()) {
            step.heard = true;
            const char *hyp = ps_get_hyp(ps, nullptr);
            step.words = hyp ? QString::fromUtf8(hyp).trimmed() : QString();
            // An empty grammar hypothesis is retried on the recording with the general model.
            if (step.words.isEmpty() && grammarSearch) step.words = decodeAgainWithGeneralModel();
        }
        recording.clear();
        return step;
    }

    // Ends the session without a result; a stale session number changes nothing.
    void abort(SpeechRecognizer::Session s) {
        if (s != session) return;
        session = 0;
        endUtterance();
        recording.clear();
    }

    // Keeps ps_end_utt from being called for an utterance that is not open.
    void endUtterance() {
        if (ps && inUtterance) ps_end_utt(ps);
        inUtterance = false;
    }
};

} // namespace sphinx

// One worker thread that never expires, so decoder tasks run strictly in submission order. The
// audio format matches kRate and the 16-bit samples that feed() expects.
SphinxSpeechRecognizer::SphinxSpeechRecognizer(QString modelDir, QObject *parent)
    : SpeechRecognizer(parent), m_modelDir(std::move(modelDir)),
      m_decoder(std::make_shared<sphinx::Decoder>()) {
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
    m_deadline.setSingleShot(true);
    m_format.setSampleRate(16000);
    m_format.setChannelCount(1);
    m_format.setSampleFormat(QAudioFormat::Int16);
}

// Queued tasks are dropped, and the destructor waits for the one still running.
SphinxSpeechRecognizer::~SphinxSpeechRecognizer() {
    stopAudio();
    // Tasks call back into this object: none may run once it is gone.
    m_worker.clear();
    m_worker.waitForDone();
}

// Opens the decoder once, on the worker thread; a failed open is tried again on the next call. The
// QPointer shows whether the object was destroyed during the wait. Availability is checked against
// the input devices on every call.
QCoro::Task<bool> SphinxSpeechRecognizer::initialize() {
    QPointer self(this);
    if (!m_prepared) {
        auto decoder = m_decoder;
        const QString dir = m_modelDir;
        // The lambda in a statement of its own: g++ 12 frees its captures twice otherwise.
        auto open = [decoder, dir] { return decoder->open(dir); };
        QFuture<bool> opening = QtConcurrent::run(&m_worker, std::move(open));
        const bool ok = co_await opening;
        if (!self) co_return false;
        m_prepared = ok;
    }
    // No input device at all (no sound server, no microphone): nothing to listen with.
    m_available = m_prepared && !QMediaDevices::audioInputs().isEmpty();
    co_return m_available;
}

// Set on the worker thread and waited for, so the tap never changes while a feed is running.
void SphinxSpeechRecognizer::setAudioTap(AudioTap tap) {
    auto decoder = m_decoder;
    QtConcurrent::run(&m_worker, [decoder, tap = std::move(tap)] { decoder->tap = tap; }).waitForFinished();
}

// Queued so that listen() never emits inside its own call.
void SphinxSpeechRecognizer::failLater(Session session, const QString &code) {
    QTimer::singleShot(0, this, [this, session, code] {
        emit error(session, code);
        emit statusChanged(session, NotListening);
    });
}

// A failed start still uses up a fresh session number; the failure arrives later on the event
// loop.
SpeechRecognizer::Session SphinxSpeechRecognizer::listen(const ListenOptions &options) {
    if (m_current) cancel();
    const Session session = ++m_last;
    if (!m_prepared) {
        failLater(session, ErrorAudio);
        return session;
    }
    // A chosen input by its id (tests, where no input reads as the default), else the default.
    QAudioDevice device = QMediaDevices::defaultAudioInput();
    const QByteArray wanted = qgetenv("ORVI_AUDIO_INPUT");
    const QList<QAudioDevice> inputs = QMediaDevices::audioInputs();
    // An input whose id matches ORVI_AUDIO_INPUT replaces the default.
    for (const QAudioDevice &d : inputs)
        if (!wanted.isEmpty() && d.id() == wanted) device = d;
    // With no default input, the first input listed is used.
    if (device.isNull() && !inputs.isEmpty()) device = inputs.front();
    if (device.isNull()) {
        failLater(session, ErrorAudio);
        return session;
    }
    m_source = new QAudioSource(device, m_format, this);
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        stopAudio();
        failLater(session, ErrorAudio);
        return session;
    }
    m_current = session;
    m_lastPartial.clear();
    connect(m_input, &QIODevice::readyRead, this, &SphinxSpeechRecognizer::onAudio);
    // Only an audio error during the still-current session counts. The decoder is told to abort on
    // the worker thread, and the error follows from the event loop.
    connect(m_source, &QAudioSource::stateChanged, this, [this, session](QAudio::State) {
        if (session != m_current || !m_source || m_source->error() == QAudio::NoError) return;
        m_current = 0;
        stopAudio();
        auto decoder = m_decoder;
        QtConcurrent::run(&m_worker, [decoder, session] { decoder->abort(session); });
        failLater(session, ErrorAudio);
    });

    auto decoder = m_decoder;
    // Submitted before any audio can be read, so begin() runs before the first feed() on the
    // single worker. A failed begin is reported on the GUI thread, but only while the session is
    // still current.
    QtConcurrent::run(&m_worker, [this, decoder, session, options] {
        if (decoder->begin(session, options)) return;
        QMetaObject::invokeMethod(
            this,
            [this, session] {
                if (session != m_current) return;
                m_current = 0;
                stopAudio();
                failLater(session, ErrorEngine);
            },
            Qt::QueuedConnection);
    });
    // Skipped when the session already failed or was cancelled before the event loop ran.
    QTimer::singleShot(0, this, [this, session] {
        if (session == m_current) emit statusChanged(session, Listening);
    });
    // A microphone that stops delivering samples must not keep the listening open.
    m_deadline.disconnect(this);
    connect(&m_deadline, &QTimer::timeout, this, [this, session] { finishNow(session); });
    m_deadline.start(options.listenForMs + 1000);
    return session;
}

// Reads everything buffered. A task answers back only when it has a new partial or the listening
// has ended.
void SphinxSpeechRecognizer::onAudio() {
    if (!m_input || !m_current) return;
    const QByteArray bytes = m_input->readAll();
    if (bytes.isEmpty()) return;
    const Session session = m_current;
    auto decoder = m_decoder;
    QtConcurrent::run(&m_worker, [this, decoder, session, bytes] {
        const sphinx::Step step = decoder->feed(session, bytes);
        if (step.partial.isEmpty() && !step.ended) return;
        QMetaObject::invokeMethod(
            this, [this, session, step] { onDecoded(session, step); }, Qt::QueuedConnection);
    });
}

// Stops the audio first, so no further feed is queued; the decoder then finishes with whatever it
// has.
void SphinxSpeechRecognizer::finishNow(Session session) {
    if (session != m_current) return;
    stopAudio();
    auto decoder = m_decoder;
    QtConcurrent::run(&m_worker, [this, decoder, session] {
        const sphinx::Step step = decoder->finish(session);
        QMetaObject::invokeMethod(
            this, [this, session, step] { onDecoded(session, step); }, Qt::QueuedConnection);
    });
}

// A step from an old session is dropped. An ended step with words gives the final result and then
// "done". Otherwise it gives error_no_match (only when speech was heard) and then "notListening".
void SphinxSpeechRecognizer::onDecoded(Session session, const sphinx::Step &step) {
    if (session != m_current) return;
    if (!step.partial.isEmpty()) emit partialResult(session, step.partial);
    if (!step.ended) return;
    m_current = 0;
    stopAudio();
    if (!step.words.isEmpty()) {
        emit finalResult(session, step.words);
        emit statusChanged(session, Done);
    } else {
        if (step.heard) emit error(session, ErrorNoMatch);
        emit statusChanged(session, NotListening);
    }
}

// Unlike failures, "notListening" is emitted synchronously here, and the decoder is aborted
// afterwards on the worker.
void SphinxSpeechRecognizer::cancel() {
    if (!m_current) return;
    const Session session = m_current;
    m_current = 0;
    stopAudio();
    auto decoder = m_decoder;
    QtConcurrent::run(&m_worker, [decoder, session] { decoder->abort(session); });
    emit statusChanged(session, NotListening);
}

// Disconnects before stop(), so the state change that stop() causes does not reach the error
// handler. The source is deleted later because this can run inside its own stateChanged signal.
void SphinxSpeechRecognizer::stopAudio() {
    m_deadline.stop();
    if (!m_source) return;
    m_source->disconnect(this);
    if (m_input) m_input->disconnect(this);
    m_source->stop();
    m_source->deleteLater();
    m_source = nullptr;
    m_input = nullptr;
}

// The environment variable overrides the model directory built into the program.
SpeechRecognizer *createPlatformSpeechRecognizer() {
    QString dir = qEnvironmentVariable("ORVI_SPHINX_MODEL_DIR");
    if (dir.isEmpty()) dir = QStringLiteral(ORVI_SPHINX_MODEL_DIR);
    return new SphinxSpeechRecognizer(dir);
}

} // namespace orvi
