// The teacher's side of classes: the sub-commands and the demo class.
#include "classes.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>

namespace orvi::devserver {

namespace {

// Account of the demo teacher, created by seedDemo when the address has none. The demo class is
// found again by this teacher and the class name below, so changing either in a folder that
// already has a demo class makes a second one.
constexpr const char *kDemoTeacherEmail = "teacher@orvi.test";
constexpr const char *kDemoPassword = "orvi-demo";
constexpr const char *kDemoClassName = "Aptis B1 · Lớp tối thứ Ba";
constexpr const char *kDemoTeacherName = "Cô Lan";

// Help text: written to stderr after a usage error, and to stdout for --help or -h.
constexpr const char *kClassUsage = R"(usage:
  orvi-devserver class create NAME --teacher EMAIL [--teacher-name TEXT] [--password PW]
                 [--code CODE] [--capacity N] --data DIR
  orvi-devserver class add-material CLASS --title TEXT [--body TEXT] [--url URL] --data DIR
  orvi-devserver class assign-words CLASS WORD[=MEANING] ... --title TEXT --data DIR
  orvi-devserver class add-test CLASS --title TEXT --questions FILE [--type quiz|placement|exit]
                 [--deadline TIME | --minutes N] --data DIR
  orvi-devserver class archive CLASS [--undo] --data DIR
  orvi-devserver class list --data DIR

  create        prints the class's id and join code; --password makes the teacher's account
                when there is none (the teacher name defaults to the address before the @)
  assign-words  the words go into the review deck of every member now and of each learner who
                joins later; a word without a meaning takes the glossary's
  add-test      FILE is a JSON list of questions: {"kind": "mcq", "prompt": ..., "points": 2,
                "options": [...], "answer": 1}, {"kind": "truefalse", ..., "answer": true},
                {"kind": "fill", ..., "accept": ["cold", "chilly"]}, {"kind": "open", ...,
                "keywords": [...], "minWords": 40}; --minutes N gives each learner N minutes from
                when they first open it
  all of them take --now TIME to pin the clock, as the service does
)";

// Prints the message and the help text to stderr and ends the process with status 2.
// runClassCommand also returns 2 for std::invalid_argument, so a bad command line and a bad
// question file share one exit status.
[[noreturn]] void usage(const std::string &msg) {
    std::fprintf(stderr, "orvi-devserver: %s\n%s", msg.c_str(), kClassUsage);
    std::exit(2);
}

// Everything parse collects for one action; each action reads only the fields it needs. An empty
// string means not given, which is why required() refuses empty values. positional holds bare
// arguments (the class's id or name, then words); words holds all that follows "--".
struct ClassArgs {
    std::string action;
    std::vector<std::string> positional;
    std::vector<std::string> words;
    std::string data, now, teacher, teacherName, password, code, title, type = "quiz", questions, deadline;
    std::optional<std::string> body, url;
    std::optional<int> capacity, minutes;
    bool undo = false;
};

// Reads a base-10 integer in [min, max] or exits through usage. Empty text, trailing characters
// ("15m") or a value out of range all fail; for example "--minutes 0" reports "--minutes takes 1
// to 100000".
int wholeNumber(const char *opt, const std::string &v, int min, int max) {
    char *end = nullptr;
    const long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end || n < min || n > max)
        usage(std::string(opt) + " takes " + std::to_string(min) + " to " + std::to_string(max));
    return static_cast<int>(n);
}

