#pragma once

#include "speech_recognizer.h"

#include <memory>

namespace orvi {

namespace speechwin {
class Recognizer;
}

// SAPI 5 behind the application's interface: a grammar of the target for a word, dictation for
// free speech. SAPI reports on its own thread; every report comes here as a queued call.
class WinSpeechRecognizer : public SpeechRecognizer {
    Q_OBJECT
public:
    explicit WinSpeechRecognizer(QObject *parent = nullptr);
    ~WinSpeechRecognizer() override;

    QCoro::Task<bool> initialize() override;
    bool isAvailable() const override { return m_available; }
    Session listen(const ListenOptions &options) override;
    void cancel() override;
    bool isListening() const override { return m_current != 0; }
    Session currentSession() const override { return m_current; }

private:
    std::unique_ptr<speechwin::Recognizer> m_engine;
    bool m_available = false;
    Session m_last = 0;
    Session m_current = 0;
};

} // namespace orvi
