#pragma once

#include "text_to_speech.h"

#include <QStringList>
#include <memory>
#include <stdexcept>

namespace orvi {

// What the fake engines of a test were asked to do, in order, across all of them.
struct SpeechLog {
    QStringList calls;         // "language en-US", "rate -0.1", "say apple", "stop"
    bool noVoice = false;      // setLanguage finds no voice
    bool failLanguage = false; // setLanguage throws
    int engines = 0;           // engines made
    int alive = 0;             // engines not yet destroyed
};

// An engine that only records; installed with TextToSpeech::setFactory in unit tests.
class FakeTextToSpeech : public TextToSpeech {
public:
    explicit FakeTextToSpeech(std::shared_ptr<SpeechLog> log) : m_log(std::move(log)) {
        ++m_log->engines;
        ++m_log->alive;
    }
    ~FakeTextToSpeech() override { --m_log->alive; }

    QCoro::Task<bool> setLanguage(QString tag) override {
        m_log->calls << QStringLiteral("language ") + tag;
        if (m_log->failLanguage) throw std::runtime_error("speech engine failed");
        co_return !m_log->noVoice;
    }
    void setRate(double rate) override { m_log->calls << QStringLiteral("rate ") + QString::number(rate); }
    void say(const QString &text) override {
        m_log->calls << QStringLiteral("say ") + text;
        m_state = State::Speaking;
    }
    void stop() override {
        m_log->calls << QStringLiteral("stop");
        m_state = State::Ready;
    }
    State state() const override { return m_state; }

    // Installs fakes that write into one log until the returned guard goes.
    struct Installed {
        std::shared_ptr<SpeechLog> log = std::make_shared<SpeechLog>();
        Installed() {
            TextToSpeech::setFactory([log = log] { return std::make_unique<FakeTextToSpeech>(log); });
        }
        ~Installed() { TextToSpeech::setFactory({}); }
        Installed(const Installed &) = delete;
        Installed &operator=(const Installed &) = delete;
    };

private:
    std::shared_ptr<SpeechLog> m_log;
    State m_state = State::Ready;
};

} // namespace orvi
