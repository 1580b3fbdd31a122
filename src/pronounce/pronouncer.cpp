/*
 * Plays a word's dictionary recording when the service has one, and falls back to text-to-speech
 * otherwise. speak() trims the text and asks audioUrl() for a recording address, which is cached
 * per text, absence included. It tries the player and goes to ttsSpeak() only when there was no
 * address or playback failed. initTts() sets up the engine lazily, once. Each await is followed by
 * a QPointer check, so a pronouncer destroyed in the meantime stops there.
 */
#include "pronouncer.h"

#include "api.h"
#include "audio_player.h"
#include "text_to_speech.h"

#include <stdexcept>

namespace orvi {

// m_ownApi is true only when a client is given. With none, api() asks Api::instance() on every
// call.
Pronouncer::Pronouncer(Api *api, QObject *parent) : QObject(parent), m_api(api), m_ownApi(api != nullptr) {}

Pronouncer::~Pronouncer() = default;

Pronouncer &Pronouncer::instance() {
    // Lives until the process ends, as every screen may still be speaking when it goes.
    static Pronouncer *pronouncer = new Pronouncer;
    return *pronouncer;
}

Api *Pronouncer::api() const {
    // When a given client has since been destroyed, the QPointer reads null and api() returns
    // null, not the shared client. audioUrl() then yields no recording.
    return m_ownApi ? m_api.data() : Api::instance();
}

std::optional<QString> Pronouncer::cached(const QString &text) const {
    const auto it = m_urlCache.constFind(text);
    if (it == m_urlCache.constEnd()) return std::nullopt;
    return it->value_or(QString());
}

void Pronouncer::say(const QString &text) {
    // The lambda takes the text by value, so the coroutine keeps its own copy after the caller's
    // reference is gone.
    [](Pronouncer *self, QString text) -> QCoro::Task<> {
        try {
            co_await self->speak(std::move(text));
        } catch (...) {
            // The callers show nothing for speech that failed.
        }
    }(this, text);
}

QCoro::Task<> Pronouncer::speak(QString text) {
    text = text.trimmed();
    if (text.isEmpty()) co_return;
    QPointer self(this);
    const std::optional<QString> url = co_await audioUrl(text);
    if (!self) co_return;
    if (url) {
        if (!m_player) m_player = AudioPlayer::create();
        // Stays Failed when play() throws, which falls through to text-to-speech below.
        AudioPlayer::Outcome outcome = AudioPlayer::Outcome::Failed;
        try {
            // Stops any earlier recording first, so two do not play at once.
            m_player->stop();
            outcome = co_await m_player->play(QUrl(*url));
        } catch (...) {
        }
        if (!self) co_return;
        // A newer recording took the player: this press is over.
        if (outcome == AudioPlayer::Outcome::Stopped) co_return;
        // The URL stays remembered: the next press tries the recording again first.
        if (outcome == AudioPlayer::Outcome::Started) co_return;
    }
    // Reached with no URL or a failed playback; errors from initTts() propagate to speak()'s
    // caller.
    co_await ttsSpeak(text);
}

QCoro::Task<std::optional<QString>> Pronouncer::audioUrl(QString text) {
    // Any cached entry skips the service, a remembered nullopt included: a text once found without
    // a recording goes straight to text-to-speech.
    if (const auto it = m_urlCache.constFind(text); it != m_urlCache.constEnd()) co_return *it;
    Api *client = api();
    if (!client) co_return std::nullopt;
    QPointer self(this);
    Json answer;
    try {
        answer = co_await client->dictLookup(text);
    } catch (...) {
        // Nothing is remembered: the next press asks the service again.
        co_return std::nullopt;
    }
    if (!self) co_return std::nullopt;
    std::optional<QString> url;
    // Only a non-empty string at entry.audioUs counts as a recording; any other shape is cached as
    // no recording.
    if (answer.is_object()) {
        const auto entry = answer.find("entry");
        if (entry != answer.end() && entry->is_object()) {
            const auto audio = entry->find("audioUs");
            if (audio != entry->end() && audio->is_string() && !audio->get_ref<const std::string &>().empty())
                url = QString::fromStdString(audio->get<std::string>());
        }
    }
    m_urlCache.insert(text, url);
    co_return url;
}

QCoro::Task<> Pronouncer::ttsSpeak(QString text) {
    QPointer self(this);
    co_await initTts();
    if (!self) co_return;
    try {
        // A failure of stop() is ignored, and the new text is spoken regardless.
        m_tts->stop();
    } catch (...) {
    }
    m_tts->say(text);
}

QCoro::Task<> Pronouncer::initTts() {
    // m_ttsReady is set only after a voice was found, so a failed language lookup is tried again
    // on the next call, on the same engine object.
    if (m_ttsReady) co_return;
    if (!m_tts) m_tts = TextToSpeech::create();
    QPointer self(this);
    const bool found = co_await m_tts->setLanguage(kLanguage);
    if (!self) co_return;
    if (!found) throw std::runtime_error("no text-to-speech voice for " + kLanguage.toStdString());
    m_tts->setRate(kSpeechRate);
    m_ttsReady = true;
}

} // namespace orvi
