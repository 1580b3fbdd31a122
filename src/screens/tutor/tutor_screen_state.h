#pragma once

#include "speech_recognizer.h"
#include "tutor_message_model.h"
#include "tutor_speech.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace orvi {

class Api;

// The tutor chat: the messages, one turn with the service at a time, and the voice loop
// (listen → send → read the reply aloud → listen again).
class TutorScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TutorMessageModel *messages READ messages CONSTANT)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    // The input field's text; the view reports every edit of it.
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool voice READ voice WRITE setVoice NOTIFY changed)
    Q_PROPERTY(QString voiceLabel READ voiceLabel NOTIFY changed)
    Q_PROPERTY(bool listening READ listening NOTIFY changed)
    Q_PROPERTY(bool canListen READ canListen NOTIFY changed)
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
public:
    explicit TutorScreenState(QObject *parent = nullptr);
    // The screen went: voice off, our listening cancelled, speech stopped.
    ~TutorScreenState() override;

    TutorMessageModel *messages() { return &m_messages; }
    bool empty() const { return m_messages.rowCount() == 0; }
    QString input() const { return m_input; }
    void setInput(const QString &text);
    bool busy() const { return m_busy; }
    bool voice() const { return m_voice; }
    // Switching on listens at once; switching off stops the reading (a listening goes on).
    void setVoice(bool on);
    QString voiceLabel() const;
    bool listening() const { return m_listening; }
    bool canListen() const { return !m_busy && !m_listening; }
    bool canSend() const { return !m_busy; }

    // Sends the input field's text as the learner's turn.
    Q_INVOKABLE void send();
    // Sends recognised words; the input field keeps its draft.
    void sendSpoken(const QString &words);
    QCoro::Task<> sendAsync(std::optional<QString> spoken);
    // Listens for one short answer and sends it.
    Q_INVOKABLE void listenOnce();
    QCoro::Task<> listenOnceAsync();

    static QString failureText() { return QStringLiteral("Lỗi kết nối."); }

signals:
    void changed();
    // The view brings the newest message into view once the next frame is drawn.
    void scrollRequested();

private:
    void speakReply(const QString &reply);
    // The end of our listening, with or without words.
    void endListening();
    void onStatus(SpeechRecognizer::Session session, const QString &status);
    void onFinal(SpeechRecognizer::Session session, const QString &words);

    QPointer<Api> m_api;
    TutorMessageModel m_messages;
    QString m_input;
    bool m_busy = false;
    bool m_voice = false;
    bool m_listening = false;
    TutorSpeech m_speech;
    // The application's one recogniser, met at the first listening; guarded, as tests replace it.
    QPointer<SpeechRecognizer> m_stt;
    SpeechRecognizer::Session m_session = 0;
};

} // namespace orvi
