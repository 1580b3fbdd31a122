/*
 * Adapts the threaded SAPI engine in speech_win to the application's recogniser interface on the
 * GUI thread. initialize opens the engine on a pool thread and awaits the result, listen numbers
 * each session and hands the engine a callback, and cancel ends the running session. The callback
 * runs on the engine's thread and only queues a lambda back to this object. That lambda drops any
 * report whose session is no longer m_current, so a cancel or a newer listen silences older
 * sessions.
 */
#include "speech_recognizer_win.h"

#include "speech_win.h"

#include <QAudioDevice>
#include <QCoroFuture>
#include <QMediaDevices>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent>

namespace orvi {

WinSpeechRecognizer::WinSpeechRecognizer(QObject *parent)
    : SpeechRecognizer(parent), m_engine(std::make_unique<speechwin::Recognizer>()) {}

// The engine's thread ends (and reports nothing more) before this object goes.
WinSpeechRecognizer::~WinSpeechRecognizer() {
    m_engine.reset();
}

QCoro::Task<bool> WinSpeechRecognizer::initialize() {
    // The coroutine can resume after this object is destroyed, so the guard is checked after the
    // await before any member is touched.
    QPointer self(this);
    if (!m_available) {
        speechwin::Recognizer *engine = m_engine.get();
        // The lambda in a statement of its own: g++ 12 frees its captures twice otherwise.
        auto open = [engine] { return engine->open(); };
        QFuture<bool> opening = QtConcurrent::run(std::move(open));
        const bool opened = co_await opening;
        if (!self) co_return false;
        // Availability also needs at least one audio input; a failed open leaves m_available
        // false, so a later call tries again.
        m_available = opened && !QMediaDevices::audioInputs().isEmpty();
    }
    co_return m_available;
}

SpeechRecognizer::Session WinSpeechRecognizer::listen(const ListenOptions &options) {
    // Only one session runs at a time: the running one ends as NotListening before the next number
    // is taken.
    if (m_current) cancel();
    const Session session = ++m_last;
    speechwin::Options o;
    // The grammar words are joined into one phrase, so "Big Ship!" becomes the single entry "big
    // ship"; dictation or a blank target leaves o.words empty, which the engine takes as free
    // speech.
    if (options.mode != ListenMode::Dictation && !options.target.trimmed().isEmpty()) {
        std::wstring phrase;
        for (const std::wstring &w : speechwin::grammarWords(options.target.toStdWString()))
            phrase += (phrase.empty() ? L"" : L" ") + w;
        if (!phrase.empty()) o.words = {phrase};
    }
    o.listenForMs = options.listenForMs;
    o.pauseForMs = options.pauseForMs;
    o.partials = options.partialResults;
    // This is set before the engine starts because the engine's Listening report is checked
    // against m_current when it arrives.
    m_current = session;
    QPointer self(this);
    const bool started =
        m_engine->listen(o, [self, session](speechwin::Event event, const std::wstring &text) {
            const QString words = QString::fromStdWString(text).trimmed();
            QMetaObject::invokeMethod(
                self.data(),
                [self, session, event, words] {
                    if (!self || session != self->m_current) return;
                    switch (event) {
                    case speechwin::Event::Listening:
                        emit self->statusChanged(session, Listening);
                        break;
                    case speechwin::Event::Partial:
                        if (!words.isEmpty()) emit self->partialResult(session, words);
                        break;
                    case speechwin::Event::Final:
                        // A Final with no words ends the session as NotListening rather than
                        // giving an empty result.
                        self->m_current = 0;
                        if (words.isEmpty()) {
                            emit self->statusChanged(session, NotListening);
                        } else {
                            emit self->finalResult(session, words);
                            emit self->statusChanged(session, Done);
                        }
                        break;
                    case speechwin::Event::Error:
                        // m_current stays set here; the engine's NotListening that follows every
                        // Error clears it.
                        emit self->error(session, ErrorAudio);
                        break;
                    case speechwin::Event::NotListening:
                        self->m_current = 0;
                        emit self->statusChanged(session, NotListening);
                        break;
                    }
                },
                Qt::QueuedConnection);
        });
    (void)started; // a failed start has already reported its error and end
    return session;
}

void WinSpeechRecognizer::cancel() {
    if (!m_current) return;
    const Session session = m_current;
    m_current = 0; // what the engine still reports for it is dropped
    m_engine->cancel();
    emit statusChanged(session, NotListening);
}

SpeechRecognizer *createPlatformSpeechRecognizer() {
    return new WinSpeechRecognizer;
}

} // namespace orvi
