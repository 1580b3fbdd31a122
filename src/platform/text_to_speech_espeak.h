#pragma once

#include "text_to_speech.h"

#include <QBuffer>
#include <QByteArray>
#include <QFuture>
#include <atomic>
#include <memory>

class QAudioSink;

namespace orvi {

// Samples as espeak-ng makes them: 16-bit signed, one channel.
struct Speech {
    QByteArray pcm;
    int sampleRate = 0;
};

// The process's one espeak-ng synthesiser. espeak-ng keeps global state and is not re-entrant, so
// every call runs on one worker thread, one after another, and the user-interface thread never
// waits for it.
namespace espeak {
// espeak-ng's own normal pace, and the pace of an engine given no rate: a little slower, for
// learners, as the service's recordings are.
constexpr int kNormalWordsPerMinute = 175;
constexpr int kDefaultWordsPerMinute = 150;
// Qt's rate scale (-1…1, 0 normal) in espeak-ng's words per minute: each end a third or three
// times the normal pace, as the Windows voices take it, within espeak-ng's 80…450.
int wordsPerMinute(double rate);
// Empty when espeak-ng cannot start, has no voice for the language, or `cancelled` turned true
// before the text was done.
QFuture<Speech> synthesize(QString language, QString text, std::shared_ptr<std::atomic_bool> cancelled,
                           int wordsPerMinute = kDefaultWordsPerMinute);
// Whether espeak-ng has a voice for the language ("en-us").
QFuture<bool> hasVoice(QString language);
} // namespace espeak

// A handle on the shared synthesiser that plays what it makes through its own audio sink, so that
// stopping one screen's speech never cuts another's.
class EspeakTextToSpeech : public TextToSpeech {
    Q_OBJECT
public:
    explicit EspeakTextToSpeech(QObject *parent = nullptr);
    ~EspeakTextToSpeech() override;

    QCoro::Task<bool> setLanguage(QString tag) override;
    void setRate(double rate) override;
    void say(const QString &text) override;
    void stop() override;
    State state() const override { return m_state; }

private:
    QCoro::Task<> sayAsync(QString language, QString text, int wordsPerMinute,
                           std::shared_ptr<std::atomic_bool> cancelled);
    void play(const Speech &speech);
    void dropSink();
    void setState(State state);

    QString m_language = QStringLiteral("en-us");
    int m_wordsPerMinute = espeak::kDefaultWordsPerMinute;
    std::shared_ptr<std::atomic_bool> m_pending; // the synthesis this handle waits for
    QAudioSink *m_sink = nullptr;
    QBuffer m_buffer;
    State m_state = State::Ready;
};

} // namespace orvi
