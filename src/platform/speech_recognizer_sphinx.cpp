#include "speech_recognizer_sphinx.h"

#include "speech_recognizer_unavailable.h"

namespace orvi {

SpeechRecognizer *createSphinxSpeechRecognizer() {
    return new UnavailableSpeechRecognizer;
}

SpeechRecognizer *createPlatformSpeechRecognizer() {
    return createSphinxSpeechRecognizer();
}

} // namespace orvi
