/*
 * Loads exam papers and score tables from embedded JSON, checks them once at start-up, and serves
 * papers, marking and listening clips over HTTP. ExamBook::build validates every scale table and
 * paper. The routes then reach only published papers through startable, strip answer keys with
 * forLearner before a paper is sent, and grade answers with mark into scaled scores plus a review.
 * Starting a paper inserts an attempt row; the first submit marks it and stores scores and review,
 * and later submits return what was stored. Clip links are signed with the app key and verified on
 * the audio route.
 */
#include "exams.h"

#include "app.h"
#include "exercises.h"
#include "gated_server.h"
#include "speech.h"
#include "spoken_clips.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace orvi::devserver {

namespace {

// A NULL scores column means the attempt is not yet marked, which submit relies on; scores and
// reviews are stored as JSON text, with at most one review per attempt.
constexpr const char *kSchema = R"(
CREATE TABLE IF NOT EXISTS exam_attempts(
  id INTEGER PRIMARY KEY,
  user_id INTEGER NOT NULL,
  paper_id TEXT NOT NULL,
  started_at INTEGER NOT NULL,
  submitted_at INTEGER,
  scores TEXT
);
CREATE INDEX IF NOT EXISTS exam_attempts_user ON exam_attempts(user_id);
CREATE TABLE IF NOT EXISTS exam_reviews(
  attempt_id INTEGER PRIMARY KEY,
  review TEXT NOT NULL
);
)";

// Bounds applied by answersOf: the number of answers, the byte length of each key and the byte
// length of each answer text.
constexpr size_t kMaxAnswers = 2000;
constexpr size_t kMaxAnswerKeyBytes = 128;
constexpr size_t kMaxAnswerBytes = 64 * 1024;

// The skill order used when validating scales and when writing per-skill scores.
const std::vector<std::string> kSkills{"listening", "reading", "writing", "speaking"};

// Validation errors name where they were found; they leave build as std::invalid_argument.
[[noreturn]] void bad(const std::string &where, const std::string &what) {
    throw std::invalid_argument(where + ": " + what);
}

// Only true or the number exactly 1 publishes a paper; 1.5, "1" or a missing field do not.
bool isPublished(const Json &paper) {
    const auto it = paper.find("published");
    if (it == paper.end()) return false;
    return (it->is_boolean() && it->get<bool>()) || (it->is_number() && it->get<double>() == 1.0);
}

