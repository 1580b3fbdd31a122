#pragma once

#include "json.h"

#include <QVariantList>

namespace orvi::exam {

// The objective questions of a marked paper, as the result lists them: the wrong and the
// unanswered first, then the right ones, each group in the paper's order. One map per question:
// id, prompt, part, skill, answer ("" when none was given), right, correct (bool).
QVariantList reviewQuestions(const Json &review);

// Each written or spoken task: id, prompt, skill, words, score (as text), and criteria, a list
// of maps with label, band ("3.5/5") and feedback.
QVariantList reviewTasks(const Json &review);

} // namespace orvi::exam
