#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvi::devserver {

// What a written or spoken task asks for, as the paper states it.
struct TaskBrief {
    int minWords = 1;
    int maxWords = 0; // 0: no upper limit
    // Words the answer is expected to use; "a|b" accepts either. A word matches when the answer
    // has a word that starts with it, so "recommend" is found in "recommended".
    std::vector<std::string> keywords;
    // Paragraphs a well-built answer has; 0 for a spoken answer, where only linking counts.
    int paragraphs = 1;
};

// One criterion of the rubric: a band from 0 to 5 in halves, and one line of advice.
struct Criterion {
    std::string key; // task, accuracy, range, organisation
    std::string label;
    double band = 0;
    std::string feedbackVi;
};

struct RubricResult {
    int words = 0;
    int distinct = 0;
    int sentences = 0;
    int paragraphs = 0;
    int linking = 0;                  // distinct linking words and phrases used
    std::vector<std::string> missing; // key words not found
    std::vector<Criterion> criteria;  // task, accuracy, range, organisation
    // Between 0 and 1: the mean band over 5, held down by the task band, so that a fluent
    // answer to another question stays low.
    double share = 0;
};

// Marks `text` against `brief`; `issues` is the writing checker's count of findings in it.
RubricResult rubricMark(std::string_view text, const TaskBrief &brief, int issues);

// The words of a text (letters, digits and inner apostrophes or hyphens), lower case.
std::vector<std::string> rubricWords(std::string_view text);

} // namespace orvi::devserver
