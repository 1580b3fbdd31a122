#pragma once

#include "speech_recognizer.h"

namespace orvi {

// The recogniser of a machine that cannot recognise speech (no model, no microphone): every
// listening fails at once with the microphone's error.
class UnavailableSpeechRecognizer : public SpeechRecognizer {
    Q_OBJECT
public:
    using SpeechRecognizer::SpeechRecognizer;

    QCoro::Task<bool> initialize() override { co_return false; }
    bool isAvailable() const override { return false; }
    Session listen(const ListenOptions &options) override;
    void cancel() override {}
    bool isListening() const override { return false; }
    Session currentSession() const override { return 0; }

private:
    Session m_last = 0;
};

} // namespace orvi
