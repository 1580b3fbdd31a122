/*
 * Holds the state of one drill card and derives every text the screen shows from the exercise plus
 * a few flags. Multiple-choice cards reach the graded state through pick. Ordering cards move
 * pieces between a bank and an answer line through place, unplace, returnLast and clear, then
 * grade through check. grade is the single path that sets the graded state and emits changed and
 * then answered; every mutator refuses once graded, so answered fires at most once. The clip
 * player is made on the first listen and dropped by retire, after which listen does nothing.
 */
#include "question_card_state.h"

#include <QRandomGenerator>
#include <algorithm>

namespace orvi {

QuestionCardState::QuestionCardState(Exercise exercise, int position, int count, bool last, QObject *parent)
    : QObject(parent), m_exercise(std::move(exercise)), m_position(position), m_count(count), m_last(last) {
    // Only a usable ordering card gets a bank; the empty avoid list never equals a real order, so
    // the first unsolved shuffle is dealt.
    if (isOrder() && !malformed()) m_bank = m_dealt = shuffled({});
}

QuestionCardState::~QuestionCardState() = default;

QString QuestionCardState::header() const {
    // position is 0-based, so position 1 of 10 reads "Câu 2/10".
    QStringList parts{QStringLiteral("Câu %1/%2").arg(m_position + 1).arg(m_count)};
    if (!m_exercise.level.isEmpty()) parts << m_exercise.level;
    parts << m_exercise.kindLabel();
    return parts.join(QStringLiteral(" · "));
}

QStringList QuestionCardState::optionLabels() const {
    if (isOrder()) return {};
    QStringList labels;
    // Letters follow the index from A: the third option, index 2, is labelled "C. …".
    for (int i = 0; i < m_exercise.options.size(); ++i)
        labels << QChar(char16_t(u'A' + i)) + QStringLiteral(". ") + m_exercise.options[i];
    return labels;
}

QStringList QuestionCardState::tones() const {
    QStringList tones;
    if (isOrder()) return tones;
    for (int i = 0; i < m_exercise.options.size(); ++i) {
        // The correct option is tested before the pick, so a right pick shows "right", never
        // "wrong".
        if (!m_graded)
            tones << QString();
        else if (i == m_exercise.answer)
            tones << QStringLiteral("right");
        else if (i == m_picked)
            tones << QStringLiteral("wrong");
        else
            tones << QString();
    }
    return tones;
}

QString QuestionCardState::verdict() const {
    if (!m_graded) return {};
    return m_right ? QStringLiteral("✓ Chính xác!") : QStringLiteral("✗ Chưa đúng");
}

QString QuestionCardState::correctSentence() const {
    if (!m_graded || !isOrder()) return {};
    return QStringLiteral("Câu đúng: ") + m_exercise.options.join(u' ');
}

QString QuestionCardState::heardPassage() const {
    if (!m_graded || !isListening() || m_exercise.passage.isEmpty()) return {};
    return QStringLiteral("Nội dung nghe: ") + m_exercise.passage;
}

QString QuestionCardState::nextLabel() const {
    return m_last ? QStringLiteral("Xem kết quả") : QStringLiteral("Câu tiếp →");
}

void QuestionCardState::pick(int index) {
    // Out-of-range indexes and taps after grading are ignored, so a double tap cannot grade twice.
    if (m_graded || malformed() || isOrder() || index < 0 || index >= m_exercise.options.size()) return;
    grade(index == m_exercise.answer, index);
}

void QuestionCardState::place(int bankIndex) {
    // A multiple-choice card keeps an empty bank and answer line, so place and unplace do nothing
    // there.
    if (m_graded || bankIndex < 0 || bankIndex >= m_bank.size()) return;
    m_placed << m_bank.takeAt(bankIndex);
    emit changed();
}

void QuestionCardState::unplace(int placedIndex) {
    if (m_graded || placedIndex < 0 || placedIndex >= m_placed.size()) return;
    m_bank << m_placed.takeAt(placedIndex);
    emit changed();
}

void QuestionCardState::returnLast() {
    // With nothing placed this asks for index -1, which unplace rejects.
    unplace(int(m_placed.size()) - 1);
}

void QuestionCardState::check() {
    if (!canCheck()) return;
    // Exactly as joined: pieces that read alike may stand in either order.
    grade(m_placed.join(u' ') == m_exercise.options.join(u' '), -1);
}

void QuestionCardState::clear() {
    if (m_graded || !isOrder() || malformed()) return;
    // The order to avoid is the one the learner saw before placing any piece: what is left in
    // the bank is shorter than a whole order and never matches one.
    m_bank = m_dealt = shuffled(m_dealt);
    m_placed.clear();
    emit changed();
}

void QuestionCardState::listen() {
    if (!hasClip() || m_retired) return;
    if (!m_player) m_player = ClipPlayer::make();
    m_player->playFromStart(m_exercise.audioUrl);
}

void QuestionCardState::next() {
    if (!showsNext()) return;
    emit nextRequested();
}

// changed goes out before answered, so listeners of answered already see the graded state.
void QuestionCardState::grade(bool right, int picked) {
    m_graded = true;
    m_right = right;
    m_picked = picked;
    emit changed();
    emit answered(right);
}

QStringList QuestionCardState::shuffled(const QStringList &avoid) const {
    const QStringList &pieces = m_exercise.options;
    QStringList order = pieces;
    // A sentence of one piece, or of pieces that all read alike, has no other order to give.
    const bool oneWay =
        std::all_of(pieces.begin(), pieces.end(), [&](const QString &p) { return p == pieces.first(); });
    if (oneWay) return order;
    auto *random = QRandomGenerator::global();
    // Two pieces have one unsolved order only: dealing it again beats showing the sentence solved.
    QStringList unsolved;
    for (int attempt = 0; attempt < 64; ++attempt) {
        // Fisher–Yates over the previous attempt's order; joined text is compared, so pieces that
        // join to the same sentence in another arrangement also count as solved.
        for (qsizetype i = order.size() - 1; i > 0; --i)
            order.swapItemsAt(i, random->bounded(int(i + 1)));
        if (order.join(u' ') == pieces.join(u' ')) continue;
        if (order != avoid) return order;
        unsolved = order;
    }
    // With two pieces a and b and avoid b a, every unsolved deal equals avoid, so b a is dealt
    // again; only when no unsolved order turned up at all is the last, solved, shuffle returned.
    return unsolved.isEmpty() ? order : unsolved;
}

} // namespace orvi
