/*
 * Wraps a QTextToSpeech that this object owns as a child and whose state changes are forwarded as
 * this engine's stateChanged. Rate, say and stop pass straight through, and state() maps Qt's
 * states onto the three-value State.
 */
#include "text_to_speech_qt.h"

#include <QLocale>
#include <QTextToSpeech>

namespace orvi {

QtTextToSpeech::QtTextToSpeech(QObject *parent) : TextToSpeech(parent), m_engine(new QTextToSpeech(this)) {
    connect(m_engine, &QTextToSpeech::stateChanged, this, &TextToSpeech::stateChanged);
}

QtTextToSpeech::~QtTextToSpeech() {
    m_engine->stop();
}

// QLocale parses the tag, and a voice counts only when both language and territory match, so
// "en-US" never picks an en-GB locale. The first match found is set.
QCoro::Task<bool> QtTextToSpeech::setLanguage(QString tag) {
    const QLocale wanted(tag);
    for (const QLocale &locale : m_engine->availableLocales())
        if (locale.language() == wanted.language() && locale.territory() == wanted.territory()) {
            m_engine->setLocale(locale);
            co_return true;
        }
    co_return false;
}

void QtTextToSpeech::setRate(double rate) {
    // Qt's own scale: nothing to map.
    m_engine->setRate(qBound(-1.0, rate, 1.0));
}

void QtTextToSpeech::say(const QString &text) {
    m_engine->stop();
    if (!text.trimmed().isEmpty()) m_engine->say(text);
}

void QtTextToSpeech::stop() {
    m_engine->stop();
}

TextToSpeech::State QtTextToSpeech::state() const {
    switch (m_engine->state()) {
    case QTextToSpeech::Speaking:
        return State::Speaking;
    case QTextToSpeech::Error:
        return State::Error;
    default:
        return State::Ready;
    }
}

} // namespace orvi