// Missing and non-string values both come back empty, so callers treat empty as absent.
std::string text(const Json &o, const char *key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A static empty array lets callers loop over a missing or non-array key; the returned reference
// stays valid for the program's life.
const Json &listOf(const Json &o, const char *key) {
    static const Json empty = Json::array();
    const auto it = o.find(key);
    return it != o.end() && it->is_array() ? *it : empty;
}

std::string kindOf(const Json &q) {
    const std::string k = text(q, "kind");
    return k.empty() ? "mcq" : k;
}

bool isChoice(const std::string &kind) {
    return kind == "mcq" || kind == "truefalse" || kind == "matching";
}

bool isTask(const std::string &kind) {
    return kind == "essay" || kind == "speaking";
}

// Rows are [percent, value] with percents strictly rising and the first at 0: [[0,"A"],[50,"B"]]
// passes, [[10,"A"]] fails. The value's type is not checked here.
void checkTable(const Json &table, const std::string &where) {
    if (!table.is_array() || table.empty()) bad(where, "a table has rows");
    double last = -1;
    for (const Json &row : table) {
        if (!row.is_array() || row.size() != 2 || !row[0].is_number())
            bad(where, "a row is [percent, value]");
        const double at = row[0].get<double>();
        if (at <= last) bad(where, "rows rise in percent");
        last = at;
    }
    if (table[0][0].get<double>() != 0) bad(where, "the first row starts at 0");
}

// ids is shared across every paper, so paper ids are unique over the whole book, while part and
// question ids need only be unique within one paper. The type must be a key that build stored in
// the scales.
void checkPaper(const Json &p, const Json &scales, std::set<std::string> &ids) {
    const std::string id = text(p, "id");
    if (id.empty() || id.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos)
        bad("paper", "an id of a-z, 0-9 and -");
    if (!ids.insert(id).second) bad(id, "ids are unique");
    if (!scales.contains(text(p, "type"))) bad(id, "the type has scales");
    std::set<std::string> parts, questions;
    for (const Json &s : listOf(p, "sections")) {
        const std::string skill = text(s, "skill");
        if (std::find(kSkills.begin(), kSkills.end(), skill) == kSkills.end()) bad(id, "a known skill");
        for (const Json &part : listOf(s, "parts")) {
            const std::string pid = text(part, "id");
            if (pid.empty() ||
                pid.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") != std::string::npos ||
                !parts.insert(pid).second)
                bad(id, "parts have unique ids of a-z, 0-9 and -");
            // A part with a script must produce at least one spoken piece.
            if (part.contains("script") && spokenPieces(text(part, "script")).empty())
                bad(id + "/" + pid, "the script can be spoken (letters and . , ; : ! ? ' - only)");
            for (const Json &q : listOf(part, "questions")) {
                const std::string qid = text(q, "id");
                if (qid.empty() || !questions.insert(qid).second) bad(id, "questions have unique ids");
                const std::string kind = kindOf(q);
                if (isChoice(kind)) {
                    // The key must be an integer with 0 <= key < number of options, so a choice
                    // question without options never passes.
                    const auto key = q.find("key");
                    if (key == q.end() || !key->is_number_integer() || key->get<int>() < 0 ||
                        key->get<size_t>() >= listOf(q, "options").size())
                        bad(qid, "a choice question has the key of one of its options");
                } else if (isTask(kind)) {
                    // minWords must be at least 1; maxWords, when given, must not be below it.
                    if (!q.contains("minWords") || !q["minWords"].is_number_integer() ||
                        q["minWords"].get<int>() < 1)
                        bad(qid, "a task has minWords");
                    if (q.contains("maxWords") && (!q["maxWords"].is_number_integer() ||
                                                   q["maxWords"].get<int>() < q["minWords"].get<int>()))
                        bad(qid, "a task's maxWords is at least its minWords");
                    const Json &keys = listOf(q, "keywords");
                    if (keys.empty() || !std::all_of(keys.begin(), keys.end(), [](const Json &k) {
                            return k.is_string() && !trim(k.get<std::string>()).empty();
                        }))
                        bad(qid, "a task lists its keywords");
                    if (q.contains("paragraphs") &&
                        (!q["paragraphs"].is_number_integer() || q["paragraphs"].get<int>() < 0))
                        bad(qid, "a task's paragraphs is a count");
                } else if (listOf(q, "accept").empty()) {
                    bad(qid, "a short answer lists what it accepts");
                }
            }
        }
    }
}

// An option or accepted answer as the learner reads it.
std::string shown(const Json &v) {
    // Non-string values are dumped as JSON, so 42 shows as "42" and true as "true".
    return v.is_string() ? v.get<std::string>() : v.dump();
}

std::string lowerTrim(std::string_view s) {
    return asciiLower(trim(s));
}

// As the client shows it: 990, 6.0, 6.5.
std::string formatScore(const Json &v) {
    return v.dump();
}

// The learner's answers: an object of texts, bounded in count and size.
Json answersOf(const Json &body) {
    // A missing or null field means no answers. Anything else must be an object within the bounds
    // whose values are valid UTF-8 strings, or the whole request is a 400.
    const auto it = body.find("answers");
    if (it == body.end() || it->is_null()) return Json::object();
    if (!it->is_object() || it->size() > kMaxAnswers) throw HttpError(400, "bad_request");
    for (const auto &[key, value] : it->items())
        if (key.size() > kMaxAnswerKeyBytes || !value.is_string() ||
            value.get_ref<const std::string &>().size() > kMaxAnswerBytes ||
            !isValidUtf8(value.get_ref<const std::string &>()))
            throw HttpError(400, "bad_request");
    return *it;
}

} // namespace

Json scaledScore(const Json &table, double percent) {
    // Starts from the first row's value and keeps the last row whose percent has been reached.
    // Rows rise, so that is the highest row reached. With [[0,0],[7.5,1],[50,5]], 3 of 40 (7.5)
    // gives 1 and 60 gives 5.
    Json value = table.at(0).at(1);
    for (const Json &row : table)
        // A hair of slack, so that 3 of 40 reaches the row written as 7.5 %.
        if (percent + 1e-9 >= row[0].get<double>()) value = row[1];
    return value;
}

double nearestHalf(double value) {
    // Rounds to the nearest half, halves up: 6.25 gives 6.5, 6.2 gives 6.0.
    return std::floor(value * 2 + 0.5) / 2;
}

