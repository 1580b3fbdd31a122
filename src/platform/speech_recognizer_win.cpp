#include "speech_recognizer_win.h"

#include "speech_recognizer_unavailable.h"

namespace orvi {

SpeechRecognizer *createWinSpeechRecognizer() {
    return new UnavailableSpeechRecognizer;
}

SpeechRecognizer *createPlatformSpeechRecognizer() {
    return createWinSpeechRecognizer();
}

} // namespace orvi
