#pragma once

#include <vector>

namespace orvi::devserver {

// The service's own self-study courses, compiled in. Quiz questions are written as a teacher
// writes them (see questionFromTeacher).
struct CourseLessonSeed {
    const char *title;
    const char *type; // "video", "reading", "vocab" or "quiz"
    const char *url = nullptr;
    const char *body = nullptr;
    // vocab: "term=meaning" lines; quiz: a JSON list of questions.
    const char *payload = nullptr;
};

struct CourseModuleSeed {
    const char *title;
    // Days after enrolment before the chapter opens.
    int unlockAfterDays = 0;
    std::vector<CourseLessonSeed> lessons;
};

struct CourseCommentSeed {
    int module;
    int lesson;
    int author; // index into courseCommentAuthors()
    const char *body;
    int hoursAgo;
};

struct CourseSeed {
    const char *slug;
    const char *title;
    const char *subtitle;
    const char *level;
    const char *durationText;
    const char *description;
    std::vector<const char *> outcomes;
    double ratingAvg;
    int ratingCount;
    std::vector<CourseModuleSeed> modules;
    std::vector<CourseCommentSeed> comments;
};

struct CommentAuthorSeed {
    const char *email;
    const char *fullName;
};

const std::vector<CourseSeed> &courseSeeds();
const std::vector<CommentAuthorSeed> &courseCommentAuthors();

} // namespace orvi::devserver
