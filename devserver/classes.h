#pragma once

#include "app.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvi::devserver {

// A question of a class test as stored, with its answer key.
struct ClassQuestion {
    std::int64_t id = 0;
    std::string kind; // "mcq", "truefalse", "fill" or "open"
    std::string prompt;
    Json options = Json::array(); // the choices of an mcq question
    // mcq {"correct": 1}; truefalse {"correct": true}; fill {"accept": ["cold", ...]};
    // open {"keywords": ["river", ...], "minWords": 30}
    Json key = Json::object();
    double points = 1;
};

// One answer marked: its points and a line for the learner.
struct GradedAnswer {
    double points = 0;
    std::string feedback;
};

// Marks one answer. Choices and true/false compare exactly; a fill answer matches an accepted
// one with case folded and white space collapsed; an open answer earns half its points by its
// length against minWords and half by the keywords it uses (all of them by length when there
// are none), in steps of half a point.
GradedAnswer gradeAnswer(const ClassQuestion &question, const std::string &answer);

// A question from a teacher's file: {kind, prompt, points, options, answer | accept |
// keywords, minWords}. Throws std::invalid_argument saying what is wrong.
ClassQuestion questionFromTeacher(const Json &written);

// Teachers' classes with their materials, word sets and tests, kept in tables of their own that
// are made when first needed. A light view over the service: make one wherever it is used.
class ClassBook {
public:
    // A timed test may be submitted this long after its deadline: the answer was on its way.
    static constexpr std::int64_t kGraceSeconds = 30;
    // Wrong join codes allowed per account in the window, so codes cannot be guessed in bulk.
    static constexpr AttemptLimit kJoinLimit{20, 600};

    explicit ClassBook(App &app) : m_app(app) {}

    static void ensureSchema(Connection &c);
    void install(httplib::Server &svr);

    // The teacher's side; each returns the new row's id.
    struct Created {
        std::int64_t id;
        std::string code;
    };
    Created createClass(const std::string &name, std::int64_t teacher, const std::string &teacherName,
                        std::optional<std::string> code = std::nullopt,
                        std::optional<int> capacity = std::nullopt);
    std::int64_t addMaterial(std::int64_t classId, const std::string &title,
                             const std::optional<std::string> &body, const std::optional<std::string> &url);
    // The words go into the review deck of every member at once, and of each learner who joins later.
    std::int64_t assignWords(std::int64_t classId, const std::string &title,
                             const std::vector<std::pair<std::string, std::string>> &terms);
    // A test of a class, or (with classId 0 and a course) a course's quiz. A deadline is fixed
    // (epoch seconds) or runs `minutes` from when each learner first opens the test.
    struct NewTest {
        std::int64_t classId = 0;
        std::optional<std::int64_t> courseId;
        std::string title;
        std::string type = "quiz";
        std::optional<std::int64_t> deadline;
        std::optional<int> minutes;
        std::vector<ClassQuestion> questions;
    };
    std::int64_t addTest(const NewTest &test);
    void setArchived(std::int64_t classId, bool archived);
    // The demo class of --demo, made once; its join code is printed on every start.
    void seedDemo();

private:
    App &m_app;
};

// `orvi-devserver class ...`: the teacher's sub-commands on a data folder. Returns the exit
// status.
int runClassCommand(int argc, char **argv);

} // namespace orvi::devserver
