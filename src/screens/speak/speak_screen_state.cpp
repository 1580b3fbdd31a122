#include "speak_screen_state.h"

#include "api.h"
#include "api_msg.h"
#include "pronouncer.h"
#include "speak_json.h"
#include "theme.h"

#include <QVariantAnimation>

namespace orvi {

namespace {
int randomBelow(int bound) {
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, bound - 1)(engine);
}
} // namespace

SpeakScreenState::SpeakScreenState(QObject *parent)
    : QObject(parent), m_api(Api::instance()), m_recognizer(SpeechRecognizer::instance()),
      m_pick(randomBelow) {
    m_draw.setApi(m_api);
    // A word saved anywhere may be drawn from the next word on.
    if (m_api) connect(m_api, &Api::wordsSaved, this, [this] { m_draw.forget(); });
    // Every signal names its session: a result of another caller's listening, or of one of ours
    // that was cancelled, is not ours to act on.
    connect(&m_recognizer, &SpeechRecognizer::statusChanged, this, &SpeakScreenState::onStatus);
    connect(&m_recognizer, &SpeechRecognizer::finalResult, this, &SpeakScreenState::onFinal);
    connect(&m_recognizer, &SpeechRecognizer::error, this, &SpeakScreenState::onError);
    load();
}

SpeakScreenState::~SpeakScreenState() {
    // Leaving the screen stops its listening; the halo goes with the screen (it is a child).
    if (m_session && m_recognizer.currentSession() == m_session) {
        disconnect(&m_recognizer, nullptr, this, nullptr);
        m_recognizer.cancel();
    }
}

QString SpeakScreenState::term() const {
    return speaking::textAt(m_current, "term");
}

QString SpeakScreenState::ipa() const {
    return speaking::textAt(m_current, "ipa");
}

QString SpeakScreenState::score() const {
    if (!hasResult()) return {};
    return speaking::scoreText(m_result);
}

QString SpeakScreenState::scoreTone() const {
    if (!hasResult()) return {};
    return speaking::scoreTone(m_result);
}

QString SpeakScreenState::feedback() const {
    return speaking::textAt(m_result, "feedback");
}

QString SpeakScreenState::micLabel() const {
    return m_listening ? QStringLiteral("Đang nghe, chạm để dừng")
                       : QStringLiteral("Chạm để đọc và chấm phát âm");
}

QString SpeakScreenState::micHint() const {
    return m_listening ? QStringLiteral("🔴 Đang nghe… đọc to") : QStringLiteral("Chạm để đọc");
}

double SpeakScreenState::pulse() const {
    return m_pulse ? m_pulse->currentValue().toDouble() : 0.0;
}

bool SpeakScreenState::pulsing() const {
    return m_pulse && m_pulse->state() == QAbstractAnimation::Running;
}

void SpeakScreenState::load() {
    loadAsync();
}

QCoro::Task<> SpeakScreenState::loadAsync() {
    QPointer self(this);
    m_loading = true;
    m_error.clear();
    emit changed();
    try {
        if (!m_api) throw std::runtime_error("no api");
        co_await m_draw.start();
        if (!self) co_return;
        // The first word may lie on a later page: the loading view stays until it is here.
        const int attempt = ++m_attempt;
        const qint64 index = m_draw.drawIndex(m_pick);
        Json word;
        if (index >= 0) {
            word = co_await m_draw.wordAt(index, m_pick);
            if (!self) co_return;
        }
        m_loading = false;
        if (attempt == m_attempt && word.is_object()) {
            showWord(std::move(word));
        } else {
            emit changed();
        }
    } catch (...) {
        if (!self) co_return;
        m_error = kLoadFailed;
        m_loading = false;
        emit changed();
    }
}

void SpeakScreenState::next() {
    if (m_draw.empty()) return;
    // A listening for the old word would be scored against the new one.
    stopListening();
    const int attempt = ++m_attempt;
    // After a word was saved somewhere the draw starts again from a new first page.
    if (m_draw.stale()) {
        drawAsync(-1, attempt);
        return;
    }
    const qint64 index = m_draw.drawIndex(m_pick);
    if (const Json *word = m_draw.loadedAt(index)) {
        showWord(*word);
        return;
    }
    // Its page is not here yet: the current word stays until it is.
    drawAsync(index, attempt);
}

QCoro::Task<> SpeakScreenState::drawAsync(qint64 index, int attempt) {
    QPointer self(this);
    try {
        if (index < 0) {
            co_await m_draw.start();
            if (!self) co_return;
            index = m_draw.drawIndex(m_pick);
            if (index < 0) co_return;
        }
        Json word = co_await m_draw.wordAt(index, m_pick);
        if (!self || attempt != m_attempt || !word.is_object()) co_return;
        showWord(std::move(word));
    } catch (...) {
        // The word shown stays; "Từ khác →" tries again.
    }
}

