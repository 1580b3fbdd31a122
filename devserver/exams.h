#pragma once

#include "http_util.h"
#include "rubric.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace orvi::devserver {

class App;

// The value of the last row [percent, score] of `table` whose percent `percent` reaches; the
// score keeps its kind (an integer scale stays integer, a band stays a real number).
Json scaledScore(const Json &table, double percent);
// The mean of IELTS bands as IELTS reports it: to the nearest half, a quarter rounding up.
double ieltsOverall(double mean);
// To the nearest half, halfway values (a quarter) rounding up.
double nearestHalf(double value);

// The brief of a written or spoken task as the paper gives it.
TaskBrief taskBrief(const Json &question, const std::string &skill);

// The mock-exam papers and each exam's scales, from the data files compiled into the service.
class ExamBook {
public:
    // Throws std::invalid_argument naming what is wrong in the data.
    static ExamBook build(std::string_view papersJson, std::string_view scalesJson);
    static const ExamBook &embedded();

    // Every paper of one exam type as the list shows it, published or not, in the file's order.
    Json listFor(const std::string &type) const;
    // A paper that may be started (published 1 or true), or nullptr.
    const Json *startable(const std::string &id) const;
    // The paper as the learner sees it: no keys, no listening scripts; each listening part
    // gets the clip address that `audioLink(paperId, partId)` gives.
    static Json
    forLearner(const Json &paper,
               const std::function<std::string(const std::string &, const std::string &)> &audioLink);
    // The listening script of one part, or nullptr.
    const std::string *script(const std::string &paperId, const std::string &partId) const;
    // Marks `answers` (question id → text) on the paper's exam scale; `issues` counts the
    // writing checker's findings in a text. Gives {scores, review}: the review lists every
    // objective question with the answer given and the right one, and each task's rubric.
    Json mark(const Json &paper, const Json &answers,
              const std::function<int(const std::string &)> &issues) const;

private:
    Json m_papers = Json::array();
    Json m_scales = Json::object();
};

// Mock exams: the papers by exam type, starting an attempt and marking it, the listening clips,
// and the two Aptis practice pages of the web site.
class ExamRoutes {
public:
    static void install(App &app, httplib::Server &svr);
};

std::string_view embeddedExamPapersJson();
std::string_view embeddedExamScalesJson();
std::string_view embeddedAptisGamePage();
std::string_view embeddedAptisWritingSpeakingPage();

} // namespace orvi::devserver