ClassArgs parse(int argc, char **argv) {
    ClassArgs a;
    // argv[2] is the action. A missing action, or one beginning with '-', is refused before any
    // option is read.
    int i = 2; // past "orvi-devserver class"
    if (i >= argc || argv[i][0] == '-') usage("class needs an action");
    a.action = argv[i++];
    // Returns the next argument as the option's value and moves i past it, so a value is never
    // read again as an option or a positional. An option at the very end, with nothing after it,
    // exits through usage.
    const auto value = [&](const char *opt) -> std::string {
        if (i + 1 >= argc) usage(std::string(opt) + " needs a value");
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--data")
            a.data = value("--data");
        else if (arg == "--now")
            a.now = value("--now");
        else if (arg == "--teacher")
            a.teacher = value("--teacher");
        else if (arg == "--teacher-name")
            a.teacherName = value("--teacher-name");
        else if (arg == "--password")
            a.password = value("--password");
        else if (arg == "--code")
            a.code = value("--code");
        else if (arg == "--capacity")
            a.capacity = wholeNumber("--capacity", value("--capacity"), 1, 100000);
        else if (arg == "--title")
            a.title = value("--title");
        else if (arg == "--body")
            a.body = value("--body");
        else if (arg == "--url")
            a.url = value("--url");
        else if (arg == "--type")
            a.type = value("--type");
        else if (arg == "--questions")
            a.questions = value("--questions");
        else if (arg == "--deadline")
            a.deadline = value("--deadline");
        else if (arg == "--minutes")
            a.minutes = wholeNumber("--minutes", value("--minutes"), 1, 100000);
        else if (arg == "--undo")
            a.undo = true;
        else if (arg == "--help" || arg == "-h") {
            std::fputs(kClassUsage, stdout);
            std::exit(0);
        } else if (arg == "--") {
            // Everything after "--" is taken as a word, even text that begins with '-', and the
            // loop ends there.
            for (++i; i < argc; ++i)
                a.words.emplace_back(argv[i]);
        } else if (arg[0] != '-')
            a.positional.push_back(arg);
        else
            usage("unknown argument " + arg);
    }
    // Checked after every argument is read, so --data may appear anywhere; every action, list
    // included, needs it.
    if (a.data.empty()) usage("--data DIR is required");
    return a;
}

// The class id is the first positional. wordsFollow lets assign-words keep its words after the id;
// every other action refuses a second positional. parseId decides what text counts as an id.
std::int64_t classIdArg(const ClassArgs &a, bool wordsFollow = false) {
    if (a.positional.empty() || (!wordsFollow && a.positional.size() != 1))
        usage(a.action + " takes the class's id");
    const auto id = parseId(a.positional[0]);
    if (!id) usage("a class id is a positive whole number");
    return *id;
}

// Because ClassArgs stores a missing option as empty, an explicit empty value such as --title ""
// is refused the same way as a missing one.
std::string required(const std::string &v, const char *opt) {
    if (v.empty()) usage(std::string(opt) + " is required");
    return v;
}

// Builds the App's configuration from the options: the absolute data folder, an optional pinned
// clock, and whether the language data is loaded.
Config configFor(const ClassArgs &a) {
    Config cfg;
    cfg.dataDir = std::filesystem::absolute(a.data).lexically_normal();
    // "data/" normalises to a path with an empty filename; taking its parent makes "data/" and
    // "data" name the same folder.
    if (!cfg.dataDir.has_filename()) cfg.dataDir = cfg.dataDir.parent_path();
    std::error_code ec;
    // Parent folders are made quietly; if that fails, the mkdir below fails too and reports it.
    std::filesystem::create_directories(cfg.dataDir.parent_path(), ec);
    // As the service does: only a folder made here is made private.
    if (::mkdir(cfg.dataDir.c_str(), 0700) == 0) {
        ::chmod(cfg.dataDir.c_str(), 0700);
    } else if (errno != EEXIST || !std::filesystem::is_directory(cfg.dataDir, ec)) {
        // A folder that already exists is accepted with its mode untouched. A file of that name,
        // or any other mkdir error, ends the command with status 1 through the generic catch in
        // runClassCommand.
        throw std::runtime_error("cannot create " + cfg.dataDir.string());
    }
    // --now takes precedence over ORVI_DEVSERVER_NOW; with neither set, the clock runs. Both are
    // read by parseTime, so "1710208800" and "2024-03-12T09:00:00+07:00" both pin it, and text it
    // cannot read exits with status 2.
    std::string now = a.now;
    if (now.empty())
        if (const char *env = std::getenv("ORVI_DEVSERVER_NOW")) now = env;
    if (!now.empty()) {
        const auto t = parseTime(now);
        if (!t) usage("cannot read the time " + now);
        cfg.clock = Clock(*t);
    }
    // Only words need the language data (their IPA); everything else starts faster without it.
    cfg.languageData = a.action == "assign-words";
    return cfg;
}

