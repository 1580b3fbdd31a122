#include "fsrs.h"

#include <algorithm>
#include <cmath>

namespace orvi::devserver {

namespace {
constexpr double kMinStability = 0.01;
// A hundred years: more stability means nothing for a learner, and a bound keeps the stored
// value finite however many "easy" grades come.
constexpr double kMaxStability = 36500;
constexpr std::int64_t kDay = 86400;

double clampD(double d) {
    return std::clamp(d, 1.0, 10.0);
}
int g(Grade grade) {
    return static_cast<int>(grade);
}
} // namespace

std::optional<Grade> gradeFromCode(std::string_view code) {
    if (code == "forgot") return Grade::Again;
    if (code == "hard") return Grade::Hard;
    if (code == "ok") return Grade::Good;
    if (code == "easy") return Grade::Easy;
    return std::nullopt;
}

const char *stateName(CardState s) {
    switch (s) {
    case CardState::New:
        return "new";
    case CardState::Learning:
        return "learning";
    case CardState::Review:
        return "review";
    case CardState::Relearning:
        return "relearning";
    }
    return "new";
}

double Fsrs::initialStability(Grade grade) const {
    return std::max(w[g(grade) - 1], kMinStability);
}

double Fsrs::initialDifficulty(Grade grade) const {
    return clampD(w[4] - std::exp(w[5] * (g(grade) - 1)) + 1);
}

double Fsrs::retrievability(double elapsedDays, double s) const {
    return std::pow(1 + kFactor * std::max(elapsedDays, 0.0) / s, kDecay);
}

double Fsrs::nextDifficulty(double d, Grade grade) const {
    const double delta = -w[6] * (g(grade) - 3);
    const double damped = d + delta * (10 - d) / 9;      // linear damping: changes shrink near the top
    const double target = w[4] - std::exp(w[5] * 3) + 1; // D0(Easy), unclamped, for mean reversion
    return clampD(w[7] * target + (1 - w[7]) * damped);
}

double Fsrs::recallStability(double d, double s, double r, Grade grade) const {
    const double hardPenalty = grade == Grade::Hard ? w[15] : 1.0;
    const double easyBonus = grade == Grade::Easy ? w[16] : 1.0;
    return s * (1 + std::exp(w[8]) * (11 - d) * std::pow(s, -w[9]) * (std::exp(w[10] * (1 - r)) - 1) *
                        hardPenalty * easyBonus);
}

double Fsrs::forgetStability(double d, double s, double r) const {
    const double longTerm =
        w[11] * std::pow(d, -w[12]) * (std::pow(s + 1, w[13]) - 1) * std::exp(w[14] * (1 - r));
    // A lapse never leaves the card more stable than a same-day "forgot" would.
    return std::min(longTerm, s / std::exp(w[17] * w[18]));
}

double Fsrs::shortTermStability(double s, Grade grade) const {
    return s * std::exp(w[17] * (g(grade) - 3 + w[18]));
}

int Fsrs::intervalDays(double s) const {
    const double ivl = s / kFactor * (std::pow(desiredRetention, 1 / kDecay) - 1);
    // Clamped while still a real number: converting one past the range of int is undefined
    // (it came out as a day, then as a century, then as a day again). NaN takes the shortest.
    if (!(ivl >= 1)) return 1;
    return static_cast<int>(std::lround(std::min(ivl, static_cast<double>(maximumIntervalDays))));
}

CardMemory Fsrs::review(const CardMemory &card, Grade grade, std::int64_t now) const {
    CardMemory next = card;
    const double elapsed = card.lastReview ? static_cast<double>(now - *card.lastReview) / kDay : 0.0;

    if (card.state == CardState::New) {
        next.stability = initialStability(grade);
        next.difficulty = initialDifficulty(grade);
    } else {
        if (elapsed < 1.0) {
            // Same-day reviews move stability by the short-term rule, not the forgetting curve.
            next.stability = shortTermStability(card.stability, grade);
        } else {
            const double r = retrievability(elapsed, card.stability);
            next.stability = grade == Grade::Again
                                 ? forgetStability(card.difficulty, card.stability, r)
                                 : recallStability(card.difficulty, card.stability, r, grade);
        }
        next.difficulty = nextDifficulty(card.difficulty, grade);
    }
    next.stability =
        next.stability >= kMinStability ? std::min(next.stability, kMaxStability) : kMinStability;

    if (grade == Grade::Again) {
        if (card.state == CardState::Review) ++next.lapses;
        next.state = card.state == CardState::Review || card.state == CardState::Relearning
                         ? CardState::Relearning
                         : CardState::Learning;
        next.due = now + kLearningStepSeconds;
    } else {
        // Any pass graduates the card: "ok" on a new word means it is not seen again today.
        next.state = CardState::Review;
        next.due = now + static_cast<std::int64_t>(intervalDays(next.stability)) * kDay;
    }
    next.lastReview = now;
    ++next.reps;
    return next;
}

} // namespace orvi::devserver
