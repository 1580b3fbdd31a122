#pragma once

#include "clip_player.h"
#include "exercise.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace orvi {

// One question of a drill: multiple choice or word ordering, with a clip for listening. Made
// afresh for every question shown, so nothing carries over from the one before.
class QuestionCardState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The drill makes its cards.")
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(QString header READ header CONSTANT)
    Q_PROPERTY(QString prompt READ prompt CONSTANT)
    Q_PROPERTY(bool malformed READ malformed CONSTANT)
    Q_PROPERTY(bool isOrder READ isOrder CONSTANT)
    Q_PROPERTY(bool isListening READ isListening CONSTANT)
    Q_PROPERTY(bool hasClip READ hasClip CONSTANT)
    Q_PROPERTY(QString passage READ passage CONSTANT)
    Q_PROPERTY(bool showsPassage READ showsPassage CONSTANT)
    Q_PROPERTY(QStringList optionLabels READ optionLabels CONSTANT)
    Q_PROPERTY(QStringList tones READ tones NOTIFY changed)
    Q_PROPERTY(QStringList bank READ bank NOTIFY changed)
    Q_PROPERTY(QStringList placed READ placed NOTIFY changed)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY changed)
    Q_PROPERTY(bool graded READ graded NOTIFY changed)
    Q_PROPERTY(bool right READ right NOTIFY changed)
    Q_PROPERTY(int picked READ picked NOTIFY changed)
    Q_PROPERTY(QString verdict READ verdict NOTIFY changed)
    Q_PROPERTY(QString correctSentence READ correctSentence NOTIFY changed)
    Q_PROPERTY(QString heardPassage READ heardPassage NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
    Q_PROPERTY(bool showsNext READ showsNext NOTIFY changed)
    Q_PROPERTY(QString nextLabel READ nextLabel CONSTANT)
public:
    // `position` is 0-based; `last` marks the set's final question.
    QuestionCardState(Exercise exercise, int position, int count, bool last, QObject *parent = nullptr);
    // The card's player goes with it.
    ~QuestionCardState() override;

    const Exercise &exercise() const { return m_exercise; }
    QString key() const { return m_exercise.key; }
    // "Câu 2/10 · B1 · Từ vựng"; a record without a level leaves that part out.
    QString header() const;
    QString prompt() const { return m_exercise.prompt; }
    bool malformed() const { return m_exercise.malformed; }
    bool isOrder() const { return m_exercise.isOrder(); }
    bool isListening() const { return m_exercise.isListening(); }
    // A listening question with an address to play.
    bool hasClip() const { return isListening() && !m_exercise.audioUrl.isEmpty(); }
    QString passage() const { return m_exercise.passage; }
    // The passage panel: reading passages, and listening transcripts that have no clip.
    bool showsPassage() const { return !hasClip() && !m_exercise.passage.isEmpty(); }
    // "A. option", "B. option", ...
    QStringList optionLabels() const;
    // Per option once graded: "right" for the correct one, "wrong" for a wrong pick, "" otherwise.
    QStringList tones() const;
    QStringList bank() const { return m_bank; }
    QStringList placed() const { return m_placed; }
    bool canCheck() const { return isOrder() && !malformed() && !m_graded && !m_placed.isEmpty(); }
    bool graded() const { return m_graded; }
    bool right() const { return m_right; }
    int picked() const { return m_picked; }
    QString verdict() const;
    // "Câu đúng: …" for word ordering, once graded.
    QString correctSentence() const;
    // "Nội dung nghe: …" for a listening question with a transcript, once graded.
    QString heardPassage() const;
    QString explanation() const { return m_graded ? m_exercise.explanation : QString(); }
    // A graded card, or one that cannot be answered, is left with its next button.
    bool showsNext() const { return m_graded || malformed(); }
    QString nextLabel() const;

    // Multiple choice: grades with the option at `index`.
    Q_INVOKABLE void pick(int index);
    // Word ordering: moves a piece from the bank to the end of the answer line, or back to the
    // end of the bank; returnLast() takes back the last piece placed.
    Q_INVOKABLE void place(int bankIndex);
    Q_INVOKABLE void unplace(int placedIndex);
    Q_INVOKABLE void returnLast();
    // Grades the answer line against the sentence, as text joined with single spaces.
    Q_INVOKABLE void check();
    // Every piece back in the bank, in a new order.
    Q_INVOKABLE void clear();
    // Plays the clip from its beginning, on the card's own player made at the first press.
    Q_INVOKABLE void listen();
    Q_INVOKABLE void next();

    // The card has left the screen: its clip stops at once, before the card itself goes.
    void retire() {
        m_retired = true;
        m_player.reset();
    }

signals:
    void changed();
    // Once per card, right after it graded itself.
    void answered(bool right);
    void nextRequested();

private:
    void grade(bool right, int picked);
    // A random order of the pieces, unlike `avoid` and unlike the sentence itself wherever the
    // pieces allow another order.
    QStringList shuffled(const QStringList &avoid) const;

    Exercise m_exercise;
    int m_position;
    int m_count;
    bool m_last;
    bool m_graded = false;
    bool m_right = false;
    int m_picked = -1;
    QStringList m_bank;
    QStringList m_dealt; // the whole bank as last dealt, before any piece was placed
    QStringList m_placed;
    std::unique_ptr<ClipPlayer> m_player;
    bool m_retired = false;
};

} // namespace orvi
