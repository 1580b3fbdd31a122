/*
 * Serves courses over HTTP. Each course has chapters (course_modules) that unlock a set number of
 * days after enrolment, lessons inside them, quizzes stored as class tests and linked through
 * course_lesson_tests, comments on each lesson, and a certificate once every lesson is done.
 * install creates the tables, seeds the demo courses when the demo learner exists, and registers
 * routes that each take a lease, read or write rows, and reply with JSON. A lesson counts as done
 * once opened, or for a quiz lesson once each of its tests has a class_submissions row; progress,
 * eligibility and grade are recomputed from those rows on every request. requireQuizOpen checks,
 * by test id, whether a course quiz's chapter is open to a learner.
 */
#include "courses.h"

#include "app.h"
#include "classes.h"
#include "courses_data.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <tuple>

namespace orvi::devserver {

namespace {

// A comment is at most this many characters (not bytes); the body read is bounded in bytes first.
constexpr size_t kMaxCommentChars = 2000;
// UTF-8 uses at most 4 bytes per character, so 2000 characters fit within 8016 bytes. This cheap
// byte check runs before the character count.
constexpr size_t kMaxCommentBytes = 4 * kMaxCommentChars + 16;
constexpr const char *kDemoEmail = "demo@orvi.test";
constexpr const char *kDemoPassword = "orvi-demo";
// 32 symbols with no I, O, 0 or 1. Since 256 is a multiple of 32, a random byte taken mod 32 picks
// each symbol equally often.
constexpr std::string_view kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

// Every statement uses IF NOT EXISTS, so the script can run on every start. rating_avg may be
// NULL, and the routes omit the rating when it is.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS courses(
    id INTEGER PRIMARY KEY,
    slug TEXT NOT NULL UNIQUE,
    title TEXT NOT NULL,
    subtitle TEXT,
    level TEXT,
    duration_text TEXT,
    description TEXT,
    outcomes TEXT NOT NULL DEFAULT '[]',
    rating_avg REAL,
    rating_count INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS course_modules(
    id INTEGER PRIMARY KEY,
    course_id INTEGER NOT NULL REFERENCES courses(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    title TEXT NOT NULL,
    unlock_after_days INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS course_modules_by_course ON course_modules(course_id, position);
CREATE TABLE IF NOT EXISTS course_lessons(
    id INTEGER PRIMARY KEY,
    module_id INTEGER NOT NULL REFERENCES course_modules(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    title TEXT NOT NULL,
    type TEXT NOT NULL,
    url TEXT,
    body TEXT,
    -- vocab lessons: [[term, meaning], ...]
    terms TEXT NOT NULL DEFAULT '[]'
);
CREATE INDEX IF NOT EXISTS course_lessons_by_module ON course_lessons(module_id, position);
-- The quizzes of a quiz lesson: class tests that belong to the course.
CREATE TABLE IF NOT EXISTS course_lesson_tests(
    lesson_id INTEGER NOT NULL REFERENCES course_lessons(id) ON DELETE CASCADE,
    test_id INTEGER NOT NULL,
    PRIMARY KEY(lesson_id, test_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS course_enrolments(
    course_id INTEGER NOT NULL REFERENCES courses(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    enrolled_at INTEGER NOT NULL,
    PRIMARY KEY(course_id, user_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS course_lesson_done(
    lesson_id INTEGER NOT NULL REFERENCES course_lessons(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    done_at INTEGER NOT NULL,
    PRIMARY KEY(lesson_id, user_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS course_comments(
    id INTEGER PRIMARY KEY,
    lesson_id INTEGER NOT NULL REFERENCES course_lessons(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    body TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS course_comments_by_lesson ON course_comments(lesson_id, id);
CREATE TABLE IF NOT EXISTS course_certificates(
    course_id INTEGER NOT NULL REFERENCES courses(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    code TEXT NOT NULL UNIQUE,
    grade INTEGER NOT NULL,
    issued_at INTEGER NOT NULL,
    PRIMARY KEY(course_id, user_id)
) WITHOUT ROWID;
)sql";

// Whole numbers below 9e15 go into JSON as integers, so 4.0 prints as 4; 4.5, NaN and infinities
// stay doubles.
Json number(double v) {
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 9e15) return static_cast<std::int64_t>(v);
    return v;
}

// Takes the route's first capture. Text that parseId refuses answers 404, the same as a missing
// row.
std::int64_t pathId(const httplib::Request &req) {
    const auto id = parseId(req.matches[1].str());
    if (!id) throw HttpError(404, "not_found");
    return *id;
}

// nullopt when the learner has not enrolled; otherwise the first enrolment time, which the enroll
// route never changes.
std::optional<std::int64_t> enrolledAt(Connection &c, std::int64_t course, std::int64_t user) {
    auto st = c.prepare("SELECT enrolled_at FROM course_enrolments WHERE course_id = ? AND user_id = ?");
    st.bind(1, course).bind(2, user);
    if (!st.step()) return std::nullopt;
    return st.int64(0);
}

bool courseExists(Connection &c, std::int64_t course) {
    auto st = c.prepare("SELECT 1 FROM courses WHERE id = ?");
    st.bind(1, course);
    return st.step();
}

// When a chapter opens for this learner, in epoch seconds: from enrolment, or from now for
// someone who has not enrolled yet.
std::int64_t unlockTime(std::optional<std::int64_t> enrolled, std::int64_t now, std::int64_t days) {
    // Enrolled at t with days 7, a chapter opens at t + 604800. Without enrolment the result is
    // now plus days, so only chapters with 0 days count as open.
    return enrolled.value_or(now) + days * 86400;
}

// A lesson joined with its chapter: courseId and unlockAfterDays come from course_modules, and
// terms is the stored JSON text.
struct LessonRow {
    std::int64_t id = 0;
    std::int64_t courseId = 0;
    std::int64_t unlockAfterDays = 0;
    std::string title;
    std::string type;
    std::optional<std::string> url;
    std::optional<std::string> body;
    std::string terms;
};

std::optional<LessonRow> findLesson(Connection &c, std::int64_t id) {
    auto st =
        c.prepare("SELECT l.id, m.course_id, m.unlock_after_days, l.title, l.type, l.url, l.body, l.terms "
                  "FROM course_lessons l JOIN course_modules m ON m.id = l.module_id WHERE l.id = ?");
    st.bind(1, id);
    if (!st.step()) return std::nullopt;
    return LessonRow{st.int64(0), st.int64(1),   st.int64(2),   st.text(3),
                     st.text(4),  st.optText(5), st.optText(6), st.text(7)};
}

// The lesson a learner may open now: 404 when it is not there, 403 before enrolling, 423 while
// its chapter is locked.
LessonRow openableLesson(Connection &c, std::int64_t id, std::int64_t user, std::int64_t now) {
    auto lesson = findLesson(c, id);
    if (!lesson) throw HttpError(404, "not_found");
    const auto enrolled = enrolledAt(c, lesson->courseId, user);
    if (!enrolled) throw HttpError(403, "not_enrolled");
    // For an enrolled learner, a 0-day chapter passes at once, and a 3-day chapter passes once now
    // reaches enrolled_at + 259200.
    if (unlockTime(enrolled, now, lesson->unlockAfterDays) > now) throw HttpError(423, "locked");
    return *lesson;
}

} // namespace

// A test linked to no lesson is not a course quiz and passes untouched. A test linked to several
// lessons is open if any one of their chapters is open; otherwise the call answers 423.
void requireQuizOpen(Connection &c, std::int64_t testId, std::int64_t user, std::int64_t now) {
    auto st =
        c.prepare("SELECT m.course_id, m.unlock_after_days FROM course_lesson_tests lt "
                  "JOIN course_lessons l ON l.id = lt.lesson_id JOIN course_modules m ON m.id = l.module_id "
                  "WHERE lt.test_id = ?");
    st.bind(1, testId);
    bool held = false;
    // All rows are collected and the statement is done before enrolledAt prepares statements of
    // its own on the same connection.
    std::vector<std::pair<std::int64_t, std::int64_t>> places;
    while (st.step())
        places.emplace_back(st.int64(0), st.int64(1));
    for (const auto &[course, days] : places) {
        held = true;
        // Without enrolment, unlockTime counts from now, so a quiz in a 0-day chapter passes here
        // for a learner who has not enrolled.
        if (unlockTime(enrolledAt(c, course, user), now, days) <= now) return;
    }
    if (held) throw HttpError(423, "locked");
}

namespace {

// Ids of the tests linked to the lesson, lowest first.
std::vector<std::int64_t> testsOf(Connection &c, std::int64_t lesson) {
    auto st = c.prepare("SELECT test_id FROM course_lesson_tests WHERE lesson_id = ? ORDER BY test_id");
    st.bind(1, lesson);
    std::vector<std::int64_t> out;
    while (st.step())
        out.push_back(st.int64(0));
    return out;
}

struct QuizState {
    std::int64_t id = 0;
    std::string title;
    double maxScore = 0;
    std::optional<double> score;
};

// maxScore is the sum of the test's question points, 0 when it has none; score stays empty until
// the learner has a class_submissions row. A missing test leaves an empty title and 0.
QuizState quizState(Connection &c, std::int64_t test, std::int64_t user) {
    QuizState q;
    q.id = test;
    {
        auto st = c.prepare("SELECT t.title, COALESCE((SELECT SUM(points) FROM class_questions WHERE "
                            "test_id = t.id), 0) FROM class_tests t WHERE t.id = ?");
        st.bind(1, test);
        if (st.step()) {
            q.title = st.text(0);
            q.maxScore = st.real(1);
        }
    }
    auto st = c.prepare("SELECT score FROM class_submissions WHERE test_id = ? AND user_id = ?");
    st.bind(1, test).bind(2, user);
    if (st.step()) q.score = st.real(0);
    return q;
}

// A reading, video or vocab lesson is done once opened; a quiz lesson once each of its quizzes
// has been handed in.
bool lessonDone(Connection &c, std::int64_t lesson, const std::string &type, std::int64_t user) {
    // A quiz lesson with no linked test never counts as done, so it keeps its course from being
    // complete.
    if (type == "quiz") {
        const auto tests = testsOf(c, lesson);
        for (const std::int64_t t : tests)
            if (!quizState(c, t, user).score) return false;
        return !tests.empty();
    }
    auto st = c.prepare("SELECT 1 FROM course_lesson_done WHERE lesson_id = ? AND user_id = ?");
    st.bind(1, lesson).bind(2, user);
    return st.step();
}

struct Progress {
    int done = 0;
    int total = 0;
    // Rounded down: 2 of 3 lessons gives 66, and only all lessons done gives 100.
    int percent() const { return total == 0 ? 0 : int(std::floor(100.0 * done / total)); }
};

Progress progressOf(Connection &c, std::int64_t course, std::int64_t user) {
    auto st =
        c.prepare("SELECT l.id, l.type FROM course_lessons l JOIN course_modules m ON m.id = l.module_id "
                  "WHERE m.course_id = ?");
    st.bind(1, course);
    std::vector<std::pair<std::int64_t, std::string>> lessons;
    while (st.step())
        lessons.emplace_back(st.int64(0), st.text(1));
    Progress p;
    p.total = int(lessons.size());
    for (const auto &[id, type] : lessons)
        if (lessonDone(c, id, type, user)) ++p.done;
    return p;
}

// The course's grade: the share of quiz points earned, whole percent; 100 without quizzes.
int gradeOf(Connection &c, std::int64_t course, std::int64_t user) {
    // Course quizzes are the class_tests rows that have this course and no class. A quiz without a
    // submission counts 0 of its points: 7 of 10 plus 0 of 5 gives 7/15, which rounds to 47.
    auto st = c.prepare("SELECT id FROM class_tests WHERE course_id = ? AND class_id IS NULL ORDER BY id");
    st.bind(1, course);
    std::vector<std::int64_t> tests;
    while (st.step())
        tests.push_back(st.int64(0));
    double got = 0, max = 0;
    for (const std::int64_t t : tests) {
        const QuizState q = quizState(c, t, user);
        got += q.score.value_or(0);
        max += q.maxScore;
    }
    return max <= 0 ? 100 : int(std::lround(100.0 * got / max));
}

// Uses the profile's full name when it is not blank, then the email up to the first '@', then a
// fixed fallback when the user row is missing.
std::string displayName(Connection &c, std::int64_t user) {
    {
        auto st = c.prepare("SELECT full_name FROM profiles WHERE user_id = ?");
        st.bind(1, user);
        if (st.step() && !trim(st.text(0)).empty()) return trim(st.text(0));
    }
    auto st = c.prepare("SELECT email FROM users WHERE id = ?");
    st.bind(1, user);
    if (!st.step()) return "Học viên";
    const std::string email = st.text(0);
    return email.substr(0, email.find('@'));
}

// Rows are read in full before displayName runs its own queries on the same connection. createdAt
// is sent in milliseconds.
Json commentsOf(Connection &c, std::int64_t lesson) {
    auto st = c.prepare("SELECT id, user_id, body, created_at FROM course_comments WHERE lesson_id = ? ORDER "
                        "BY created_at, id");
    st.bind(1, lesson);
    std::vector<std::tuple<std::int64_t, std::int64_t, std::string, std::int64_t>> rows;
    while (st.step())
        rows.emplace_back(st.int64(0), st.int64(1), st.text(2), st.int64(3));
    Json out = Json::array();
    for (const auto &[id, user, body, at] : rows)
        out.push_back(
            {{"id", idText(id)}, {"name", displayName(c, user)}, {"createdAt", at * 1000}, {"body", body}});
    return out;
}

// Eight random bytes give "ORVI-", four symbols, a dash and four more symbols. Uniqueness is left
// to the UNIQUE column: on a clash the insert does nothing and the certificate route tries again
// with a new code.
std::string newCertificateCode() {
    const std::string bytes = randomBytes(8);
    std::string code = "ORVI-";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4) code += '-';
        code += kCodeAlphabet[static_cast<unsigned char>(bytes[i]) % kCodeAlphabet.size()];
    }
    return code;
}

// null when no certificate has been issued. The grade returned is the one stored at issue, not
// recomputed.
Json certificateJson(Connection &c, std::int64_t course, std::int64_t user) {
    auto st = c.prepare("SELECT k.code, k.grade, k.issued_at, co.title, u.email FROM course_certificates k "
                        "JOIN courses co ON co.id = k.course_id JOIN users u ON u.id = k.user_id "
                        "WHERE k.course_id = ? AND k.user_id = ?");
    st.bind(1, course).bind(2, user);
    if (!st.step()) return nullptr;
    return {{"courseId", idText(course)}, {"courseTitle", st.text(3)}, {"studentEmail", st.text(4)},
            {"grade", st.int64(1)},       {"code", st.text(0)},        {"issuedAt", st.int64(2) * 1000}};
}

// Keeps only entries that are pairs of strings; stored text that is not a JSON array gives an
// empty list.
std::vector<std::pair<std::string, std::string>> termsOf(const std::string &stored) {
    const Json list = Json::parse(stored, nullptr, false);
    std::vector<std::pair<std::string, std::string>> out;
    if (!list.is_array()) return out;
    for (const Json &pair : list)
        if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string())
            out.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    return out;
}

} // namespace

// Class tables first, because course quizzes are rows of class_tests and the queries here read
// class_questions and class_submissions.
void CourseRoutes::ensureSchema(Connection &c) {
    ClassBook::ensureSchema(c);
    c.exec(kSchema);
}

// Seeds the demo catalogue from courseSeeds: authors, courses, chapters, lessons, quiz tests and
// comments.
void CourseRoutes::seed(App &app) {
    auto lease = app.db().acquire();
    ensureSchema(*lease);
    {
        auto st = lease->prepare("SELECT 1 FROM courses LIMIT 1");
        // Any course row means the catalogue is already seeded, so nothing is added on later
        // starts.
        if (st.step()) return;
    }
    const std::int64_t now = app.clock().now();
    // The other learners who have written in the discussions.
    std::vector<std::int64_t> authors;
    // Each comment author gets an account with the demo password when missing, and their full name
    // is upserted. Their position in authors is the index that comment seeds refer to.
    for (const auto &a : courseCommentAuthors()) {
        auto user = app.userByEmail(*lease, a.email);
        if (!user) user = app.createUser(*lease, a.email, kDemoPassword);
        lease
            ->prepare("INSERT INTO profiles(user_id, full_name) VALUES (?, ?) ON CONFLICT(user_id) DO UPDATE "
                      "SET full_name = excluded.full_name")
            .bind(1, *user)
            .bind(2, a.fullName)
            .run();
        authors.push_back(*user);
    }
    ClassBook book(app);
    for (const CourseSeed &course : courseSeeds()) {
        Json outcomes = Json::array();
        for (const char *o : course.outcomes)
            outcomes.push_back(o);
        lease
            ->prepare(
                "INSERT INTO courses(slug, title, subtitle, level, duration_text, description, outcomes, "
                "rating_avg, rating_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bind(1, course.slug)
            .bind(2, course.title)
            .bind(3, course.subtitle)
            .bind(4, course.level)
            .bind(5, course.durationText)
            .bind(6, course.description)
            .bind(7, outcomes.dump())
            .bind(8, course.ratingAvg)
            .bind(9, course.ratingCount)
            .run();
        const std::int64_t courseId = lease->lastInsertId();
        // lessonIds[m][l] records each lesson's id by position, so comment seeds can name a lesson
        // by chapter and lesson index.
        std::vector<std::vector<std::int64_t>> lessonIds;
        for (size_t m = 0; m < course.modules.size(); ++m) {
            const CourseModuleSeed &module = course.modules[m];
            lease
                ->prepare(
                    "INSERT INTO course_modules(course_id, position, title, unlock_after_days) VALUES (?, "
                    "?, ?, ?)")
                .bind(1, courseId)
                .bind(2, std::int64_t(m))
                .bind(3, module.title)
                .bind(4, module.unlockAfterDays)
                .run();
            const std::int64_t moduleId = lease->lastInsertId();
            lessonIds.emplace_back();
            for (size_t l = 0; l < module.lessons.size(); ++l) {
                const CourseLessonSeed &lesson = module.lessons[l];
                Json terms = Json::array();
                // A vocab payload is lines of "term=meaning", split at the first '='; lines
                // without '=' are skipped.
                if (std::string_view(lesson.type) == "vocab" && lesson.payload) {
                    std::istringstream lines(lesson.payload);
                    std::string line;
                    while (std::getline(lines, line)) {
                        const auto eq = line.find('=');
                        if (eq != std::string::npos)
                            terms.push_back({line.substr(0, eq), line.substr(eq + 1)});
                    }
                }
                auto st = lease->prepare("INSERT INTO course_lessons(module_id, position, title, type, url, "
                                         "body, terms) VALUES (?, ?, ?, ?, ?, ?, ?)");
                st.bind(1, moduleId).bind(2, std::int64_t(l)).bind(3, lesson.title).bind(4, lesson.type);
                st.bind(5, lesson.url ? std::optional<std::string>(lesson.url) : std::nullopt);
                st.bind(6, lesson.body ? std::optional<std::string>(lesson.body) : std::nullopt);
                st.bind(7, terms.dump()).run();
                const std::int64_t lessonId = lease->lastInsertId();
                lessonIds.back().push_back(lessonId);
                // A quiz payload is a JSON list of teacher questions. addTest with a courseId and
                // classId 0 makes a course quiz, which is then linked to the lesson.
                if (std::string_view(lesson.type) == "quiz" && lesson.payload) {
                    ClassBook::NewTest test;
                    test.courseId = courseId;
                    test.title = lesson.title;
                    for (const Json &q : Json::parse(lesson.payload))
                        test.questions.push_back(questionFromTeacher(q));
                    const std::int64_t testId = book.addTest(test);
                    lease->prepare("INSERT INTO course_lesson_tests(lesson_id, test_id) VALUES (?, ?)")
                        .bind(1, lessonId)
                        .bind(2, testId)
                        .run();
                }
            }
        }
        // at() throws when a seed names a chapter, lesson or author index that does not exist.
        for (const CourseCommentSeed &comment : course.comments)
            lease
                ->prepare(
                    "INSERT INTO course_comments(lesson_id, user_id, body, created_at) VALUES (?, ?, ?, ?)")
                .bind(1, lessonIds.at(size_t(comment.module)).at(size_t(comment.lesson)))
                .bind(2, authors.at(size_t(comment.author)))
                .bind(3, comment.body)
                .bind(4, now - std::int64_t(comment.hoursAgo) * 3600)
                .run();
    }
    std::fprintf(stderr, "orvi-devserver: %zu demo courses\n", courseSeeds().size());
}

// Registers the course routes. Each handler runs under authed and receives the signed-in user's
// id.
void CourseRoutes::install(App &app, httplib::Server &svr) {
    bool demo = false;
    {
        auto lease = app.db().acquire();
        ensureSchema(*lease);
        // The demo learner's account marks a --demo folder; without it, no courses are seeded.
        demo = app.userByEmail(*lease, kDemoEmail).has_value();
    }
    // The demo catalogue comes with the demo learners (--demo), once per data folder.
    if (demo) seed(app);
    // The lambdas capture this raw pointer, so the App must outlive the server.
    App *a = &app;

    svr.Get("/v1/course/catalog", a->authed([a](const httplib::Request &, httplib::Response &res,
                                                std::int64_t user) {
        auto lease = a->db().acquire();
        auto st = lease->prepare(
            "SELECT c.id, c.title, c.subtitle, c.level, c.duration_text, c.rating_avg, c.rating_count, "
            "(SELECT COUNT(*) FROM course_lessons l JOIN course_modules m ON m.id = l.module_id "
            "WHERE m.course_id = c.id), EXISTS(SELECT 1 FROM course_enrolments e WHERE e.course_id = "
            "c.id AND e.user_id = ?) FROM courses c ORDER BY c.id");
        st.bind(1, user);
        Json courses = Json::array();
        while (st.step()) {
            Json item = {{"id", idText(st.int64(0))}, {"title", st.text(1)}};
            if (!st.isNull(2)) item["subtitle"] = st.text(2);
            // The rating is shown only when it has a value and at least one rating counts.
            if (!st.isNull(5) && st.int64(6) > 0) item["rating"] = number(st.real(5));
            // items counts the course's lessons across all chapters.
            item["items"] = st.int64(7);
            if (!st.isNull(3)) item["level"] = st.text(3);
            if (!st.isNull(4)) item["durationText"] = st.text(4);
            item["enrolled"] = st.int64(8) != 0;
            courses.push_back(std::move(item));
        }
        sendJson(res, 200, Json{{"courses", std::move(courses)}});
    }));

    svr.Post(R"(/v1/course/(\d+)/enroll)", a->authed([a](const httplib::Request &req, httplib::Response &res,
                                                         std::int64_t user) {
        const std::int64_t id = pathId(req);
        auto lease = a->db().acquire();
        // INSERT OR IGNORE keeps the first enrolled_at, so repeating the call is harmless and the
        // answer is the same.
        if (!courseExists(*lease, id)) throw HttpError(404, "not_found");
        // Enrolling again keeps the first date, so locked chapters do not move away.
        lease
            ->prepare("INSERT OR IGNORE INTO course_enrolments(course_id, user_id, enrolled_at) VALUES "
                      "(?, ?, ?)")
            .bind(1, id)
            .bind(2, user)
            .bind(3, a->clock().now())
            .run();
        sendJson(res, 200, Json{{"courseId", idText(id)}, {"enrolled", true}});
    }));

    svr.Get(R"(/v1/course/(\d+))", a->authed([a](const httplib::Request &req, httplib::Response &res,
                                                 std::int64_t user) {
        const std::int64_t id = pathId(req);
        const std::int64_t now = a->clock().now();
        auto lease = a->db().acquire();
        Json course;
        Json rating = Json::object();
        {
            auto st = lease->prepare("SELECT title, subtitle, level, duration_text, description, "
                                     "outcomes, rating_avg, rating_count FROM courses WHERE id = ?");
            st.bind(1, id);
            if (!st.step()) throw HttpError(404, "not_found");
            course = {{"id", idText(id)}, {"title", st.text(0)}};
            if (!st.isNull(1)) course["subtitle"] = st.text(1);
            if (!st.isNull(2)) course["level"] = st.text(2);
            if (!st.isNull(3)) course["durationText"] = st.text(3);
            if (!st.isNull(4)) course["description"] = st.text(4);
            const Json outcomes = Json::parse(st.text(5), nullptr, false);
            course["outcomes"] = outcomes.is_array() ? outcomes : Json::array();
            if (!st.isNull(6)) rating = {{"avg", number(st.real(6))}, {"count", st.int64(7)}};
        }
        const auto enrolled = enrolledAt(*lease, id, user);
        course["enrolled"] = enrolled.has_value();
        struct Module {
            std::int64_t id;
            std::string title;
            std::int64_t days;
        };
        std::vector<Module> modules;
        {
            auto st = lease->prepare("SELECT id, title, unlock_after_days FROM course_modules WHERE "
                                     "course_id = ? ORDER BY position, id");
            st.bind(1, id);
            while (st.step())
                modules.push_back({st.int64(0), st.text(1), st.int64(2)});
        }
        Json list = Json::array();
        for (const Module &m : modules) {
            // Locked chapters still list their lessons with titles and done flags; only opening a
            // lesson is refused, by openableLesson. unlockAt is sent in milliseconds and only for
            // locked chapters.
            const std::int64_t unlockAt = unlockTime(enrolled, now, m.days);
            const bool locked = unlockAt > now;
            std::vector<std::tuple<std::int64_t, std::string, std::string>> lessons;
            {
                auto st = lease->prepare("SELECT id, title, type FROM course_lessons WHERE module_id = ? "
                                         "ORDER BY position, id");
                st.bind(1, m.id);
                while (st.step())
                    lessons.emplace_back(st.int64(0), st.text(1), st.text(2));
            }
            Json items = Json::array();
            int done = 0;
            for (const auto &[lessonId, title, type] : lessons) {
                const bool isDone = lessonDone(*lease, lessonId, type, user);
                done += isDone ? 1 : 0;
                items.push_back(
                    {{"id", idText(lessonId)}, {"title", title}, {"type", type}, {"done", isDone}});
            }
            Json module = {{"id", idText(m.id)},
                           {"title", m.title},
                           {"locked", locked},
                           {"doneCount", done},
                           {"itemCount", std::int64_t(lessons.size())},
                           {"items", std::move(items)}};
            if (locked) module["unlockAt"] = unlockAt * 1000;
            list.push_back(std::move(module));
        }
        // Progress covers every lesson of the course, the locked chapters included.
        const Progress p = progressOf(*lease, id, user);
        const bool issued = !certificateJson(*lease, id, user).is_null();
        Json progress = {{"done", p.done}, {"total", p.total}, {"percent", p.percent()}};
        // eligible requires enrolment, at least one lesson and every lesson done, the same
        // conditions the certificate route checks before issuing.
        sendJson(res, 200,
                 Json{{"course", std::move(course)},
                      {"modules", std::move(list)},
                      {"progress", std::move(progress)},
                      {"rating", std::move(rating)},
                      {"certificate",
                       {{"issued", issued}, {"eligible", enrolled && p.total > 0 && p.done == p.total}}}});
    }));

    // Returns a stored certificate to its owner even without any checks. Otherwise it issues one
    // once the learner is enrolled and every lesson is done, with the grade computed at that
    // moment.
    svr.Get(R"(/v1/course/(\d+)/certificate)", a->authed([a](const httplib::Request &req,
                                                             httplib::Response &res, std::int64_t user) {
        const std::int64_t id = pathId(req);
        auto lease = a->db().acquire();
        if (!courseExists(*lease, id)) throw HttpError(404, "not_found");
        Json found = certificateJson(*lease, id, user);
        if (found.is_null()) {
            if (!enrolledAt(*lease, id, user)) throw HttpError(403, "not_enrolled");
            const Progress p = progressOf(*lease, id, user);
            if (p.total == 0 || p.done < p.total) throw HttpError(403, "not_complete");
            const int grade = gradeOf(*lease, id, user);
            // Issued once: a second request (or a racing one) gets the same certificate.
            for (int attempt = 0; attempt < 5; ++attempt) {
                lease
                    ->prepare("INSERT INTO course_certificates(course_id, user_id, code, grade, issued_at) "
                              "VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING")
                    .bind(1, id)
                    .bind(2, user)
                    .bind(3, newCertificateCode())
                    .bind(4, grade)
                    .bind(5, a->clock().now())
                    .run();
                found = certificateJson(*lease, id, user);
                if (!found.is_null()) break;
            }
            if (found.is_null()) throw HttpError(500, "internal");
        }
        sendJson(res, 200, Json{{"certificate", std::move(found)}});
    }));

    svr.Get(R"(/v1/course/lesson/(\d+))", a->authed([a](const httplib::Request &req, httplib::Response &res,
                                                        std::int64_t user) {
        const std::int64_t id = pathId(req);
        const std::int64_t now = a->clock().now();
        auto lease = a->db().acquire();
        // Throws 404, 403 or 423 before anything is recorded, so a locked lesson is never marked
        // done.
        const LessonRow lesson = openableLesson(*lease, id, user, now);
        Json out = {{"id", idText(lesson.id)},
                    {"courseId", idText(lesson.courseId)},
                    {"title", lesson.title},
                    {"type", lesson.type}};
        if (lesson.url) out["url"] = *lesson.url;
        if (lesson.body) out["body"] = *lesson.body;
        // Non-quiz lessons count as done when opened; INSERT OR IGNORE keeps the first done_at.
        if (lesson.type != "quiz")
            lease
                ->prepare("INSERT OR IGNORE INTO course_lesson_done(lesson_id, user_id, done_at) VALUES "
                          "(?, ?, ?)")
                .bind(1, lesson.id)
                .bind(2, user)
                .bind(3, now)
                .run();
        if (lesson.type == "vocab") {
            // Opening again brings back any of its words since deleted, as joining a class does.
            const auto terms = termsOf(lesson.terms);
            // Each term is saved for the learner with the lesson's meaning and "manual" as its
            // source; repeated opens call saveWord again for every term.
            for (const auto &[term, meaning] : terms)
                a->saveWord(*lease, user, term, meaning, a->ipaFor(term), "manual", std::nullopt,
                            std::nullopt);
            out["termCount"] = std::int64_t(terms.size());
        }
        Json tests = Json::array();
        for (const std::int64_t t : testsOf(*lease, lesson.id)) {
            const QuizState q = quizState(*lease, t, user);
            Json item = {{"id", idText(q.id)},
                         {"title", q.title},
                         {"done", q.score.has_value()},
                         {"maxScore", number(q.maxScore)}};
            if (q.score) item["score"] = number(*q.score);
            tests.push_back(std::move(item));
        }
        sendJson(res, 200, Json{{"lesson", std::move(out)}, {"tests", std::move(tests)}});
    }));

    svr.Get(R"(/v1/course/lesson/(\d+)/comments)",
            a->authed([a](const httplib::Request &req, httplib::Response &res, std::int64_t user) {
                const std::int64_t id = pathId(req);
                auto lease = a->db().acquire();
                // Applies the same access rules as opening the lesson, so the comments of a locked
                // or unenrolled lesson are not returned.
                openableLesson(*lease, id, user, a->clock().now());
                sendJson(res, 200, Json{{"comments", commentsOf(*lease, id)}});
            }));

    svr.Post(R"(/v1/course/lesson/(\d+)/comments)", a->authed([a](const httplib::Request &req,
                                                                  httplib::Response &res, std::int64_t user) {
        const std::int64_t id = pathId(req);
        const Json body = parseObjectBody(req);
        const Json *given = body.contains("body") ? &body["body"] : nullptr;
        if (!given || !given->is_string()) throw HttpError(400, "bad_request");
        const std::string &raw = given->get_ref<const std::string &>();
        // The byte bound is checked before UTF-8 validation and the character count; invalid UTF-8
        // is also answered with 413.
        if (raw.size() > kMaxCommentBytes || !isValidUtf8(raw) || utf8Length(raw) > kMaxCommentChars)
            throw HttpError(413, "comment_too_long");
        // Trimming happens after the length check, so surrounding spaces count toward the limit; a
        // body of only spaces answers 400.
        const std::string text = trim(raw);
        if (text.empty()) throw HttpError(400, "empty_comment");
        const std::int64_t now = a->clock().now();
        auto lease = a->db().acquire();
        // Access is checked after the body, so a malformed body answers 400 or 413 even for a
        // lesson the learner cannot open.
        openableLesson(*lease, id, user, now);
        lease
            ->prepare("INSERT INTO course_comments(lesson_id, user_id, body, created_at) VALUES (?, ?, ?, ?)")
            .bind(1, id)
            .bind(2, user)
            .bind(3, text)
            .bind(4, now)
            .run();
        const std::int64_t commentId = lease->lastInsertId();
        // Replies 201 with the comment in the same shape as commentsOf, with createdAt in
        // milliseconds.
        sendJson(res, 201,
                 Json{{"comment",
                       {{"id", idText(commentId)},
                        {"name", displayName(*lease, user)},
                        {"createdAt", now * 1000},
                        {"body", text}}}});
    }));
}

} // namespace orvi::devserver
