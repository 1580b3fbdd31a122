/*
 * Drives the tutor chat: it sends a typed or spoken turn with the whole history, then appends the
 * reply or a failure message. In voice mode it loops: it reads the reply aloud, then listens for
 * the next turn. The recogniser is taken and connected lazily on the first listening. Its signals
 * are matched to our session number, because other screens share it. m_busy allows one request at
 * a time, and m_listening one listening.
 */
#include "tutor_screen_state.h"

#include "api.h"
#include "api_exception.h"

namespace orvi {

TutorScreenState::TutorScreenState(QObject *parent) : QObject(parent), m_api(Api::instance()) {}

TutorScreenState::~TutorScreenState() {
    // Cleared first, so that a callback of the speech stopped below, if it runs, cannot start a
    // new listening.
    m_voice = false;
    if (m_stt) {
        m_stt->disconnect(this);
        // Only our own listening: another screen's may be running by now.
        if (m_session && m_stt->currentSession() == m_session) m_stt->cancel();
    }
    m_speech.stop();
}

void TutorScreenState::setInput(const QString &text) {
    if (text == m_input) return;
    m_input = text;
    emit changed();
}

QString TutorScreenState::voiceLabel() const {
    return m_voice ? QStringLiteral("Chế độ Voice: Bật") : QStringLiteral("Chế độ Voice: Tắt");
}

void TutorScreenState::setVoice(bool on) {
    if (on == m_voice) return;
    m_voice = on;
    emit changed();
    // Turning voice on listens at once; turning it off stops the reading but leaves a running
    // listening to end, and its words are still sent.
    if (on)
        listenOnce();
    else
        m_speech.stop();
}

void TutorScreenState::send() {
    sendAsync(std::nullopt);
}

void TutorScreenState::sendSpoken(const QString &words) {
    sendAsync(words);
}

QCoro::Task<> TutorScreenState::sendAsync(std::optional<QString> spoken) {
    const QString text = (spoken ? *spoken : m_input).trimmed();
    // While a reply is awaited a new turn is dropped: typed text stays in the box, spoken words
    // are lost.
    if (text.isEmpty() || m_busy) co_return;
    m_messages.append({QStringLiteral("user"), text, {}});
    // A spoken turn leaves a half-typed draft where it is.
    if (!spoken) m_input.clear();
    m_busy = true;
    emit changed();
    emit scrollRequested();

    // The history holds every message so far, the new user turn and earlier failure messages
    // included.
    Json history = Json::array();
    for (const TutorMsg &m : m_messages.messages())
        history.push_back({{"role", m.role.toStdString()}, {"content", m.text.toStdString()}});

    QPointer self(this);
    std::optional<TutorMsg> reply;
    try {
        // Any failure, a missing client included, leaves reply empty and becomes the failure
        // message below.
        if (!m_api) throw TransportError("no client");
        const Json answer = co_await m_api->tutor(std::move(history), m_voice);
        if (!self) co_return;
        reply = tutorReplyOf(answer);
    } catch (...) {
    }
    if (!self) co_return;
    // Only a non-empty reply in voice mode is read aloud, so after a failure the voice loop stops
    // until voice is turned on again.
    const bool read = reply && m_voice && !reply->text.isEmpty();
    // The text is copied before the reply is moved into the model.
    const QString readText = reply ? reply->text : QString();
    m_messages.append(reply ? std::move(*reply) : TutorMsg{QStringLiteral("assistant"), failureText(), {}});
    m_busy = false;
    emit changed();
    emit scrollRequested();
    if (read) speakReply(readText);
}

void TutorScreenState::speakReply(const QString &reply) {
    QPointer self(this);
    // The next listening starts only if the state still exists and voice is still on when the
    // reading ends.
    m_speech.speak(reply, [self] {
        if (self && self->m_voice) self->listenOnce();
    });
}

void TutorScreenState::listenOnce() {
    listenOnceAsync();
}

QCoro::Task<> TutorScreenState::listenOnceAsync() {
    if (m_listening) co_return;
    if (!m_stt) {
        m_stt = &SpeechRecognizer::instance();
        connect(m_stt, &SpeechRecognizer::statusChanged, this, &TutorScreenState::onStatus);
        connect(m_stt, &SpeechRecognizer::finalResult, this, &TutorScreenState::onFinal);
    }
    QPointer self(this);
    bool available = false;
    try {
        available = co_await m_stt->initialize();
    } catch (...) {
        available = false;
    }
    // Checked again after the await: the screen may be gone, or another call may have started
    // listening meanwhile.
    if (!self || !m_stt || !available || m_listening) co_return;
    m_listening = true;
    emit changed();
    ListenOptions options;
    options.locale = QStringLiteral("en_US");
    options.mode = ListenMode::ShortAnswer;
    m_session = m_stt->listen(options);
}

void TutorScreenState::onFinal(SpeechRecognizer::Session session, const QString &words) {
    // The listening is ended before the turn is sent, so a late signal of this session is ignored.
    if (!m_listening || session != m_session) return;
    endListening();
    sendSpoken(words);
}

// A listening that ends without a final result (silence, its time limit, an error, another
// screen's listening) ends the loop too, and gives the microphone back.
void TutorScreenState::onStatus(SpeechRecognizer::Session session, const QString &status) {
    if (!m_listening || session != m_session) return;
    // Other statuses, such as listening, leave the listening running.
    if (status == SpeechRecognizer::Done || status == SpeechRecognizer::NotListening) endListening();
}

void TutorScreenState::endListening() {
    m_listening = false;
    m_session = 0;
    emit changed();
}

} // namespace orvi
