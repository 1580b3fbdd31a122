#pragma once

#include "speech_recognizer.h"

#include <QAudioFormat>
#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAudioSource;
class QIODevice;

namespace orvi {

namespace sphinx {

// A pronouncing dictionary in PocketSphinx's form ("ship SH IH P"), held as phone numbers so that
// the words near a target can be found by edit distance over the whole of it.
class PhoneDictionary {
public:
    // Reads the file; false when it cannot be read or holds no words.
    bool load(const QString &path);
    bool contains(const QString &word) const;
    // The phones of every pronunciation of the word ("ship", "ship(2)").
    std::vector<QStringList> pronunciations(const QString &word) const;
    // Words, other than the word itself, with a pronunciation one or two phones away from one of
    // `phones`: those one away first, then those two away while the total stays under `limit`.
    QStringList neighbours(const std::vector<QStringList> &phones, const QString &self, int limit) const;
    int size() const { return int(m_words.size()); }

private:
    struct Entry {
        QString word; // without the "(2)" of a second pronunciation
        std::vector<unsigned char> phones;
    };
    std::vector<unsigned char> encode(const QStringList &phones) const;
    std::vector<Entry> m_words;
    QStringList m_phoneNames;
};

// espeak-ng's IPA ("ʃˈɪp") in the dictionary's phones ("SH IH P"); empty when a sound has no
// counterpart.
QStringList arpabetFromIpa(const QString &ipa);

// The JSGF grammar that chooses, word by word, between each word of the target and its near
// neighbours; empty when a word has no pronunciation.
QString grammarFor(const QStringList &words, const std::vector<QStringList> &alternatives);

// Counts samples into the ends of a listening: the time limit, and the pause after speech (or
// from the start, while nothing has been heard).
class Endpointer {
public:
    Endpointer(int listenForSamples, int pauseSamples) : m_limit(listenForSamples), m_pause(pauseSamples) {}
    // Adds a chunk and whether the recogniser heard speech in it; true once the listening ends.
    bool add(int samples, bool inSpeech);
    bool heardSpeech() const { return m_heard; }

private:
    int m_limit, m_pause;
    long long m_total = 0, m_silent = 0;
    bool m_heard = false;
};

struct Decoder; // PocketSphinx and the dictionary; used only by the worker thread
struct Step;    // what one piece of work on the decoder gave

} // namespace sphinx

// PocketSphinx, fed from the default microphone through QAudioSource at 16 kHz mono. Decoding and
// the grammar search run on one worker thread, one task after another; the results come back to
// the GUI thread as queued calls.
class SphinxSpeechRecognizer : public SpeechRecognizer {
    Q_OBJECT
public:
    explicit SphinxSpeechRecognizer(QString modelDir, QObject *parent = nullptr);
    ~SphinxSpeechRecognizer() override;

    QCoro::Task<bool> initialize() override;
    bool isAvailable() const override { return m_available; }
    Session listen(const ListenOptions &options) override;
    void cancel() override;
    bool isListening() const override { return m_current != 0; }
    Session currentSession() const override { return m_current; }

    // Sees every sample the decoder is given, in order, on the worker thread: what the engine
    // actually heard, for finding where a recording lost its start or its end.
    using AudioTap = std::function<void(const QByteArray &pcm)>;
    void setAudioTap(AudioTap tap);

private:
    void onAudio();
    void onDecoded(Session session, const sphinx::Step &step);
    void failLater(Session session, const QString &code);
    void stopAudio();
    void finishNow(Session session);

    QString m_modelDir;
    QThreadPool m_worker; // one thread: the decoder is used by one task at a time
    std::shared_ptr<sphinx::Decoder> m_decoder;
    bool m_prepared = false;
    bool m_available = false;
    Session m_last = 0;
    Session m_current = 0;
    QString m_lastPartial;
    QAudioSource *m_source = nullptr;
    QPointer<QIODevice> m_input;
    QTimer m_deadline; // the time limit by the clock, for a microphone that goes quiet
    QAudioFormat m_format;
};

} // namespace orvi
