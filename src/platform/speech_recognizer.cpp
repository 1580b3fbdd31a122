#include "speech_recognizer.h"

#include "speech_recognizer_unavailable.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace orvi {

// The platform's recogniser, made on first use; defined beside each real implementation.
SpeechRecognizer *createPlatformSpeechRecognizer();

#if !defined(ORVI_HAS_SPEECH_RECOGNIZER)
SpeechRecognizer *createPlatformSpeechRecognizer() {
    return new UnavailableSpeechRecognizer;
}
#endif

namespace {
QPointer<SpeechRecognizer> &installed() {
    static QPointer<SpeechRecognizer> recognizer;
    return recognizer;
}
} // namespace

SpeechRecognizer &SpeechRecognizer::instance() {
    if (SpeechRecognizer *r = installed()) return *r;
    // Owned by the application object, so its threads stop before the application ends.
    static QPointer<SpeechRecognizer> real;
    if (!real) {
        real = createPlatformSpeechRecognizer();
        real->setParent(QCoreApplication::instance());
    }
    return *real;
}

void SpeechRecognizer::setInstance(SpeechRecognizer *recognizer) {
    installed() = recognizer;
}

SpeechRecognizer::Session UnavailableSpeechRecognizer::listen(const ListenOptions &) {
    const Session session = ++m_last;
    QTimer::singleShot(0, this, [this, session] {
        emit error(session, ErrorAudio);
        emit statusChanged(session, NotListening);
    });
    return session;
}

} // namespace orvi
