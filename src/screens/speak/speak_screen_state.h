#pragma once

#include "json.h"
#include "speech_recognizer.h"
#include "word_draw.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <random>

class QVariantAnimation;

namespace orvi {

class Api;

// The speaking tab: a random word of the wordbook, its sample, one listening at a time through
// the application's recogniser, and the score of the last attempt.
class SpeakScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool hasWord READ hasWord NOTIFY changed)
    Q_PROPERTY(QString term READ term NOTIFY changed)
    Q_PROPERTY(QString ipa READ ipa NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool listening READ listening NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QString score READ score NOTIFY changed)
    Q_PROPERTY(QString scoreTone READ scoreTone NOTIFY changed)
    Q_PROPERTY(QString feedback READ feedback NOTIFY changed)
    Q_PROPERTY(QString micLabel READ micLabel NOTIFY changed)
    Q_PROPERTY(QString micHint READ micHint NOTIFY changed)
    Q_PROPERTY(double pulse READ pulse NOTIFY pulseChanged)
    Q_PROPERTY(bool pulsing READ pulsing NOTIFY pulseChanged)
public:
    static inline const QString kLoadFailed = QStringLiteral("Không tải được danh sách từ.");
    static inline const QString kNoMicrophone = QStringLiteral(
        "Chưa dùng được micro — kiểm tra quyền micro cho Orvi trong Cài đặt (hoặc thiết bị không "
        "hỗ trợ nhận giọng nói).");
    static inline const QString kListening = QStringLiteral("Đang nghe… đọc to từ.");
    static inline const QString kScoreFailed = QStringLiteral("Không chấm được, thử lại.");
    static inline const QString kHeardNothing = QStringLiteral("Không nghe được, bấm để thử lại.");
    static inline const QString kNotUnderstood =
        QStringLiteral("Không nghe rõ — thử đọc to và gần micro hơn.");
    static constexpr int kPulseMs = 900;

    // Picks an index below the bound; tests make it predictable.
    using Picker = std::function<int(int bound)>;

    explicit SpeakScreenState(QObject *parent = nullptr);
    ~SpeakScreenState() override;

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool hasWord() const { return m_current.is_object(); }
    QString term() const;
    QString ipa() const;
    QString status() const { return m_status; }
    bool listening() const { return m_listening; }
    bool hasResult() const { return m_result.is_object(); }
    // "82/100", the number as the server wrote it.
    QString score() const;
    // "high" from 75, "mid" from 40, "low" below.
    QString scoreTone() const;
    QString feedback() const;
    QString micLabel() const;
    QString micHint() const;
    // The halo's progress, 0 to 1; stays 0 unless pulsing.
    double pulse() const;
    bool pulsing() const;

    Q_INVOKABLE void load();
    QCoro::Task<> loadAsync();
    Q_INVOKABLE void next();
    // A tap on the microphone: listens when idle, stops listening (no score) while listening.
    Q_INVOKABLE void tapMicrophone();
    Q_INVOKABLE void listen();
    QCoro::Task<> listenAsync();
    Q_INVOKABLE void stopListening();
    Q_INVOKABLE void speak(const QString &text);

    // A text field has the keys: Space rests.
    Q_INVOKABLE static bool editsText(QObject *item);
    // A control that presses itself with Space.
    Q_INVOKABLE static bool takesSpace(QObject *item);

    void setPicker(Picker picker) { m_pick = std::move(picker); }
    // For tests: the words of a page of the draw.
    void setPageSize(int size) { m_draw.setPageSize(size); }
    // Tests say the word through their own speaker.
    void setSpeaker(std::function<QCoro::Task<>(QString)> speaker) { m_speaker = std::move(speaker); }

signals:
    void changed();
    void pulseChanged();

private:
    void setListening(bool on);
    void onStatus(SpeechRecognizer::Session session, const QString &status);
    void onFinal(SpeechRecognizer::Session session, const QString &words);
    void onError(SpeechRecognizer::Session session, const QString &code);
    QCoro::Task<> speakAsync(QString text);
    QCoro::Task<> scoreAsync(QString target, QString transcript, int attempt);
    void showWord(Json word);
    QCoro::Task<> drawAsync(qint64 index, int attempt);

    QPointer<Api> m_api;
    SpeechRecognizer &m_recognizer;
    SpeechRecognizer::Session m_session = 0;
    QVariantAnimation *m_pulse = nullptr; // made at the first listening
    WordDraw m_draw;                      // all the learner's words, page by page
    Json m_current;
    Json m_result;
    QString m_status;
    bool m_listening = false;
    bool m_loading = true;
    QString m_error;
    bool m_listenStarting = false;
    int m_attempt = 0; // each listening and each new word; a late score of an older one is dropped
    Picker m_pick;
    std::function<QCoro::Task<>(QString)> m_speaker;
};

} // namespace orvi
