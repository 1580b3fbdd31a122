#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvi::devserver {

// FSRS-5 memory model with its published default parameters.
enum class Grade { Again = 1, Hard = 2, Good = 3, Easy = 4 };
enum class CardState { New = 0, Learning = 1, Review = 2, Relearning = 3 };

std::optional<Grade> gradeFromCode(std::string_view code); // "forgot", "hard", "ok", "easy"
const char *stateName(CardState s);

struct CardMemory {
    CardState state = CardState::New;
    double stability = 0;
    double difficulty = 0;
    std::int64_t due = 0;
    std::optional<std::int64_t> lastReview;
    int reps = 0;
    int lapses = 0;
};

class Fsrs {
public:
    static constexpr std::array<double, 19> kDefaultWeights = {
        0.40255, 1.18385, 3.173, 15.69105, 7.1949, 0.5345, 1.4604, 0.0046,  1.54575, 0.1192,
        1.01925, 1.9395,  0.11,  0.29605,  2.2698, 0.2315, 2.9898, 0.51655, 0.6621};
    static constexpr double kDecay = -0.5;
    static constexpr double kFactor = 19.0 / 81.0; // 0.9^(1/DECAY) - 1
    // A forgotten card comes back after one short learning step, well inside the
    // "under 10 minutes" that the review screen promises for "forgot".
    static constexpr std::int64_t kLearningStepSeconds = 60;

    double desiredRetention = 0.9;
    int maximumIntervalDays = 36500;

    // The card after grade `g` at time `now` (epoch seconds).
    CardMemory review(const CardMemory &card, Grade g, std::int64_t now) const;

    double initialStability(Grade g) const;
    double initialDifficulty(Grade g) const;
    double retrievability(double elapsedDays, double stability) const;
    double nextDifficulty(double d, Grade g) const;
    double recallStability(double d, double s, double r, Grade g) const;
    double forgetStability(double d, double s, double r) const;
    double shortTermStability(double s, Grade g) const;
    int intervalDays(double stability) const;

private:
    const std::array<double, 19> &w = kDefaultWeights;
};

} // namespace orvi::devserver