double ieltsOverall(double mean) {
    // Quarters round up: a mean of 6.125 gives 6, 6.25 gives 6.5, 6.75 gives 7.
    const double whole = std::floor(mean);
    const double rest = mean - whole;
    if (rest < 0.25) return whole;
    if (rest < 0.75) return whole + 0.5;
    return whole + 1;
}

TaskBrief taskBrief(const Json &q, const std::string &skill) {
    // Without fields, minWords is 1 and maxWords is 0; keywords are lowered for matching.
    TaskBrief brief;
    brief.minWords = q.value("minWords", 1);
    brief.maxWords = q.value("maxWords", 0);
    for (const Json &k : listOf(q, "keywords"))
        if (k.is_string()) brief.keywords.push_back(asciiLower(k.get<std::string>()));
    // Spoken answers are not laid out in paragraphs; written ones default to one.
    brief.paragraphs = q.value("paragraphs", skill == "speaking" ? 0 : 1);
    return brief;
}

ExamBook ExamBook::build(std::string_view papersJson, std::string_view scalesJson) {
    ExamBook book;
    // Parsing with exceptions off turns malformed text into a discarded value, reported through
    // bad.
    const Json papers = Json::parse(papersJson, nullptr, false);
    const Json scales = Json::parse(scalesJson, nullptr, false);
    if (papers.is_discarded() || !papers.contains("papers") || !papers["papers"].is_array())
        bad("papers", "an object with a list of papers");
    if (scales.is_discarded() || !scales.is_object()) bad("scales", "an object by exam type");
    // Scales are checked and stored before papers because checkPaper looks up each paper's type in
    // m_scales. Keys starting with '_' are neither checked nor stored, so no paper can use them.
    for (const auto &[type, scale] : scales.items()) {
        if (type.front() == '_') continue;
        for (const std::string &skill : kSkills)
            checkTable(scale.at("skills").at(skill), type + "/" + skill);
        if (scale.contains("levels")) checkTable(scale["levels"].at("table"), type + "/levels");
        if (scale.contains("skillLevels"))
            for (const auto &[skill, table] : scale["skillLevels"].items())
                checkTable(table, type + "/" + skill + " levels");
        book.m_scales[type] = scale;
    }
    std::set<std::string> ids;
    for (const Json &p : papers["papers"]) {
        checkPaper(p, book.m_scales, ids);
        book.m_papers.push_back(p);
    }
    return book;
}

const ExamBook &ExamBook::embedded() {
    // Built on first call and kept for the program's life; an error in build escapes to that first
    // caller.
    static const ExamBook book = build(embeddedExamPapersJson(), embeddedExamScalesJson());
    return book;
}

// The type must match exactly, and unpublished papers are listed too, carrying their published
// flag.
Json ExamBook::listFor(const std::string &type) const {
    Json out = Json::array();
    for (const Json &p : m_papers) {
        if (text(p, "type") != type) continue;
        Json e{{"id", p["id"]}, {"title", p.value("title", "")}};
        for (const char *key : {"targetLevel", "timeLimitMin", "published"})
            if (p.contains(key)) e[key] = p[key];
        out.push_back(std::move(e));
    }
    return out;
}

// Paper ids are unique, so the first id match decides; an unpublished paper yields null.
const Json *ExamBook::startable(const std::string &id) const {
    for (const Json &p : m_papers)
        if (text(p, "id") == id) return isPublished(p) ? &p : nullptr;
    return nullptr;
}

// Only scripts of published papers are found; the pointer refers into the book's stored JSON.
const std::string *ExamBook::script(const std::string &paperId, const std::string &partId) const {
    const Json *paper = startable(paperId);
    if (!paper) return nullptr;
    for (const Json &s : listOf(*paper, "sections"))
        for (const Json &part : listOf(s, "parts"))
            if (text(part, "id") == partId && part.contains("script"))
                return &part["script"].get_ref<const std::string &>();
    return nullptr;
}

