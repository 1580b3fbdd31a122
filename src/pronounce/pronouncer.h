#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

namespace orvi {

class Api;
class AudioPlayer;
class TextToSpeech;

// Says an English word or phrase aloud: the dictionary's recording when there is one,
// otherwise the platform's text-to-speech. One instance serves the whole application.
class Pronouncer : public QObject {
    Q_OBJECT
public:
    static inline const QString kLanguage = QStringLiteral("en-US");
    // A little slower than normal speech, for learners, on TextToSpeech's scale (Qt's: -1…1, 0
    // normal): about 0.9 of the normal pace, -1 step of the Windows voices, 157 words a minute in
    // espeak-ng.
    static constexpr double kSpeechRate = -0.1;

    // The application's one pronouncer, made at its first use; it asks the service through
    // Api::instance().
    static Pronouncer &instance();

    // For tests: a pronouncer of its own against the given client (none: Api::instance()). Its
    // player and engine come from AudioPlayer::create() and TextToSpeech::create() at first need.
    explicit Pronouncer(Api *api = nullptr, QObject *parent = nullptr);
    ~Pronouncer() override;

    // Speaks the trimmed text; a blank text does nothing. A failure of text-to-speech reaches the
    // caller; everything else falls back to text-to-speech.
    QCoro::Task<> speak(QString text);
    // For views: speak() with its failures dropped.
    Q_INVOKABLE void say(const QString &text);

    // What the cache holds for a text: nullopt when it was never answered, an empty string
    // for a remembered absence of a recording.
    std::optional<QString> cached(const QString &text) const;

private:
    QCoro::Task<std::optional<QString>> audioUrl(QString text);
    QCoro::Task<> ttsSpeak(QString text);
    QCoro::Task<> initTts();
    Api *api() const;

    QPointer<Api> m_api;
    bool m_ownApi = false;
    std::unique_ptr<AudioPlayer> m_player;
    std::unique_ptr<TextToSpeech> m_tts;
    QHash<QString, std::optional<QString>> m_urlCache;
    bool m_ttsReady = false;
};

} // namespace orvi