// Reads the whole file and converts each entry with questionFromTeacher. Parsing with exceptions
// off turns bad JSON into a discarded value that is not an array, so it is reported as "holds no
// list", just like an empty list.
std::vector<ClassQuestion> questionsFromFile(const std::string &path) {
    std::ifstream in(path);
    if (!in) throw std::invalid_argument("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    const Json list = Json::parse(text.str(), nullptr, false);
    if (!list.is_array() || list.empty()) throw std::invalid_argument(path + " holds no list of questions");
    std::vector<ClassQuestion> out;
    for (size_t i = 0; i < list.size(); ++i) {
        try {
            out.push_back(questionFromTeacher(list[i]));
        } catch (const std::invalid_argument &e) {
            // The failing question is numbered from 1: an error in list[2] reads "question 3:
            // ...".
            throw std::invalid_argument("question " + std::to_string(i + 1) + ": " + e.what());
        }
    }
    return out;
}

// Dispatches on the action. Each branch prints ids to stdout for scripts and returns 0; failures
// leave through usage() or through exceptions caught by runClassCommand. The App is built before
// the action is checked, so even an unknown action creates the data folder.
int run(const ClassArgs &a) {
    App app(configFor(a));
    ClassBook book(app);
    if (a.action == "create") {
        if (a.positional.size() != 1) usage("create takes the class's name");
        const std::string email = required(a.teacher, "--teacher");
        auto lease = app.db().acquire();
        auto teacher = app.userByEmail(*lease, email);
        // An account is created only when none exists and --password was given; an existing
        // account keeps its password.
        if (!teacher && !a.password.empty()) teacher = app.createUser(*lease, email, a.password);
        if (!teacher) throw std::invalid_argument("no account " + email + " (give --password to make it)");
        // The default name is the part of the address before the first '@'; an address without '@'
        // is used whole, because find returns npos.
        const std::string name = a.teacherName.empty() ? email.substr(0, email.find('@')) : a.teacherName;
        const auto created =
            book.createClass(a.positional[0], *teacher, name,
                             a.code.empty() ? std::nullopt : std::optional(a.code), a.capacity);
        // Prints the id and the join code separated by one space; the code comes back from
        // createClass whether or not --code was given.
        std::printf("%lld %s\n", static_cast<long long>(created.id), created.code.c_str());
        return 0;
    }
    if (a.action == "add-material") {
        const auto id = book.addMaterial(classIdArg(a), required(a.title, "--title"), a.body, a.url);
        std::printf("%lld\n", static_cast<long long>(id));
        return 0;
    }
    if (a.action == "assign-words") {
        // The words are the positionals after the id, followed by anything given after "--", in
        // that order.
        const std::int64_t classId = classIdArg(a, true);
        std::vector<std::string> words(a.positional.begin() + 1, a.positional.end());
        words.insert(words.end(), a.words.begin(), a.words.end());
        if (words.empty()) usage("assign-words takes the words after the class's id");
        std::vector<std::pair<std::string, std::string>> terms;
        for (const auto &w : words) {
            // Splits at the first '=': "cold=chilly weather" gives ("cold", "chilly weather"),
            // "a=b=c" gives ("a", "b=c"), and "cold" alone gives an empty meaning.
            const size_t eq = w.find('=');
            terms.emplace_back(w.substr(0, eq), eq == std::string::npos ? std::string() : w.substr(eq + 1));
        }
        const auto id = book.assignWords(classId, required(a.title, "--title"), terms);
        std::printf("%lld\n", static_cast<long long>(id));
        return 0;
    }
    if (a.action == "add-test") {
        ClassBook::NewTest t;
        t.classId = classIdArg(a);
        t.title = required(a.title, "--title");
        t.type = a.type;
        // The command does not refuse --deadline together with --minutes; both values go to
        // addTest.
        if (!a.deadline.empty()) {
            const auto d = parseTime(a.deadline);
            if (!d) usage("cannot read the time " + a.deadline);
            t.deadline = *d;
        }
        t.minutes = a.minutes;
        t.questions = questionsFromFile(required(a.questions, "--questions"));
        std::printf("%lld\n", static_cast<long long>(book.addTest(t)));
        return 0;
    }
    if (a.action == "archive") {
        book.setArchived(classIdArg(a), !a.undo);
        return 0;
    }
    // Prints one tab-separated line per class: id, join code, open or archived, member count, name
    // and teacher name. ensureSchema runs first, so list also works on a folder where no class was
    // ever made.
    if (a.action == "list") {
        auto lease = app.db().acquire();
        ClassBook::ensureSchema(*lease);
        auto st =
            lease->prepare("SELECT c.id, c.code, c.archived, (SELECT COUNT(*) FROM class_members m WHERE "
                           "m.class_id = c.id), c.name, c.teacher_name FROM classes c ORDER BY c.id");
        while (st.step())
            std::printf("%lld\t%s\t%s\t%lld members\t%s\t%s\n", static_cast<long long>(st.int64(0)),
                        st.text(1).c_str(), st.int64(2) ? "archived" : "open",
                        static_cast<long long>(st.int64(3)), st.text(4).c_str(), st.text(5).c_str());
        return 0;
    }
    // usage() never returns, so run needs no return statement after it.
    usage("unknown class action " + a.action);
}

// The demo class's tests, as a teacher would write them.
std::vector<ClassQuestion> demoQuestions(const char *json) {
    // Unlike questionsFromFile, this Json::parse throws on bad JSON. Any error in the built-in
    // demo questions therefore surfaces from seedDemo as an exception.
    std::vector<ClassQuestion> out;
    for (const Json &q : Json::parse(json))
        out.push_back(questionFromTeacher(q));
    return out;
}

// Placement test of the demo class, worth 10 points in all (2 + 1 + 2 + 5). It is given neither a
// deadline nor minutes.
constexpr const char *kPlacement = R"json([
  {"kind": "mcq", "prompt": "I ___ to the cinema last weekend.", "points": 2,
   "options": ["go", "went", "have gone", "am going"], "answer": 1},
  {"kind": "truefalse", "prompt": "\"Itinerary\" means a plan of a journey.", "points": 1, "answer": true},
  {"kind": "fill", "prompt": "The opposite of \"arrive\" is ___.", "points": 2, "accept": ["leave", "depart"]},
  {"kind": "open", "prompt": "Describe your last holiday in three or four sentences.", "points": 5,
   "keywords": ["went", "because", "beautiful"], "minWords": 25}
])json";

