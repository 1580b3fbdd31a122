#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

namespace orvi {

// How a listening expects the learner to speak.
enum class ListenMode {
    Confirmation, // one word or a short phrase, read aloud
    ShortAnswer,  // a short spoken answer of a few words
    Dictation,    // free speech
};

struct ListenOptions {
    QString locale = QStringLiteral("en_US");
    int listenForMs = 8000; // at most this long, silence or not
    int pauseForMs = 3000;  // this much silence after speech ends the listening
    bool partialResults = true;
    ListenMode mode = ListenMode::Confirmation;
    // The word or phrase the learner is asked to say: recognition chooses between it and the
    // words that sound nearly like it. Empty for free speech (the general model).
    QString target;
};

// The application's one speech recogniser. Everything it reports arrives on the GUI thread.
//
// Every listen() gets a session number, and every signal names the session it belongs to, so a
// caller acts only on its own. A new listen() cancels the running one: the cancelled session
// gets status "notListening" and nothing more.
class SpeechRecognizer : public QObject {
    Q_OBJECT
public:
    using Session = quint64;

    // The statuses, spelled as the screens compare them.
    static inline const QString Listening = QStringLiteral("listening");
    static inline const QString NotListening = QStringLiteral("notListening");
    static inline const QString Done = QStringLiteral("done");

    // Error codes carried by error().
    static inline const QString ErrorAudio = QStringLiteral("error_audio");   // the microphone failed
    static inline const QString ErrorEngine = QStringLiteral("error_engine"); // the recogniser failed
    // Speech was heard, yet no words came of it.
    static inline const QString ErrorNoMatch = QStringLiteral("error_no_match");

    using QObject::QObject;

    // Prepares the recogniser (the model, the microphone); true when it can listen. Safe to call
    // before every listening: later calls answer at once unless the last try failed.
    virtual QCoro::Task<bool> initialize() = 0;
    virtual bool isAvailable() const = 0;

    // Starts listening; answers the new session's number. Without a successful initialize() the
    // session reports error(ErrorAudio) and status "notListening" at once (never synchronously
    // inside this call).
    virtual Session listen(const ListenOptions &options) = 0;
    // Stops the running session without a result: it reports status "notListening".
    virtual void cancel() = 0;
    virtual bool isListening() const = 0;
    // The running session, or 0.
    virtual Session currentSession() const = 0;

    // The real recogniser of this platform, or the one a test installed.
    static SpeechRecognizer &instance();
    // Tests install their own (not owned); nullptr brings the real one back.
    static void setInstance(SpeechRecognizer *recognizer);

signals:
    // "listening" when the microphone opens; then "done" after a final result, or
    // "notListening" when the session ends without one (nothing but silence, the time limit
    // with nothing heard, cancel, error). Silence is no error; speech that gave no words is
    // ErrorNoMatch.
    void statusChanged(orvi::SpeechRecognizer::Session session, const QString &status);
    // The words recognised so far, while listening (only with partialResults).
    void partialResult(orvi::SpeechRecognizer::Session session, const QString &words);
    // The final words of a session; comes before its status "done".
    void finalResult(orvi::SpeechRecognizer::Session session, const QString &words);
    // A failure, one of the Error codes; comes before the session's status "notListening".
    void error(orvi::SpeechRecognizer::Session session, const QString &code);
};

} // namespace orvi
