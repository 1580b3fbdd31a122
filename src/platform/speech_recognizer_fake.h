#pragma once

#include "speech_recognizer.h"

#include <QList>

namespace orvi {

// A recogniser that hears what the test tells it to; installed as the application's instance for
// as long as an Installed guard lives.
class FakeSpeechRecognizer : public SpeechRecognizer {
public:
    bool available = true;        // what initialize() answers
    int initializations = 0;      // initialize() calls
    int cancels = 0;              // cancel() calls that stopped a session
    QList<ListenOptions> listens; // every listen(), in order

    QCoro::Task<bool> initialize() override {
        ++initializations;
        co_return available;
    }
    bool isAvailable() const override { return available; }

    Session listen(const ListenOptions &options) override {
        if (m_current) endSession(NotListening);
        listens << options;
        m_current = ++m_last;
        return m_current;
    }
    void cancel() override {
        if (!m_current) return;
        ++cancels;
        endSession(NotListening);
    }
    bool isListening() const override { return m_current != 0; }
    Session currentSession() const override { return m_current; }

    // What a real recogniser would report, for the running session.
    void openMicrophone() { emit statusChanged(m_current, Listening); }
    void hearPartial(const QString &words) { emit partialResult(m_current, words); }
    // A final result, then "done".
    void hearFinal(const QString &words) {
        const Session s = m_current;
        m_current = 0;
        emit finalResult(s, words);
        emit statusChanged(s, Done);
    }
    // Only silence until the pause ran out.
    void hearSilence() { endSession(NotListening); }
    void fail(const QString &code = ErrorAudio) {
        const Session s = m_current;
        m_current = 0;
        emit error(s, code);
        emit statusChanged(s, NotListening);
    }

    // Installs a fresh fake as the application's recogniser until the guard goes.
    struct Installed {
        FakeSpeechRecognizer *fake;
        Installed() : fake(new FakeSpeechRecognizer) { SpeechRecognizer::setInstance(fake); }
        ~Installed() {
            SpeechRecognizer::setInstance(nullptr);
            delete fake;
        }
        FakeSpeechRecognizer *operator->() const { return fake; }
        Installed(const Installed &) = delete;
        Installed &operator=(const Installed &) = delete;
    };

private:
    void endSession(const QString &status) {
        const Session s = m_current;
        m_current = 0;
        emit statusChanged(s, status);
    }

    Session m_last = 0;
    Session m_current = 0;
};

} // namespace orvi
