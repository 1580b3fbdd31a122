/*
 * Runs classes for learners: join codes, memberships, teachers' word sets and materials, and timed
 * tests with server-side grading. ClassBook::install makes the tables, then registers the
 * /v1/class routes behind the App's authed wrapper. The teacher methods createClass, addMaterial,
 * assignWords, addTest and setArchived are called directly, and each makes the tables first.
 * Joining by code adds a membership and saves the class's words into the learner's list; a test is
 * opened (starting any time limit), then submitted once, graded by gradeAnswer and stored. A test
 * belongs either to a class (access by membership) or to a course (access by enrolment).
 */
#include "classes.h"
#include "courses.h"

#include "text_fold.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace orvi::devserver {

namespace {

// Bounds each answer text read by optString on submit.
constexpr size_t kMaxAnswerBytes = 20000;
// A submit whose answers array is longer than this is refused with 400.
constexpr size_t kMaxAnswers = 500;
// Bounds the join code as sent, before it is trimmed and upper-cased.
constexpr size_t kMaxCodeBytes = 64;
// Join codes leave out 0/O and 1/I, which learners copy wrongly from a board.
constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// 32 letters over 6 places give 32^6 = 1,073,741,824 codes. Because 256 is a multiple of 32, each
// random byte mod 32 gives every letter equal odds.
constexpr int kCodeLength = 6;

// Own tables, made if missing: the service's migrations stay as they are.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS classes(
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    teacher_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    teacher_name TEXT NOT NULL,
    code TEXT NOT NULL UNIQUE,
    capacity INTEGER,
    archived INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS class_members(
    class_id INTEGER NOT NULL REFERENCES classes(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    joined_at INTEGER NOT NULL,
    PRIMARY KEY(class_id, user_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS class_members_by_user ON class_members(user_id, joined_at);
CREATE TABLE IF NOT EXISTS class_materials(
    id INTEGER PRIMARY KEY,
    class_id INTEGER NOT NULL REFERENCES classes(id) ON DELETE CASCADE,
    title TEXT NOT NULL,
    body TEXT,
    url TEXT
);
CREATE INDEX IF NOT EXISTS class_materials_by_class ON class_materials(class_id, id);
CREATE TABLE IF NOT EXISTS class_word_sets(
    id INTEGER PRIMARY KEY,
    class_id INTEGER NOT NULL REFERENCES classes(id) ON DELETE CASCADE,
    title TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS class_word_sets_by_class ON class_word_sets(class_id, id);
CREATE TABLE IF NOT EXISTS class_set_terms(
    id INTEGER PRIMARY KEY,
    set_id INTEGER NOT NULL REFERENCES class_word_sets(id) ON DELETE CASCADE,
    term TEXT NOT NULL,
    meaning_vi TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS class_set_terms_by_set ON class_set_terms(set_id, id);
-- A test belongs to a class, or (class_id NULL) is the quiz of a course.
CREATE TABLE IF NOT EXISTS class_tests(
    id INTEGER PRIMARY KEY,
    class_id INTEGER REFERENCES classes(id) ON DELETE CASCADE,
    course_id INTEGER,
    title TEXT NOT NULL,
    type TEXT NOT NULL DEFAULT 'quiz',
    deadline_at INTEGER,
    time_limit INTEGER,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS class_tests_by_class ON class_tests(class_id, id);
CREATE TABLE IF NOT EXISTS class_questions(
    id INTEGER PRIMARY KEY,
    test_id INTEGER NOT NULL REFERENCES class_tests(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    prompt TEXT NOT NULL,
    options TEXT NOT NULL DEFAULT '[]',
    answer_key TEXT NOT NULL DEFAULT '{}',
    points REAL NOT NULL
);
CREATE INDEX IF NOT EXISTS class_questions_by_test ON class_questions(test_id, id);
-- When each learner first opened a test: a time limit runs from there.
CREATE TABLE IF NOT EXISTS class_test_opens(
    test_id INTEGER NOT NULL REFERENCES class_tests(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    opened_at INTEGER NOT NULL,
    PRIMARY KEY(test_id, user_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS class_submissions(
    id INTEGER PRIMARY KEY,
    test_id INTEGER NOT NULL REFERENCES class_tests(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    submitted_at INTEGER NOT NULL,
    score REAL NOT NULL,
    max_score REAL NOT NULL,
    result TEXT NOT NULL,
    UNIQUE(test_id, user_id)
);
)sql";

// Whole numbers go out as integers (5, not 5.0), halves as they are.
Json number(double v) {
    // 2.5 stays 2.5, NaN and infinity pass as doubles, and the 9e15 bound stays below 2^53, past
    // which doubles no longer hold every integer.
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 9e15) return static_cast<std::int64_t>(v);
    return v;
}

// Only a–z change; all other bytes, UTF-8 included, pass as they are. This lets "abc234" match a
// stored "ABC234".
std::string asciiUpper(std::string s) {
    for (char &ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

// Letters and digits kept, everything else a space; folded, so "River," finds "river".
std::string wordsOf(const std::string &text) {
    std::string out = foldCase(text);
    for (char &ch : out) {
        const auto u = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up are kept, so the letters of UTF-8 words survive while ASCII
        // punctuation splits words.
        if (u < 0x80 && !std::isalnum(u)) ch = ' ';
    }
    // The padding means a padded keyword is found only where it starts and ends at a space in the
    // answer: " river " is not found in " rivers ".
    return " " + termKey(out) + " ";
}

int wordCount(const std::string &text) {
    // Tokens are split on whitespace only, so "Hi , there" counts 3.
    std::istringstream in(text);
    std::string w;
    int n = 0;
    while (in >> w)
        ++n;
    return n;
}

std::string joined(const std::vector<std::string> &items) {
    std::string out;
    for (const auto &s : items)
        out += (out.empty() ? "" : ", ") + s;
    return out;
}

double halfSteps(double v) {
    // Rounds to the nearest half, halves away from zero: 1.2 → 1.0, 1.25 → 1.5, 1.3 → 1.5.
    return std::round(v * 2) / 2;
}

std::string newCode() {
    const std::string bytes = randomBytes(kCodeLength);
    std::string code;
    for (unsigned char b : bytes)
        code += kCodeAlphabet[b % kCodeAlphabet.size()];
    return code;
}

struct ClassRow {
    std::int64_t id = 0;
    std::string name;
    std::int64_t teacher = 0;
    std::string teacherName;
    bool archived = false;
    std::optional<std::int64_t> capacity;
};

constexpr const char *kClassColumns = "id, name, teacher_id, teacher_name, archived, capacity";

// Reads by position, so every SELECT feeding it lists id, name, teacher_id, teacher_name,
// archived, capacity in that order; any nonzero archived is true.
ClassRow classRow(const Statement &st) {
    return {st.int64(0), st.text(1), st.int64(2), st.text(3), st.int64(4) != 0, st.optInt64(5)};
}

Json classJson(const ClassRow &c) {
    // teacher_id and capacity stay on the server, and archived goes out as 0 or 1.
    return {
        {"id", idText(c.id)}, {"name", c.name}, {"teacher", c.teacherName}, {"archived", c.archived ? 1 : 0}};
}

std::optional<ClassRow> findClass(Connection &c, std::int64_t id) {
    auto st =
        c.prepare("SELECT id, name, teacher_id, teacher_name, archived, capacity FROM classes WHERE id = ?");
    st.bind(1, id);
    if (!st.step()) return std::nullopt;
    return classRow(st);
}

bool isMember(Connection &c, std::int64_t classId, std::int64_t user) {
    auto st = c.prepare("SELECT 1 FROM class_members WHERE class_id = ? AND user_id = ?");
    st.bind(1, classId).bind(2, user);
    return st.step();
}

// The class a member may see; any other is not there at all.
ClassRow memberClass(Connection &c, std::int64_t classId, std::int64_t user) {
    auto found = findClass(c, classId);
    // Only a class_members row gives access; a class's teacher_id alone does not, and join refuses
    // the teacher. A class that is not the user's gives the same 404 as a missing id.
    if (!found || !isMember(c, classId, user)) throw HttpError(404, "not_found");
    return *found;
}

// A learner enrolled in a course may take its quizzes; enrolments are the courses routes'
// table, which may not exist yet.
bool enrolledInCourse(Connection &c, std::int64_t user, std::int64_t course) {
    {
        // sqlite_master is checked first so that a missing table reads as not enrolled instead of
        // failing the query.
        auto st =
            c.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'course_enrolments'");
        if (!st.step()) return false;
    }
    auto st = c.prepare("SELECT 1 FROM course_enrolments WHERE course_id = ? AND user_id = ?");
    st.bind(1, course).bind(2, user);
    return st.step();
}

// deadlineAt is epoch seconds; timeLimit is in seconds (addTest stores minutes × 60).
struct TestRow {
    std::int64_t id = 0;
    std::optional<std::int64_t> classId;
    std::optional<std::int64_t> courseId;
    std::string title;
    std::string type;
    std::optional<std::int64_t> deadlineAt;
    std::optional<std::int64_t> timeLimit;
};

constexpr const char *kTestColumns = "id, class_id, course_id, title, type, deadline_at, time_limit";

// Positions follow the class_tests SELECTs: id, class_id, course_id, title, type, deadline_at,
// time_limit.
TestRow testRow(const Statement &st) {
    return {st.int64(0), st.optInt64(1), st.optInt64(2), st.text(3),
            st.text(4),  st.optInt64(5), st.optInt64(6)};
}

// A test its class's members, or its course's learners, may take; any other is not there, and
// a course's quiz in a chapter still locked is 423.
TestRow takeableTest(Connection &c, std::int64_t testId, std::int64_t user, std::int64_t now) {
    auto st =
        c.prepare("SELECT id, class_id, course_id, title, type, deadline_at, time_limit FROM class_tests "
                  "WHERE id = ?");
    st.bind(1, testId);
    if (!st.step()) throw HttpError(404, "not_found");
    const TestRow t = testRow(st);
    const bool allowed =
        t.classId ? isMember(c, *t.classId, user) : t.courseId && enrolledInCourse(c, user, *t.courseId);
    if (!allowed) throw HttpError(404, "not_found");
    // The lock check comes after the access check, so someone without access sees 404, never 423.
    if (t.courseId) requireQuizOpen(c, t.id, user, now);
    return t;
}

std::optional<std::int64_t> openedAt(Connection &c, std::int64_t testId, std::int64_t user) {
    auto st = c.prepare("SELECT opened_at FROM class_test_opens WHERE test_id = ? AND user_id = ?");
    st.bind(1, testId).bind(2, user);
    if (!st.step()) return std::nullopt;
    return st.int64(0);
}

// The learner's deadline in epoch seconds: fixed, or the time limit from the first opening.
std::optional<std::int64_t> deadlineFor(const TestRow &t, std::optional<std::int64_t> opened) {
    // A fixed deadline wins. Otherwise, opened at 1000 with a limit of 1800 gives 2800; a
    // time-limited test not yet opened has no deadline.
    if (t.deadlineAt) return t.deadlineAt;
    if (t.timeLimit && opened) return *opened + *t.timeLimit;
    return std::nullopt;
}

std::vector<ClassQuestion> questionsOf(Connection &c, std::int64_t testId) {
    auto st = c.prepare("SELECT id, kind, prompt, options, answer_key, points FROM class_questions "
                        "WHERE test_id = ? ORDER BY id");
    st.bind(1, testId);
    std::vector<ClassQuestion> out;
    while (st.step()) {
        ClassQuestion q;
        q.id = st.int64(0);
        q.kind = st.text(1);
        q.prompt = st.text(2);
        // Parsing with exceptions off gives a discarded value for malformed stored text; it
        // becomes an empty list or object, so the question grades as wrong instead of failing the
        // request.
        q.options = Json::parse(st.text(3), nullptr, false);
        if (!q.options.is_array()) q.options = Json::array();
        q.key = Json::parse(st.text(4), nullptr, false);
        if (!q.key.is_object()) q.key = Json::object();
        q.points = st.real(5);
        out.push_back(std::move(q));
    }
    return out;
}

double maxScoreOf(const std::vector<ClassQuestion> &questions) {
    // An empty test totals 0.
    double total = 0;
    for (const auto &q : questions)
        total += q.points;
    return total;
}

// Terms of every word set of a class.
std::vector<std::pair<std::string, std::string>> classTerms(Connection &c, std::int64_t classId) {
    // Ordered by set and then by term, so terms are saved into a learner's list in the order they
    // were assigned.
    auto st = c.prepare("SELECT t.term, t.meaning_vi FROM class_set_terms t JOIN class_word_sets s ON s.id = "
                        "t.set_id WHERE s.class_id = ? ORDER BY s.id, t.id");
    st.bind(1, classId);
    std::vector<std::pair<std::string, std::string>> out;
    while (st.step())
        out.emplace_back(st.text(0), st.text(1));
    return out;
}

std::vector<std::int64_t> membersOf(Connection &c, std::int64_t classId) {
    auto st = c.prepare("SELECT user_id FROM class_members WHERE class_id = ? ORDER BY joined_at");
    st.bind(1, classId);
    std::vector<std::int64_t> out;
    while (st.step())
        out.push_back(st.int64(0));
    return out;
}

} // namespace

GradedAnswer gradeAnswer(const ClassQuestion &q, const std::string &answer) {
    // A blank or all-space answer scores 0 for every kind.
    const std::string given = trim(answer);
    if (given.empty()) return {0, "Chưa trả lời."};
    if (q.kind == "mcq") {
        const Json correct = q.key.value("correct", Json());
        // The key holds the option's position; a missing or non-integer key gives −1, which no
        // answer can match.
        const auto index = correct.is_number_integer() ? correct.get<std::int64_t>() : -1;
        // The answer must be the decimal text of that position: "1" matches key 1, but "01" does
        // not.
        const bool right = index >= 0 && given == std::to_string(index);
        if (right) return {q.points, "Đúng."};
        std::string shown;
        // The option's text is shown only when the key is in range and names a text option.
        if (index >= 0 && static_cast<size_t>(index) < q.options.size() && q.options[index].is_string())
            shown = q.options[index].get<std::string>();
        return {0, shown.empty() ? "Chưa đúng." : "Chưa đúng. Đáp án: " + shown + "."};
    }
    if (q.kind == "truefalse") {
        const Json correct = q.key.value("correct", Json());
        if (!correct.is_boolean()) return {0, "Chưa đúng."};
        const bool truth = correct.get<bool>();
        // Exact and case-sensitive: "True" is wrong.
        if (given == (truth ? "true" : "false")) return {q.points, "Đúng."};
        return {0, std::string("Chưa đúng. Đáp án: ") + (truth ? "Đúng." : "Sai.")};
    }
    if (q.kind == "fill") {
        const Json accept = q.key.value("accept", Json::array());
        // Both sides go through termKey before comparing, and the first accepted text is the one
        // shown on a miss.
        const std::string mine = termKey(given);
        std::string first;
        for (const Json &a : accept) {
            if (!a.is_string()) continue;
            if (first.empty()) first = a.get<std::string>();
            if (termKey(a.get<std::string>()) == mine) return {q.points, "Đúng."};
        }
        return {0, first.empty() ? "Chưa đúng." : "Chưa đúng. Đáp án: " + first + "."};
    }
    // Open answers: length and keywords, as the README's rubric says.
    std::vector<std::string> keywords;
    for (const Json &k : q.key.value("keywords", Json::array()))
        if (k.is_string() && !trim(k.get<std::string>()).empty())
            keywords.push_back(trim(k.get<std::string>()));
    // Negative values clamp to 0, which makes the length part full marks.
    const int minWords = std::max(0, q.key.value("minWords", 0));
    const int words = wordCount(given);
    // With no keywords, length carries all the weight; otherwise it carries half and keywords the
    // other half.
    const double lengthShare = keywords.empty() ? 1.0 : 0.5;
    const double lengthPart = minWords == 0 ? 1.0 : std::min(1.0, double(words) / minWords);
    const std::string text = wordsOf(given);
    std::vector<std::string> found, missing;
    for (const auto &k : keywords)
        (text.find(wordsOf(k)) != std::string::npos ? found : missing).push_back(k);
    const double keywordPart = keywords.empty() ? 0.0 : double(found.size()) / double(keywords.size());
    // 4 points, minWords 50, 30 words, 2 of 3 keywords: 0.5 × 0.6 + 0.5 × 0.667 = 0.633, × 4 =
    // 2.53, rounded to 2.5. The cap matters for odd points: a full 1.3 rounds to 1.5 and is cut
    // back to 1.3.
    const double points = std::min(
        q.points, halfSteps(q.points * (lengthShare * lengthPart + (1 - lengthShare) * keywordPart)));
    // With minWords 0, every non-blank answer counts as long enough.
    std::string feedback = words >= minWords ? "Đủ độ dài (" + std::to_string(words) + " từ)."
                                             : "Cần ít nhất " + std::to_string(minWords) + " từ, bài có " +
                                                   std::to_string(words) + " từ.";
    if (!found.empty()) feedback += " Có ý: " + joined(found) + ".";
    if (!missing.empty()) feedback += " Thiếu ý: " + joined(missing) + ".";
    return {points, feedback};
}

ClassQuestion questionFromTeacher(const Json &written) {
    // Each rule broken throws invalid_argument with a message for the teacher; kind defaults to
    // open and points to 1.
    if (!written.is_object()) throw std::invalid_argument("a question is an object");
    ClassQuestion q;
    q.kind = written.value("kind", std::string("open"));
    q.prompt = written.value("prompt", std::string());
    if (q.prompt.empty()) throw std::invalid_argument("a question needs its prompt");
    const Json points = written.value("points", Json(1));
    // Zero, negatives and numbers sent as text are refused.
    if (!points.is_number() || points.get<double>() <= 0)
        throw std::invalid_argument("points are a positive number");
    q.points = points.get<double>();
    if (q.kind == "mcq") {
        q.options = written.value("options", Json::array());
        if (!q.options.is_array() || q.options.size() < 2)
            throw std::invalid_argument("mcq needs two options or more");
        for (const Json &o : q.options)
            if (!o.is_string()) throw std::invalid_argument("options are texts");
        const Json answer = written.value("answer", Json());
        // The answer is a position from 0 up to one less than the option count; with three
        // options, 3 is refused.
        if (!answer.is_number_integer() || answer.get<std::int64_t>() < 0 ||
            answer.get<std::int64_t>() >= std::int64_t(q.options.size()))
            throw std::invalid_argument("mcq answer is the position of an option, from 0");
        q.key = {{"correct", answer}};
    } else if (q.kind == "truefalse") {
        const Json answer = written.value("answer", Json());
        if (!answer.is_boolean()) throw std::invalid_argument("truefalse answer is true or false");
        q.key = {{"correct", answer}};
    } else if (q.kind == "fill") {
        // "accept" wins over "answer", and a single text becomes a one-item list.
        Json accept = written.contains("accept") ? written["accept"] : written.value("answer", Json());
        if (accept.is_string()) accept = Json::array({accept});
        if (!accept.is_array() || accept.empty())
            throw std::invalid_argument("fill needs the accepted answers");
        for (const Json &a : accept)
            if (!a.is_string()) throw std::invalid_argument("accepted answers are texts");
        q.key = {{"accept", accept}};
    } else if (q.kind == "open") {
        const Json keywords = written.value("keywords", Json::array());
        // Only the list itself is checked; gradeAnswer later skips items that are not texts or are
        // blank.
        if (!keywords.is_array()) throw std::invalid_argument("keywords are a list");
        const Json minWords = written.value("minWords", Json(0));
        if (!minWords.is_number_integer() || minWords.get<std::int64_t>() < 0)
            throw std::invalid_argument("minWords is a whole number");
        q.key = {{"keywords", keywords}, {"minWords", minWords}};
    } else {
        throw std::invalid_argument("kind is mcq, truefalse, fill or open");
    }
    return q;
}

void ClassBook::ensureSchema(Connection &c) {
    // Every table and index is made IF NOT EXISTS, so repeated calls do nothing new; the teacher
    // methods call it so they work before install runs.
    c.exec(kSchema);
}

void ClassBook::install(httplib::Server &svr) {
    {
        auto lease = m_app.db().acquire();
        ensureSchema(*lease);
    }
    // Handlers keep this pointer, so the App must outlive the server.
    App *app = &m_app;

    svr.Get("/v1/class/mine", app->authed([app](const httplib::Request &, httplib::Response &res,
                                                std::int64_t user) {
        auto lease = app->db().acquire();
        Json learning = Json::array(), teaching = Json::array();
        {
            auto st =
                lease->prepare("SELECT c.id, c.name, c.teacher_id, c.teacher_name, c.archived, c.capacity "
                               "FROM classes c JOIN class_members m ON m.class_id = c.id "
                               "WHERE m.user_id = ? ORDER BY m.joined_at, c.id");
            st.bind(1, user);
            while (st.step())
                learning.push_back(classJson(classRow(st)));
        }
        {
            auto st = lease->prepare("SELECT id, name, teacher_id, teacher_name, archived, capacity FROM "
                                     "classes WHERE teacher_id = ? "
                                     "ORDER BY id");
            st.bind(1, user);
            while (st.step())
                teaching.push_back(classJson(classRow(st)));
        }
        sendJson(res, 200, Json{{"learning", std::move(learning)}, {"teaching", std::move(teaching)}});
    }));

    svr.Post("/v1/class/join", app->authed([app](const httplib::Request &req, httplib::Response &res,
                                                 std::int64_t user) {
        const Json body = parseObjectBody(req);
        // Trimmed and upper-cased, so " abc234" finds ABC234.
        const std::string code = asciiUpper(trim(requireString(body, "code", kMaxCodeBytes)));
        const std::int64_t now = app->clock().now();
        auto lease = app->db().acquire();
        ClassRow found;
        {
            // The attempt is counted before the lookup and, when the code is found, dropped as the
            // block ends, so only unknown or empty codes count toward kJoinLimit; at the limit
            // this throws 429 before any lookup.
            attempts::Pending pending(*lease, "class-join", std::to_string(user), kJoinLimit, now);
            auto st = lease->prepare(
                "SELECT id, name, teacher_id, teacher_name, archived, capacity FROM classes WHERE code = ?");
            st.bind(1, code);
            if (code.empty() || !st.step()) {
                pending.fail();
                throw HttpError(404, "invalid_code");
            }
            found = classRow(st);
        }
        {
            Transaction tx(*lease);
            // An existing member skips every check below, so joining again works even in an
            // archived or full class and still restores the words.
            if (!isMember(*lease, found.id, user)) {
                if (found.archived) throw HttpError(409, "class_archived");
                if (found.teacher == user) throw HttpError(409, "you_are_teacher");
                // With capacity 30, a class of 29 takes a 30th member and a class of 30 answers
                // class_full.
                if (found.capacity) {
                    auto st = lease->prepare("SELECT COUNT(*) FROM class_members WHERE class_id = ?");
                    st.bind(1, found.id);
                    st.step();
                    if (st.int64(0) >= *found.capacity) throw HttpError(409, "class_full");
                }
                lease->prepare("INSERT INTO class_members(class_id, user_id, joined_at) VALUES (?, ?, ?)")
                    .bind(1, found.id)
                    .bind(2, user)
                    .bind(3, now)
                    .run();
            }
            tx.commit();
        }
        // Joining twice is no error, and brings back any assigned word since deleted.
        for (const auto &[term, meaning] : classTerms(*lease, found.id))
            app->saveWord(*lease, user, term,
                          meaning.empty()
                              ? app->m_glossary.meaning(app->glossaryKey(Glossary::normalize(term)))
                              : meaning,
                          app->ipaFor(term), "manual", std::nullopt, std::nullopt);
        sendJson(res, 200, Json{{"classId", idText(found.id)}, {"class", classJson(found)}});
    }));

    svr.Get(R"(/v1/class/(\d+))",
            app->authed([app](const httplib::Request &req, httplib::Response &res, std::int64_t user) {
                const auto id = parseId(req.matches[1].str());
                if (!id) throw HttpError(404, "not_found");
                auto lease = app->db().acquire();
                const ClassRow c = memberClass(*lease, *id, user);
                Json assignments = Json::array();
                auto st = lease->prepare(
                    "SELECT s.id, s.title, (SELECT COUNT(*) FROM class_set_terms t WHERE t.set_id = "
                    "s.id) FROM class_word_sets s WHERE s.class_id = ? ORDER BY s.id");
                st.bind(1, c.id);
                while (st.step())
                    assignments.push_back(
                        {{"id", idText(st.int64(0))}, {"title", st.text(1)}, {"termCount", st.int64(2)}});
                sendJson(res, 200, Json{{"class", classJson(c)}, {"assignments", std::move(assignments)}});
            }));

    svr.Get(R"(/v1/class/(\d+)/materials)",
            app->authed([app](const httplib::Request &req, httplib::Response &res, std::int64_t user) {
                const auto id = parseId(req.matches[1].str());
                if (!id) throw HttpError(404, "not_found");
                auto lease = app->db().acquire();
                memberClass(*lease, *id, user);
                Json materials = Json::array();
                auto st = lease->prepare(
                    "SELECT id, title, body, url FROM class_materials WHERE class_id = ? ORDER BY id");
                st.bind(1, *id);
                while (st.step()) {
                    Json m = {{"id", idText(st.int64(0))}, {"title", st.text(1)}};
                    // body and url are left out of the item when stored as NULL.
                    if (!st.isNull(2)) m["body"] = st.text(2);
                    if (!st.isNull(3)) m["url"] = st.text(3);
                    materials.push_back(std::move(m));
                }
                sendJson(res, 200, Json{{"materials", std::move(materials)}});
            }));

    svr.Get(R"(/v1/class/(\d+)/tests)",
            app->authed([app](const httplib::Request &req, httplib::Response &res, std::int64_t user) {
                const auto id = parseId(req.matches[1].str());
                if (!id) throw HttpError(404, "not_found");
                auto lease = app->db().acquire();
                memberClass(*lease, *id, user);
                std::vector<TestRow> rows;
                {
                    auto st =
                        lease->prepare("SELECT id, class_id, course_id, title, type, deadline_at, time_limit "
                                       "FROM class_tests WHERE class_id = ? ORDER BY id");
                    st.bind(1, *id);
                    while (st.step())
                        rows.push_back(testRow(st));
                }
                Json tests = Json::array();
                for (const TestRow &t : rows) {
                    Json item = {{"id", idText(t.id)},
                                 {"title", t.title},
                                 {"type", t.type},
                                 {"maxScore", number(maxScoreOf(questionsOf(*lease, t.id)))}};
                    // 1800 s shows as 30 and 90 s as 1.5.
                    if (t.timeLimit) item["timeLimitMin"] = number(double(*t.timeLimit) / 60);
                    if (const auto d = deadlineFor(t, openedAt(*lease, t.id, user)))
                        item["deadline"] = *d * 1000;
                    auto st = lease->prepare(
                        "SELECT score, max_score FROM class_submissions WHERE test_id = ? AND user_id = ?");
                    st.bind(1, t.id).bind(2, user);
                    const bool done = st.step();
                    item["done"] = done;
                    if (done) {
                        // A submission keeps its own maximum from when it was graded.
                        item["score"] = number(st.real(0));
                        item["myMax"] = number(st.real(1));
                    }
                    tests.push_back(std::move(item));
                }
                sendJson(res, 200, Json{{"tests", std::move(tests)}});
            }));

    svr.Get(R"(/v1/class/test/(\d+))", app->authed([app](const httplib::Request &req, httplib::Response &res,
                                                         std::int64_t user) {
        const auto id = parseId(req.matches[1].str());
        if (!id) throw HttpError(404, "not_found");
        const std::int64_t now = app->clock().now();
        auto lease = app->db().acquire();
        // Access is settled before any opening is written, so strangers leave no rows.
        const TestRow t = takeableTest(*lease, *id, user, now);
        // A time limit starts when the learner first sees the questions.
        if (t.timeLimit)
            lease
                ->prepare(
                    "INSERT OR IGNORE INTO class_test_opens(test_id, user_id, opened_at) VALUES (?, ?, ?)")
                .bind(1, t.id)
                .bind(2, user)
                .bind(3, now)
                .run();
        const auto questions = questionsOf(*lease, t.id);
        Json test = {{"id", idText(t.id)},
                     {"title", t.title},
                     {"type", t.type},
                     {"maxScore", number(maxScoreOf(questions))}};
        if (t.timeLimit) test["timeLimitMin"] = number(double(*t.timeLimit) / 60);
        // Read after the insert, so this first view already carries its deadline.
        if (const auto d = deadlineFor(t, openedAt(*lease, t.id, user))) test["deadline"] = *d * 1000;
        Json list = Json::array();
        for (const auto &q : questions) {
            // The answer key stays on the server.
            Json item = {
                {"id", idText(q.id)}, {"kind", q.kind}, {"prompt", q.prompt}, {"points", number(q.points)}};
            // Only mcq needs options; keys are never sent.
            if (q.kind == "mcq") item["options"] = q.options;
            list.push_back(std::move(item));
        }
        sendJson(res, 200, Json{{"test", std::move(test)}, {"questions", std::move(list)}});
    }));

    svr.Post(R"(/v1/class/test/(\d+)/submit)", app->authed([app](const httplib::Request &req,
                                                                 httplib::Response &res, std::int64_t user) {
        const auto id = parseId(req.matches[1].str());
        if (!id) throw HttpError(404, "not_found");
        const Json body = parseObjectBody(req);
        const Json *answers = body.contains("answers") ? &body["answers"] : nullptr;
        if (!answers || !answers->is_array() || answers->size() > kMaxAnswers)
            throw HttpError(400, "bad_request");
        std::unordered_map<std::string, std::string> given;
        for (const Json &a : *answers) {
            if (!a.is_object()) throw HttpError(400, "bad_request");
            // A repeated questionId keeps its last answer, a missing answer counts as blank, and
            // ids matching no question are never read.
            given[requireString(a, "questionId", 64)] = optString(a, "answer", kMaxAnswerBytes).value_or("");
        }
        const std::int64_t now = app->clock().now();
        auto lease = app->db().acquire();
        // Checked before the transaction, so an unknown or locked test fails without taking it.
        const TestRow t = takeableTest(*lease, *id, user, now);
        Transaction tx(*lease);
        {
            auto st = lease->prepare("SELECT 1 FROM class_submissions WHERE test_id = ? AND user_id = ?");
            st.bind(1, t.id).bind(2, user);
            // One submission per learner, which UNIQUE(test_id, user_id) also enforces.
            if (st.step()) throw HttpError(409, "already_submitted");
        }
        const auto opened = openedAt(*lease, t.id, user);
        // A time limit runs from the learner's first look at the questions; a hand-in without
        // one would be marked with no clock at all (answers passed on by someone who looked).
        if (t.timeLimit && !t.deadlineAt && !opened) throw HttpError(409, "not_started");
        // A late hand-in within kGraceSeconds after the deadline is still marked; after that it is
        // time_up.
        if (const auto d = deadlineFor(t, opened); d && now > *d + kGraceSeconds)
            throw HttpError(409, "time_up");
        const auto questions = questionsOf(*lease, t.id);
        double score = 0;
        Json graded = Json::array();
        for (const auto &q : questions) {
            const auto it = given.find(idText(q.id));
            // A question left out of the answers is graded as blank and scores 0.
            const GradedAnswer g = gradeAnswer(q, it == given.end() ? std::string() : it->second);
            score += g.points;
            graded.push_back({{"questionId", idText(q.id)},
                              {"points", number(g.points)},
                              {"maxPoints", number(q.points)},
                              {"feedback", g.feedback}});
        }
        const double maxScore = maxScoreOf(questions);
        Json result = {
            {"score", number(score)}, {"maxScore", number(maxScore)}, {"answers", std::move(graded)}};
        // The graded result is stored as the same JSON text that is sent back.
        lease
            ->prepare(
                "INSERT INTO class_submissions(test_id, user_id, submitted_at, score, max_score, result) "
                "VALUES (?, ?, ?, ?, ?, ?)")
            .bind(1, t.id)
            .bind(2, user)
            .bind(3, now)
            .bind(4, score)
            .bind(5, maxScore)
            .bind(6, result.dump())
            .run();
        tx.commit();
        sendJson(res, 200, result);
    }));
}

ClassBook::Created ClassBook::createClass(const std::string &name, std::int64_t teacher,
                                          const std::string &teacherName, std::optional<std::string> code,
                                          std::optional<int> capacity) {
    auto lease = m_app.db().acquire();
    ensureSchema(*lease);
    for (int attempt = 0;; ++attempt) {
        // A given code is trimmed and upper-cased like a joining learner's; otherwise a random one
        // is drawn each try.
        const std::string chosen = code ? asciiUpper(trim(*code)) : newCode();
        auto st =
            lease->prepare("INSERT INTO classes(name, teacher_id, teacher_name, code, capacity, created_at) "
                           "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(code) DO NOTHING");
        st.bind(1, name).bind(2, teacher).bind(3, teacherName).bind(4, chosen);
        if (capacity)
            st.bind(5, *capacity);
        else
            st.bindNull(5);
        st.bind(6, m_app.clock().now()).run();
        // ON CONFLICT DO NOTHING leaves changes() at 0 when the code is taken; 1 means the class
        // was made.
        if (lease->changes() == 1) return {lease->lastInsertId(), chosen};
        if (code) throw std::invalid_argument("the code " + chosen + " is taken");
        // Random codes are tried 22 times, attempts 0 through 21, before giving up.
        if (attempt > 20) throw std::runtime_error("no free join code");
    }
}

std::int64_t ClassBook::addMaterial(std::int64_t classId, const std::string &title,
                                    const std::optional<std::string> &body,
                                    const std::optional<std::string> &url) {
    auto lease = m_app.db().acquire();
    ensureSchema(*lease);
    // The class must exist, or this throws invalid_argument.
    if (!findClass(*lease, classId)) throw std::invalid_argument("no class " + std::to_string(classId));
    lease->prepare("INSERT INTO class_materials(class_id, title, body, url) VALUES (?, ?, ?, ?)")
        .bind(1, classId)
        .bind(2, title)
        .bind(3, body)
        .bind(4, url)
        .run();
    return lease->lastInsertId();
}

std::int64_t ClassBook::assignWords(std::int64_t classId, const std::string &title,
                                    const std::vector<std::pair<std::string, std::string>> &terms) {
    auto lease = m_app.db().acquire();
    ensureSchema(*lease);
    if (!findClass(*lease, classId)) throw std::invalid_argument("no class " + std::to_string(classId));
    std::vector<std::pair<std::string, std::string>> filled;
    std::int64_t setId = 0;
    {
        // The set and its terms are written in one transaction.
        Transaction tx(*lease);
        lease->prepare("INSERT INTO class_word_sets(class_id, title) VALUES (?, ?)")
            .bind(1, classId)
            .bind(2, title)
            .run();
        setId = lease->lastInsertId();
        for (const auto &[term, given] : terms) {
            const std::string t = trim(term);
            // Blank terms are skipped, and terms are stored trimmed.
            if (t.empty()) continue;
            // A word without the teacher's meaning takes the glossary's.
            const std::string meaning =
                trim(given).empty() ? m_app.m_glossary.meaning(m_app.glossaryKey(Glossary::normalize(t)))
                                    : trim(given);
            lease->prepare("INSERT INTO class_set_terms(set_id, term, meaning_vi) VALUES (?, ?, ?)")
                .bind(1, setId)
                .bind(2, t)
                .bind(3, meaning)
                .run();
            filled.emplace_back(t, meaning);
        }
        tx.commit();
    }
    // Current members get the words after the commit; later members get them when they join.
    for (const std::int64_t member : membersOf(*lease, classId))
        for (const auto &[term, meaning] : filled)
            m_app.saveWord(*lease, member, term, meaning, m_app.ipaFor(term), "manual", std::nullopt,
                           std::nullopt);
    return setId;
}

std::int64_t ClassBook::addTest(const NewTest &test) {
    auto lease = m_app.db().acquire();
    ensureSchema(*lease);
    // A classId of 0 means no class, and then a course is required.
    if (test.classId != 0 && !findClass(*lease, test.classId))
        throw std::invalid_argument("no class " + std::to_string(test.classId));
    if (test.classId == 0 && !test.courseId)
        throw std::invalid_argument("a test belongs to a class or a course");
    // A deadline and a time limit are exclusive, because deadlineFor would let the deadline win.
    if (test.deadline && test.minutes)
        throw std::invalid_argument("a test has a deadline or a time limit, not both");
    if (test.minutes && *test.minutes <= 0)
        throw std::invalid_argument("a time limit is a positive number of minutes");
    Transaction tx(*lease);
    auto st =
        lease->prepare("INSERT INTO class_tests(class_id, course_id, title, type, deadline_at, time_limit, "
                       "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)");
    if (test.classId)
        st.bind(1, test.classId);
    else
        st.bindNull(1);
    if (test.courseId)
        st.bind(2, *test.courseId);
    else
        st.bindNull(2);
    st.bind(3, test.title).bind(4, test.type);
    if (test.deadline)
        st.bind(5, *test.deadline);
    else
        st.bindNull(5);
    if (test.minutes)
        st.bind(6, std::int64_t(*test.minutes) * 60);
    else
        st.bindNull(6);
    st.bind(7, m_app.clock().now()).run();
    const std::int64_t id = lease->lastInsertId();
    // Options and keys are stored as JSON text, which questionsOf parses back.
    for (const auto &q : test.questions)
        lease
            ->prepare("INSERT INTO class_questions(test_id, kind, prompt, options, answer_key, points) "
                      "VALUES (?, ?, "
                      "?, ?, ?, ?)")
            .bind(1, id)
            .bind(2, q.kind)
            .bind(3, q.prompt)
            .bind(4, q.options.dump())
            .bind(5, q.key.dump())
            .bind(6, q.points)
            .run();
    tx.commit();
    return id;
}

void ClassBook::setArchived(std::int64_t classId, bool archived) {
    auto lease = m_app.db().acquire();
    ensureSchema(*lease);
    lease->prepare("UPDATE classes SET archived = ? WHERE id = ?")
        .bind(1, archived ? 1 : 0)
        .bind(2, classId)
        .run();
    // No row matched: there is no class with that id. Archiving only stops new members from
    // joining.
    if (lease->changes() == 0) throw std::invalid_argument("no class " + std::to_string(classId));
}

} // namespace orvi::devserver
