#pragma once

#include <QVariantMap>

namespace orvi {

class QuestionCardState;

// What the summary's look back shows of one card answered wrongly: prompt, header, passage
// (a reading passage or the clip's transcript, "" when none), answer (what the learner picked
// or built, "" when nothing), right (the correct option or sentence) and explanation.
QVariantMap drillWrongCard(const QuestionCardState &card);

} // namespace orvi