// Copies only display fields, so keys, accepted answers, keywords and scripts never reach the
// learner. Each part with a script gets an audioUrl from the supplied callback instead.
Json ExamBook::forLearner(
    const Json &paper,
    const std::function<std::string(const std::string &, const std::string &)> &audioLink) {
    const std::string paperId = text(paper, "id");
    Json sections = Json::array();
    for (const Json &s : listOf(paper, "sections")) {
        Json parts = Json::array();
        for (const Json &part : listOf(s, "parts")) {
            Json p{{"title", part.value("title", "")}};
            if (part.contains("instructions")) p["instructions"] = part["instructions"];
            if (part.contains("script")) p["audioUrl"] = audioLink(paperId, text(part, "id"));
            if (part.contains("passage")) p["passage"] = part["passage"];
            Json questions = Json::array();
            for (const Json &q : listOf(part, "questions")) {
                Json shown{{"id", q["id"]}};
                if (q.contains("kind")) shown["kind"] = q["kind"];
                shown["prompt"] = q.value("prompt", "");
                if (q.contains("options")) shown["options"] = q["options"];
                questions.push_back(std::move(shown));
            }
            p["questions"] = std::move(questions);
            parts.push_back(std::move(p));
        }
        sections.push_back(
            Json{{"skill", s["skill"]}, {"title", s.value("title", "")}, {"parts", std::move(parts)}});
    }
    return Json{{"id", paper["id"]}, {"title", paper.value("title", "")}, {"sections", std::move(sections)}};
}

// Every question adds 1 to its skill's possible marks. A task adds its rubric share, and any other
// question adds 1 when right; a missing answer is marked as empty text.
Json ExamBook::mark(const Json &paper, const Json &answers,
                    const std::function<int(const std::string &)> &issues) const {
    const Json &scale = m_scales.at(text(paper, "type"));
    std::map<std::string, std::pair<double, double>> earned; // skill → (marks, possible)
    Json questions = Json::array();
    Json tasks = Json::array();
    for (const Json &s : listOf(paper, "sections")) {
        const std::string skill = text(s, "skill");
        auto &[got, possible] = earned[skill];
        for (const Json &part : listOf(s, "parts"))
            for (const Json &q : listOf(part, "questions")) {
                const std::string qid = text(q, "id");
                const auto it = answers.find(qid);
                const std::string answer = it != answers.end() ? it->get<std::string>() : std::string();
                const std::string kind = kindOf(q);
                possible += 1;
                if (isTask(kind)) {
                    const RubricResult r =
                        rubricMark(answer, taskBrief(q, skill), trim(answer).empty() ? 0 : issues(answer));
                    got += r.share;
                    Json criteria = Json::array();
                    for (const Criterion &c : r.criteria)
                        criteria.push_back(Json{{"key", c.key},
                                                {"label", c.label},
                                                {"band", c.band},
                                                {"max", 5},
                                                {"feedback", c.feedbackVi}});
                    tasks.push_back(Json{{"id", qid},
                                         {"skill", skill},
                                         {"prompt", q.value("prompt", "")},
                                         {"words", r.words},
                                         {"score", scaledScore(scale["skills"][skill], 100.0 * r.share)},
                                         {"criteria", std::move(criteria)}});
                    continue;
                }
                bool right = false;
                std::string given = trim(answer), expected;
                if (isChoice(kind)) {
                    const Json &options = listOf(q, "options");
                    const int key = q["key"].get<int>();
                    // Right only when the trimmed answer is the key index as decimal text: with
                    // key 2, "2" is right and "02" is not.
                    right = given == std::to_string(key);
                    expected = shown(options[static_cast<size_t>(key)]);
                    // The learner's pick as its text; anything that is no index stays as sent.
                    if (!given.empty() && given.find_first_not_of("0123456789") == std::string::npos &&
                        given.size() < 4 && std::stoul(given) < options.size())
                        given = shown(options[std::stoul(given)]);
                } else {
                    // Short answers compare trimmed and ASCII-lowered, and an empty answer is
                    // never right.
                    const std::string folded = lowerTrim(answer);
                    for (const Json &a : listOf(q, "accept"))
                        if (a.is_string() && !folded.empty() && lowerTrim(a.get<std::string>()) == folded)
                            right = true;
                    expected = shown(listOf(q, "accept").at(0));
                }
                if (right) got += 1;
                questions.push_back(Json{{"id", qid},
                                         {"skill", skill},
                                         {"part", part.value("title", "")},
                                         {"prompt", q.value("prompt", "")},
                                         {"answer", given},
                                         {"right", expected},
                                         {"correct", right}});
            }
    }
    Json scores = Json::object();
    // label is set first so it appears among the scores; it is filled in at the end.
    scores["label"] = "";
    for (const std::string &skill : kSkills) {
        const auto it = earned.find(skill);
        // Skills with no questions in this paper get no score and so drop out of the combined
        // score too.
        if (it == earned.end() || it->second.second == 0) continue;
        scores[skill] = scaledScore(scale["skills"][skill], 100.0 * it->second.first / it->second.second);
    }
    // The combined score uses only the listed skills that have scores. "sum" stays an integer when
    // all parts are, so 495 + 400 gives 895. The quarter-up rule maps a mean of 6.375 (6.5, 6.0,
    // 7.0, 6.0) to 6.5, and any other rule rounds the mean to the nearest half.
    const Json &combine = scale.at("combine");
    const std::string key = combine.at("key");
    const std::string how = combine.at("how");
    double sum = 0;
    bool allIntegers = true;
    int n = 0;
    for (const Json &skill : combine.at("of"))
        if (scores.contains(skill.get<std::string>())) {
            const Json &v = scores[skill.get<std::string>()];
            sum += v.get<double>();
            allIntegers = allIntegers && v.is_number_integer();
            ++n;
        }
    if (n > 0) {
        if (how == "sum")
            scores[key] = allIntegers ? Json(static_cast<std::int64_t>(std::llround(sum))) : Json(sum);
        else if (how == "mean-nearest-half-quarter-up")
            scores[key] = ieltsOverall(sum / n);
        else
            scores[key] = nearestHalf(sum / n);
    }
    std::string label = scale.value("label", "");
    // Fills only the first {name} in the label with the value.
    const auto put = [&label](const std::string &name, const std::string &value) {
        const std::string mark = "{" + name + "}";
        if (const auto at = label.find(mark); at != std::string::npos) label.replace(at, mark.size(), value);
    };
    for (const auto &[k, v] : scores.items())
        if (v.is_number()) put(k, formatScore(v));
    // The level tables hold strings, read here at the skill's score; {skill.level} and {level} are
    // filled from them.
    if (scale.contains("skillLevels"))
        for (const auto &[skill, table] : scale["skillLevels"].items())
            if (scores.contains(skill))
                put(skill + ".level", scaledScore(table, scores[skill].get<double>()).get<std::string>());
    if (scale.contains("levels")) {
        const Json &levels = scale["levels"];
        const std::string by = levels.at("by");
        if (scores.contains(by))
            put("level", scaledScore(levels["table"], scores[by].get<double>()).get<std::string>());
    }
    scores["label"] = label;
    return Json{{"scores", std::move(scores)},
                {"review", Json{{"questions", std::move(questions)}, {"tasks", std::move(tasks)}}}};
}

