/*
 * Makes speech engines: when a test has installed a non-empty factory, it builds each engine;
 * otherwise the platform's own engine is made, Qt's voices on Windows and espeak-ng elsewhere.
 */
#include "text_to_speech.h"

#if defined(Q_OS_WIN)
#include "text_to_speech_qt.h"
#else
#include "text_to_speech_espeak.h"
#endif

namespace orvi {

namespace {
TextToSpeech::Factory &factory() {
    static TextToSpeech::Factory installed;
    return installed;
}
} // namespace

std::unique_ptr<TextToSpeech> TextToSpeech::create() {
    if (const Factory &f = factory()) return f();
#if defined(Q_OS_WIN)
    return std::make_unique<QtTextToSpeech>();
#else
    return std::make_unique<EspeakTextToSpeech>();
#endif
}

void TextToSpeech::setFactory(Factory f) {
    factory() = std::move(f);
}

} // namespace orvi