void SpeakScreenState::showWord(Json word) {
    m_current = std::move(word);
    m_result = Json();
    m_status.clear();
    emit changed();
}

void SpeakScreenState::tapMicrophone() {
    if (m_listening)
        stopListening();
    else
        listen();
}

void SpeakScreenState::listen() {
    listenAsync();
}

QCoro::Task<> SpeakScreenState::listenAsync() {
    // A second tap while the recogniser starts up would open a second listening.
    if (m_listening || m_listenStarting || !hasWord()) co_return;
    QPointer self(this);
    m_listenStarting = true;
    bool available = false;
    try {
        available = co_await m_recognizer.initialize();
    } catch (...) {
        available = false;
    }
    if (!self) co_return;
    m_listenStarting = false;
    // A new try: the score of the last one would read as this one's.
    m_result = Json();
    if (!available) {
        m_status = kNoMicrophone;
        emit changed();
        co_return;
    }
    ListenOptions options;
    options.mode = ListenMode::Confirmation;
    options.target = term();
    ++m_attempt;
    setListening(true);
    m_status = kListening;
    emit changed();
    m_session = m_recognizer.listen(options);
}

void SpeakScreenState::stopListening() {
    if (!m_listening) return;
    const SpeechRecognizer::Session session = m_session;
    m_session = 0; // what the cancelled session still reports is not ours any more
    setListening(false);
    m_status.clear();
    emit changed();
    if (session && m_recognizer.currentSession() == session) m_recognizer.cancel();
}

void SpeakScreenState::speak(const QString &text) {
    speakAsync(text);
}

// The sample is a courtesy: a failure to say it changes nothing on the screen.
QCoro::Task<> SpeakScreenState::speakAsync(QString text) {
    try {
        if (m_speaker)
            co_await m_speaker(text);
        else
            co_await Pronouncer::instance().speak(text);
    } catch (...) {
    }
}

bool SpeakScreenState::editsText(QObject *item) {
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

bool SpeakScreenState::takesSpace(QObject *item) {
    return editsText(item) || (item && item->inherits("QQuickAbstractButton"));
}

void SpeakScreenState::setListening(bool on) {
    m_listening = on;
    if (on && !Theme::instance()->reducedMotion()) {
        if (!m_pulse) {
            m_pulse = new QVariantAnimation(this);
            m_pulse->setStartValue(0.0);
            m_pulse->setKeyValueAt(0.5, 1.0);
            m_pulse->setEndValue(0.0);
            m_pulse->setDuration(2 * kPulseMs); // out over 900 ms and back over 900 ms
            m_pulse->setLoopCount(-1);
            connect(m_pulse, &QVariantAnimation::valueChanged, this, &SpeakScreenState::pulseChanged);
            connect(m_pulse, &QAbstractAnimation::stateChanged, this, &SpeakScreenState::pulseChanged);
        }
        if (m_pulse->state() != QAbstractAnimation::Running) m_pulse->start();
    } else if (m_pulse) {
        m_pulse->stop();
        m_pulse->setCurrentTime(0);
        emit pulseChanged();
    }
}

void SpeakScreenState::onStatus(SpeechRecognizer::Session session, const QString &status) {
    if (session != m_session || !m_session) return;
    if (status != SpeechRecognizer::Done && status != SpeechRecognizer::NotListening) return;
    m_session = 0;
    if (!m_listening) return;
    setListening(false);
    // The listening is over, so its line goes; what the final words give comes with their score.
    m_status.clear();
    emit changed();
}

void SpeakScreenState::onFinal(SpeechRecognizer::Session session, const QString &words) {
    if (session != m_session || !m_session) return;
    scoreAsync(term(), words, m_attempt);
}

void SpeakScreenState::onError(SpeechRecognizer::Session session, const QString &code) {
    if (session != m_session || !m_session) return;
    m_session = 0;
    setListening(false);
    m_status = code == SpeechRecognizer::ErrorNoMatch ? kNotUnderstood : kHeardNothing;
    emit changed();
}

QCoro::Task<> SpeakScreenState::scoreAsync(QString target, QString transcript, int attempt) {
    QPointer self(this);
    try {
        if (!m_api) throw std::runtime_error("no api");
        Json answer = co_await m_api->pronounce(target, transcript);
        if (!self) co_return;
        // Another word, or another listening, came meanwhile: this score is not theirs.
        if (attempt != m_attempt) co_return;
        setListening(false);
        m_result = answer.is_object() ? std::move(answer) : Json::object();
        // The status line would still say that we listen, beside the score.
        m_status.clear();
        emit changed();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!self || attempt != m_attempt) co_return;
        setListening(false);
        m_result = Json();
        m_status = apiMsg(failure, kScoreFailed);
        emit changed();
    }
}

} // namespace orvi
