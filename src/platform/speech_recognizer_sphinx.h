#pragma once

#include "speech_recognizer.h"

namespace orvi {

SpeechRecognizer *createSphinxSpeechRecognizer();

} // namespace orvi
