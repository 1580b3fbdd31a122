#pragma once

#include "text_to_speech_fake.h"

#include <QPointer>

namespace orvi::test {

// A speech engine that also ends its speech when told, as a real one does: Ready after the
// text, Error on a failure, each with stateChanged.
class EndingSpeech : public FakeTextToSpeech {
public:
    struct Control {
        std::shared_ptr<SpeechLog> log = std::make_shared<SpeechLog>();
        QPointer<EndingSpeech> engine; // the newest
        bool voice = true;             // setLanguage finds the voice
        bool throwOnLanguage = false;
    };
    explicit EndingSpeech(Control *control) : FakeTextToSpeech(control->log), m_control(control) {}

    QCoro::Task<bool> setLanguage(QString tag) override {
        m_control->log->calls << QStringLiteral("language ") + tag;
        if (m_control->throwOnLanguage) throw std::runtime_error("no engine");
        co_return m_control->voice;
    }
    void say(const QString &text) override {
        FakeTextToSpeech::say(text);
        setState(State::Speaking);
    }
    void stop() override {
        FakeTextToSpeech::stop();
        setState(State::Ready);
    }
    State state() const override { return m_state; }

    void finish() { setState(State::Ready); }
    void fail() { setState(State::Error); }

    // Installs engines of this kind until the guard goes.
    struct Installed : Control {
        Installed() {
            TextToSpeech::setFactory([this] {
                auto e = std::make_unique<EndingSpeech>(this);
                engine = e.get();
                return e;
            });
        }
        ~Installed() { TextToSpeech::setFactory({}); }
        Installed(const Installed &) = delete;
        Installed &operator=(const Installed &) = delete;
    };

private:
    void setState(State s) {
        if (s == m_state) return;
        m_state = s;
        emit stateChanged();
    }
    Control *m_control;
    State m_state = State::Ready;
};

} // namespace orvi::test
