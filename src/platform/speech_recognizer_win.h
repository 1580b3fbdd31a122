#pragma once

#include "speech_recognizer.h"

namespace orvi {

SpeechRecognizer *createWinSpeechRecognizer();

} // namespace orvi
