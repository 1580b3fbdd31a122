/*
 * Builds the review map for a wrongly answered card from its exercise and from the card's answer
 * state.
 */
#include "drill_review.h"

#include "question_card_state.h"

namespace orvi {

QVariantMap drillWrongCard(const QuestionCardState &card) {
    const Exercise &e = card.exercise();
    QString answer, right;
    if (e.isOrder()) {
        // For ordering exercises the options in stored order count as the right sentence; placed
        // ["b","a"] gives "b a" against "a b".
        answer = card.placed().join(u' ');
        right = e.options.join(u' ');
    } else {
        // An out-of-range index, such as -1 when nothing was picked, leaves that text empty.
        if (card.picked() >= 0 && card.picked() < e.options.size()) answer = e.options[card.picked()];
        if (e.answer >= 0 && e.answer < e.options.size()) right = e.options[e.answer];
    }
    return {{QStringLiteral("key"), e.key},
            {QStringLiteral("header"), card.header()},
            {QStringLiteral("prompt"), e.prompt},
            {QStringLiteral("passage"), e.passage},
            {QStringLiteral("answer"), answer},
            {QStringLiteral("right"), right},
            {QStringLiteral("explanation"), e.explanation}};
}

} // namespace orvi