// Timed quiz of the demo class, also worth 10 points (2 + 2 + 1 + 2 + 3).
constexpr const char *kTimedQuiz = R"json([
  {"kind": "mcq", "prompt": "You need a ___ to travel to another country.", "points": 2,
   "options": ["passport", "souvenir", "luggage"], "answer": 0},
  {"kind": "mcq", "prompt": "We stayed in a small hotel. The ___ was clean and cheap.", "points": 2,
   "options": ["destination", "accommodation", "sightseeing"], "answer": 1},
  {"kind": "truefalse", "prompt": "A \"souvenir\" is something you buy to remember a place.", "points": 1,
   "answer": true},
  {"kind": "fill", "prompt": "Please check in at the ___ two hours before your flight.", "points": 2,
   "accept": ["airport"]},
  {"kind": "open", "prompt": "Write an email to a friend about a trip you are planning (at least 30 words).",
   "points": 3, "keywords": ["when", "where", "hotel"], "minWords": 30}
])json";

} // namespace

// Finds or makes the demo teacher, then looks for that teacher's class with the demo name. The
// class, its three materials, the word set and both tests are added only when no such class
// exists, so later starts reuse the class and its join code.
void ClassBook::seedDemo() {
    auto lease = m_app.db().acquire();
    ensureSchema(*lease);
    auto teacher = m_app.userByEmail(*lease, kDemoTeacherEmail);
    if (!teacher) teacher = m_app.createUser(*lease, kDemoTeacherEmail, kDemoPassword);
    std::string code;
    {
        auto st = lease->prepare("SELECT code FROM classes WHERE teacher_id = ? AND name = ?");
        st.bind(1, *teacher).bind(2, kDemoClassName);
        if (st.step()) code = st.text(0);
    }
    // An empty code means no row was found, which is the only case in which the class and its
    // contents are created.
    if (code.empty()) {
        const Created created = createClass(kDemoClassName, *teacher, kDemoTeacherName);
        code = created.code;
        addMaterial(created.id, "Bài 1: Thì quá khứ đơn",
                    "Ôn cách dùng thì quá khứ đơn để kể về một chuyến đi: động từ có quy tắc thêm -ed, "
                    "động từ bất quy tắc cần học thuộc (go → went, see → saw).",
                    "https://learnenglish.britishcouncil.org/grammar/english-grammar-reference/past-simple");
        addMaterial(created.id, "Bài 2: Từ vựng chủ đề du lịch",
                    "Học các từ trong bộ \"Unit 3 · Du lịch\" trước buổi học; chúng đã có trong Ôn tập.",
                    std::nullopt);
        addMaterial(created.id, "Đề mẫu Aptis phần Writing", std::nullopt,
                    "https://www.britishcouncil.org/exam/aptis/test-takers");
        assignWords(created.id, "Unit 3 · Du lịch",
                    {{"passport", "hộ chiếu"},
                     {"luggage", "hành lý"},
                     {"destination", "điểm đến"},
                     {"accommodation", "chỗ ở"},
                     {"itinerary", "lịch trình"},
                     {"souvenir", "quà lưu niệm"},
                     {"sightseeing", "tham quan"},
                     {"departure", "sự khởi hành"}});
        NewTest placement;
        placement.classId = created.id;
        placement.title = "Kiểm tra đầu vào";
        placement.type = "placement";
        placement.questions = demoQuestions(kPlacement);
        addTest(placement);
        NewTest quiz;
        quiz.classId = created.id;
        quiz.title = "Kiểm tra 15 phút · Unit 3";
        quiz.type = "quiz";
        // Fifteen minutes from when each learner opens it, so the demo works on any day.
        quiz.minutes = 15;
        quiz.questions = demoQuestions(kTimedQuiz);
        addTest(quiz);
    }
    // Printed to stderr on every start, whether the class was just made or found again.
    std::fprintf(stderr, "orvi-devserver: demo class \"%s\" of %s (password \"%s\"), join code %s\n",
                 kDemoClassName, kDemoTeacherEmail, kDemoPassword, code.c_str());
}

// Arguments are parsed outside the try, so a bad command line exits with 2 through usage before
// crypto starts or the data folder is touched. std::invalid_argument (a bad questions file, a
// missing account) returns 2. HttpError prints only its code string and returns 1, as does any
// other exception.
int runClassCommand(int argc, char **argv) {
    const ClassArgs a = parse(argc, argv);
    try {
        initCrypto();
        return run(a);
    } catch (const std::invalid_argument &e) {
        std::fprintf(stderr, "orvi-devserver: %s\n", e.what());
        return 2;
    } catch (const HttpError &e) {
        std::fprintf(stderr, "orvi-devserver: %s\n", e.code().c_str());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "orvi-devserver: %s\n", e.what());
        return 1;
    }
}

} // namespace orvi::devserver
