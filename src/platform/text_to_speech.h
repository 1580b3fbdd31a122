#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace orvi {

// Says English texts aloud. Every screen that speaks holds an engine of its own and stops it
// when it goes; on Linux each engine is a handle on the one espeak-ng synthesiser of the process.
class TextToSpeech : public QObject {
    Q_OBJECT
public:
    enum class State { Ready, Speaking, Error };
    Q_ENUM(State)
    using Factory = std::function<std::unique_ptr<TextToSpeech>()>;

    using QObject::QObject;

    // Chooses the voice by its BCP 47 tag ("en-US"); false when the engine has no such voice.
    virtual QCoro::Task<bool> setLanguage(QString tag) = 0;
    // The pace of what is said from now on, on Qt's scale: -1 slowest, 0 the voice's normal pace,
    // 1 fastest. Each engine maps it onto its own units.
    virtual void setRate(double rate) = 0;
    // Stops what this engine is saying and says the text.
    virtual void say(const QString &text) = 0;
    virtual void stop() = 0;
    virtual State state() const = 0;

    // The platform's engine, or the one a test installed.
    static std::unique_ptr<TextToSpeech> create();
    // An empty factory restores the platform's engine.
    static void setFactory(Factory factory);

signals:
    void stateChanged();
};

} // namespace orvi