// Loads the book and creates the tables before any route is added. The routes keep the book by
// reference, since it is a static that lives for the program.
void ExamRoutes::install(App &app, httplib::Server &svr) {
    // Built here, at start-up: a bad paper or table stops the service before it listens.
    const ExamBook &book = ExamBook::embedded();
    {
        auto lease = app.db().acquire();
        lease->exec(kSchema);
    }
    App *a = &app;

    svr.Get(
        "/v1/exams", app.authed([&book](const httplib::Request &req, httplib::Response &res, std::int64_t) {
            // The type is trimmed and lowered before the exact match in listFor.
            sendJson(res, 200, Json{{"papers", book.listFor(asciiLower(trim(req.get_param_value("type"))))}});
        }));

    // A new attempt row is written on every start, with no scores until submit.
    svr.Post(R"(/v1/exams/([a-z0-9-]{1,64})/start)", app.authed([a, &book](const httplib::Request &req,
                                                                           httplib::Response &res,
                                                                           std::int64_t user) {
        const Json *paper = book.startable(req.matches[1].str());
        if (!paper) throw HttpError(404, "not_found");
        std::int64_t id = 0;
        {
            auto lease = a->db().acquire();
            auto st =
                lease->prepare("INSERT INTO exam_attempts(user_id, paper_id, started_at) VALUES(?, ?, ?)");
            st.bind(1, user).bind(2, text(*paper, "id")).bind(3, a->clock().now());
            st.run();
            id = lease->lastInsertId();
        }
        // The media player sends no token: each clip link carries its own permission.
        const auto link = [a](const std::string &paperId, const std::string &partId) {
            // The signed text "audio:exam:" plus paper/part is the one the audio route verifies.
            const std::string what = paperId + "/" + partId;
            return a->m_baseUrl + "/audio/exam/" + what + ".wav?sig=" + a->m_key.sign("audio:exam:" + what);
        };
        sendJson(res, 200, Json{{"paper", ExamBook::forLearner(*paper, link)}, {"attemptId", idText(id)}});
    }));

    svr.Post(
        R"(/v1/exams/attempt/([^/]{1,64})/submit)",
        app.authed([a, &book](const httplib::Request &req, httplib::Response &res, std::int64_t user) {
            // The body is checked before the id, so a bad body gives 400 even for an unknown
            // attempt.
            const Json answers = answersOf(parseObjectBody(req));
            const auto id = parseId(req.matches[1].str());
            if (!id) throw HttpError(404, "not_found");
            auto lease = a->db().acquire();
            std::string paperId;
            std::optional<std::string> stored, review;
            // Run again after marking, so the reply carries whatever is stored, including a result
            // that a racing submit stored first.
            const auto read = [&] {
                auto st =
                    lease->prepare("SELECT a.paper_id, a.scores, r.review FROM exam_attempts a LEFT JOIN "
                                   "exam_reviews r ON r.attempt_id = a.id WHERE a.id = ? AND a.user_id = ?");
                st.bind(1, *id).bind(2, user);
                // Another learner's attempt is as unknown as one that never was.
                if (!st.step()) throw HttpError(404, "not_found");
                paperId = st.text(0);
                stored = st.optText(1);
                review = st.optText(2);
            };
            read();
            if (!stored) {
                const Json *paper = book.startable(paperId);
                if (!paper) throw HttpError(404, "not_found");
                GrammarChecker *checker = a->m_grammar.get();
                // Without a grammar checker every answer counts 0 issues; text is cut to the
                // checker's character limit.
                const auto issues = [checker](const std::string &t) {
                    if (!checker) return 0;
                    return static_cast<int>(checker->check(t.substr(0, GrammarChecker::kMaxChars)).size());
                };
                const Json marked = book.mark(*paper, answers, issues);
                // Marked once: a submission racing this one keeps whichever came first.
                auto st = lease->prepare(
                    "UPDATE exam_attempts SET scores = ?, submitted_at = ? WHERE id = ? AND scores IS NULL");
                st.bind(1, marked["scores"].dump()).bind(2, a->clock().now()).bind(3, *id);
                st.run();
                // Only the submission that marked the attempt keeps its review.
                if (lease->changes() > 0) {
                    auto keep =
                        lease->prepare("INSERT OR IGNORE INTO exam_reviews(attempt_id, review) VALUES(?, ?)");
                    keep.bind(1, *id).bind(2, marked["review"].dump());
                    keep.run();
                }
                read();
            }
            // After the second read stored is normally set; "{}" covers a row that still has none.
            Json out{{"scores", Json::parse(stored.value_or("{}"))}};
            // Attempts marked before reviews were kept have none.
            if (review) out["review"] = Json::parse(*review);
            sendJson(res, 200, out);
        }));

    svr.Get(R"(/v1/audio/exam/([a-z0-9-]{1,64})/([a-z0-9-]{1,64})\.wav)",
            app.open([a, &book](const httplib::Request &req, httplib::Response &res) {
                const std::string paperId = req.matches[1].str(), partId = req.matches[2].str();
                // The signature is checked before the paper, so a bad link gives 401 even for an
                // unknown part.
                if (!a->m_key.verify("audio:exam:" + paperId + "/" + partId, req.get_param_value("sig")))
                    throw HttpError(401, "unauthorized");
                const std::string *script = book.script(paperId, partId);
                if (!script) throw HttpError(404, "not_found");
                const auto dir = a->m_cfg.dataDir / "audio" / "exam";
                std::error_code ec;
                std::filesystem::create_directories(dir, ec);
                // The file is named by a digest of the script, so parts with the same script share
                // one clip.
                const auto file = dir / (toHex(tokenDigest(*script)).substr(0, 32) + ".wav");
                if (!makeSpokenClip(a->m_cfg.executable, *script, file))
                    throw HttpError(503, "audio_unavailable");
                sendClip(req, res, readFile(file));
            }));

    // The web site's two practice pages, self-contained, for any browser.
    const auto page = [&app](std::string_view html) {
        // The pages may run only their own inline script and style and show data: images; no-cache
        // makes the browser revalidate each load.
        return app.open([html](const httplib::Request &, httplib::Response &res) {
            res.set_header("Cache-Control", "no-cache");
            res.set_header(
                "Content-Security-Policy",
                "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:");
            res.set_content(std::string(html), "text/html; charset=utf-8");
        });
    };
    svr.Get("/orvi/web/aptis-game.html", page(embeddedAptisGamePage()));
    svr.Get("/orvi/web/aptis-ws.html", page(embeddedAptisWritingSpeakingPage()));
}

} // namespace orvi::devserver
