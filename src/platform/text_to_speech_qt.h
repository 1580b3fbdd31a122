#pragma once

#include "text_to_speech.h"

class QTextToSpeech;

namespace orvi {

// Windows: the system's own voices through Qt TextToSpeech (SAPI or WinRT). Not used on Linux,
// where Qt's flite engine crashes once a real audio sink exists.
class QtTextToSpeech : public TextToSpeech {
    Q_OBJECT
public:
    explicit QtTextToSpeech(QObject *parent = nullptr);
    ~QtTextToSpeech() override;

    QCoro::Task<bool> setLanguage(QString tag) override;
    void setRate(double rate) override;
    void say(const QString &text) override;
    void stop() override;
    State state() const override;

private:
    QTextToSpeech *m_engine;
};

} // namespace orvi
