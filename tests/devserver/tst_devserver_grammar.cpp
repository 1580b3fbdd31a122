/*
 * Tests the dev server's grammar checker both directly and through its HTTP route, and times it. A
 * single shared GrammarChecker is built lazily from a Hunspell dictionary pair, an embedded
 * glossary and a WordNet database. Data-driven cases feed one-mistake sentences and correct
 * sentences through check() and compare each GrammarIssue's type, UTF-16 range and wrong/right
 * strings. Further tests cover ordering across several issues, spoken mode, a zero parse budget
 * and startup without the parser's dictionary. A real server process then checks status codes,
 * positions and the length limit on the /ai/grammar route.
 */
#include "devserver_process.h"
#include "glossary.h"
#include "grammar.h"
#include "wordnet.h"

#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

using namespace orvi::devserver;

namespace {

// Function-local statics build the checker once, on first use, and every test that calls this
// shares it. Declaration order matters: the checker keeps the raw pointer from wordnet.get(), and
// statics are destroyed in reverse order, so the checker goes before the WordNet it points into.
const GrammarChecker &checker() {
    static const auto wordnet = WordNet::open("/usr/share/wordnet");
    // The dictionary path comes without an extension; the affix and word files are found by
    // appending ".aff" and ".dic".
    static const auto base = GrammarChecker::defaultDictionary().string();
    static const GrammarChecker c(base + ".aff", base + ".dic", &Glossary::embedded(), wordnet.get());
    return c;
}

// Renders issues as "type [start,end) "wrong"→"right"" joined by "; ". An empty vector gives an
// empty string, which lets a test compare against QString() to assert that nothing was found. For
// "They has two dogs." the one issue prints as grammar [5,8) "has"→"have".
QString describe(const std::vector<GrammarIssue> &issues) {
    QStringList out;
    for (const auto &i : issues)
        out << QStringLiteral("%1 [%2,%3) \"%4\"→\"%5\"")
                   .arg(QString::fromStdString(i.type))
                   .arg(i.start)
                   .arg(i.end)
                   .arg(QString::fromStdString(i.wrong), QString::fromStdString(i.right));
    return out.join(u"; ");
}

// A learner's text of about 2,000 words with the mistakes of the table mixed in.
std::string essay() {
    const char *const sentences[] = {
        "Last summer my family and I travelled to Da Nang for a week. ",
        "We stayed in a small hotel near the beach, and every morning we swam in the sea. ",
        "My brother go to the market with my mother to buy fresh fish and vegetables. ",
        "In the afternoon we visited an old temple and a museum about the history of the city. ",
        "The weather was hot but there was a nice wind from the ocean. ",
        "I recieve many messages from my friends who wanted to see our photos. ",
        "She is  very kind and she always helps people in her village. ",
        "I think learning English is important because it opens many doors for young people. ",
        "We have studied English since two years, and we practise speaking every weekend. ",
        "There are much students in my class who want to study abroad in the future. ",
    };
    std::string out;
    int words = 0;
    // Cycles through the sentences with i modulo their count and stops once the running count
    // reaches 2,000. Words are counted as spaces, and the trailing space makes that one per word,
    // except where a sentence has a doubled space.
    for (int i = 0; words < 2000; ++i) {
        const std::string s = sentences[i % std::size(sentences)];
        out += s;
        words += int(std::count(s.begin(), s.end(), ' '));
    }
    return out;
}

} // namespace

class TestDevserverGrammar : public QObject {
    Q_OBJECT
private slots:
    // Stops the whole run early if the speller failed to load, because every spelling row would
    // fail otherwise.
    void initTestCase() { QVERIFY2(checker().hasSpeller(), "the Hunspell dictionary en_US is missing"); }

    // One learner sentence per row with exactly one mistake: the issue found must be that one.
    void findsTheMistake_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("wrong"); // its first occurrence as a word is the range
        QTest::addColumn<QString>("right");
        // The values are converted from UTF-8, so rows with accents, dashes, curly quotes or emoji
        // arrive as proper QStrings.
        const auto row = [](const char *name, const char *text, const char *type, const char *wrong,
                            const char *right) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(type)
                                << QString::fromUtf8(wrong) << QString::fromUtf8(right);
        };
        row("spelling: ie", "I recieve many letters.", "spelling", "recieve", "receive");
        row("spelling: swapped letters", "She is my best freind.", "spelling", "freind", "friend");
        row("spelling: a letter missing", "We went to the libary yesterday.", "spelling", "libary",
            "library");
        row("spelling: a letter doubled, first word", "Todday is a sunny day.", "spelling", "Todday",
            "Today");
        row("spelling: double l", "The garden is beautifull.", "spelling", "beautifull", "beautiful");
        row("capital: i alone", "Yesterday i went to school.", "capitalization", "i", "I");
        row("capital: i first", "i like reading books.", "capitalization", "i", "I");
        row("capital: sentence start", "My name is Lan. my family is big.", "capitalization", "my", "My");
        row("capital: first word", "we live in a small house.", "capitalization", "we", "We");
        row("capital: language", "We study english every day.", "capitalization", "english", "English");
        row("capital: day", "The test is on monday.", "capitalization", "monday", "Monday");
        // The expected range is the standalone "a" at 8, not the "a" that opens "ate" at 4. The
        // lookarounds built in findsTheMistake skip the latter.
        row("a before a vowel", "She ate a apple.", "grammar", "a", "an");
        row("an before a consonant", "He is an good student.", "grammar", "an", "a");
        row("a before a silent h", "I waited for a hour.", "grammar", "a", "an");
        row("an before a you sound", "It is an university.", "grammar", "an", "a");
        row("capital A before a vowel", "A elephant is big.", "grammar", "A", "An");
        row("repeated word", "I like the the blue car.", "grammar", "the the", "the");
        // Wrong strings that begin with a space or punctuation are matched literally, with no word
        // boundaries.
        row("space before a comma", "I like cats , and dogs.", "punctuation", " ,", ",");
        row("space before a question mark", "How are you ?", "punctuation", " ?", "?");
        row("no space after a comma", "I like cats,dogs and birds.", "punctuation", "cats,dogs",
            "cats, dogs");
        row("no space after a full stop", "I went home.Then I slept.", "punctuation", "home.Then",
            "home. Then");
        row("two spaces", "She is  very kind.", "punctuation", "  ", " ");
        row("doubled comma", "I like tea,, and coffee.", "punctuation", ",,", ",");
        // The issue sits on the last word, and its fix appends the full stop, so the range still
        // covers only "day".
        row("no final full stop", "I go to school every day", "punctuation", "day", "day.");
        row("he + base verb", "He go to school every day.", "grammar", "go", "goes");
        row("she + verb in -ch", "She watch TV every evening.", "grammar", "watch", "watches");
        row("singular noun + verb", "My friend live in Hanoi.", "grammar", "live", "lives");
        row("adverb between", "She always study hard.", "grammar", "study", "studies");
        row("he don't", "He don't like coffee.", "grammar", "don't", "doesn't");
        row("it + verb", "It rain a lot in July.", "grammar", "rain", "rains");
        row("she have", "She have two cats.", "grammar", "have", "has");
        row("many + uncountable", "I don't have many money.", "grammar", "many", "much");
        row("much + plural", "There are much people here.", "grammar", "much", "many");
        row("many advice", "He gave me many advice.", "grammar", "many", "much");
        row("no article: have", "I have car.", "grammar", "car", "a car");
        row("no article: is", "She is teacher.", "grammar", "teacher", "a teacher");
        row("no article: an", "He bought umbrella.", "grammar", "umbrella", "an umbrella");
        row("plural after two", "I have two book.", "grammar", "book", "books");
        row("plural -s after three", "She has three brother.", "grammar", "brother", "brothers");
        row("plural after a digit", "We stayed there for 3 day.", "grammar", "day", "days");
        row("irregular plural", "There are five child in the room.", "grammar", "child", "children");
        row("since with a span", "I have lived here since two years.", "grammar", "since", "for");
        row("for with a point", "She has worked here for 2019.", "grammar", "for", "since");
        row("there for their", "They love there children.", "grammar", "there", "their");
        row("their for there", "Their is a cat on the roof.", "grammar", "Their", "There");
        row("its for it's", "Its a nice day.", "grammar", "Its", "It's");
        row("it's for its", "The dog wagged it's tail.", "grammar", "it's", "its");
        row("then for than", "My brother is taller then me.", "grammar", "then", "than");
        row("your for you're", "I think your right.", "grammar", "your", "you're");
        row("you're for your", "Is this you're book?", "grammar", "you're", "your");
        // Positions must be counted in UTF-16: "go" starts at 19 there, but at byte 28 in the
        // UTF-8 string passed to check(). The é, dash and quotes take one unit each, and the emoji
        // takes a surrogate pair.
        row("after accents and an emoji", "Café — “ok” 😀 she go home.", "grammar", "go", "goes");
        // The parser: a sentence without a complete linkage, and the one edit that links it.
        row("parser: agreement after I", "I has a dog.", "grammar", "has", "have");
        row("parser: agreement after they", "They has many friends in Hue.", "grammar", "has", "have");
        row("parser: there is with a plural", "There is many reasons for this.", "grammar", "is", "are");
        row("parser: a base form after can", "He can plays the guitar.", "grammar", "plays", "play");
        row("parser: the article before its adjectives", "She is very kind teacher.", "grammar", "very",
            "a very");
        row("parser: a name it does not know", "The students at Hue University is friendly.", "grammar", "is",
            "are");
        // Tense with a time word.
        row("tense: yesterday", "Yesterday I go to the market.", "grammar", "go", "went");
        row("tense: ago", "Two years ago, I live in Hai Phong.", "grammar", "live", "lived");
        row("tense: perfect with a finished time", "I have been to Da Lat last year.", "grammar", "have been",
            "went");
        row("tense: to be", "When I was young, I am very shy.", "grammar", "am", "was");
        // Word choice.
        row("discuss about", "We discussed about the plan.", "grammar", "discussed about", "discussed");
        row("good in", "I am good in English.", "grammar", "in", "at");
        row("arrive to a city", "We arrived to Hanoi at midnight.", "grammar", "to", "in");
        row("am agree", "I am agree with you.", "grammar", "am agree", "agree");
        row("for learn", "I go to school for learn English.", "grammar", "for learn", "to learn");
        row("enjoy to", "I enjoy to swim in the sea.", "grammar", "to swim", "swimming");
        row("let me to", "My parents let me to go out.", "grammar", "to go", "go");
        row("look forward to", "I look forward to meet you.", "grammar", "meet", "meeting");
        row("although but", "Although it was raining, but we went out.", "grammar", "but we", "we");
        row("very like", "I very like Vietnamese food.", "grammar", "very like", "really like");
        row("most old", "Hanoi is the most old city in Vietnam.", "grammar", "most old", "oldest");
        row("adjective for adverb", "He drives very careful.", "grammar", "careful", "carefully");
        row("-ing for -ed", "I am interesting in music.", "grammar", "interesting", "interested");
        row("uncountable plural", "I need some informations about it.", "grammar", "informations",
            "information");
        row("irregular plural", "She has two childs.", "grammar", "childs", "children");
        row("every days", "I go jogging every days.", "grammar", "days", "day");
        row("me and my friend", "Me and my friend went to Hue.", "grammar", "Me and my friend",
            "My friend and I");
        // Contractions without the apostrophe come before any word they look like.
        row("dont", "I dont like coffee.", "spelling", "dont", "don't");
        row("she dont", "She dont eat meat.", "spelling", "dont", "doesn't");
        row("im", "I think im late.", "spelling", "im", "I'm");
    }
    void findsTheMistake() {
        QFETCH(QString, text);
        QFETCH(QString, type);
        QFETCH(QString, wrong);
        QFETCH(QString, right);
        // Exactly one issue is required. On failure the message lists every issue found, via
        // describe().
        const auto issues = checker().check(text.toStdString());
        QVERIFY2(issues.size() == 1, qPrintable(describe(issues)));
        const GrammarIssue &i = issues[0];
        // The first occurrence as a whole word ("a" is not the one inside "ate").
        const bool wordy = wrong.front().isLetterOrNumber();
        const QRegularExpression whole(
            wordy ? QStringLiteral("(?<!\\w)%1(?!\\w)").arg(QRegularExpression::escape(wrong))
                  : QRegularExpression::escape(wrong));
        const qsizetype start = text.indexOf(whole);
        QCOMPARE(QString::fromStdString(i.type), type);
        QCOMPARE(qsizetype(i.start), start); // UTF-16 code units, as the editor counts
        // The end is derived from the expected text's length, so the reported range must cover
        // exactly the wrong string and nothing beyond it.
        QCOMPARE(qsizetype(i.end), start + wrong.size());
        QCOMPARE(QString::fromStdString(i.wrong), wrong);
        QCOMPARE(QString::fromStdString(i.right), right);
        // Every issue must carry a non-empty label and explanation, not just a correction.
        QVERIFY(!i.label.empty());
        QVERIFY(!i.why.empty());
    }

    void leavesCorrectTextAlone_data() {
        QTest::addColumn<QString>("text");
        // Each sentence also serves as its row name. Many are near misses of the one-mistake rows,
        // such as "an hour", "since 2019" and "its colour", and guard against false positives from
        // those rules.
        for (const char *s : {
                 "I have lived in Hanoi since 2019.",
                 "She goes to school by bus every day.",
                 "My friends live in Da Nang and they love their jobs.",
                 "An hour later, we had an umbrella and a European map.",
                 "There are many books on the table, but there is not much time.",
                 "He can swim. Does he like it? Yes, he does.",
                 "Minh and Lan visited the museum on Monday.",
                 "It is better than mine.",
                 "I had had enough of it.",
                 "Send an email to hello@orvi.vn or visit www.orvi.vn today.",
                 "Let it go, and make it work.",
                 "The children play in the park.",
                 "You're right, and your idea is good.",
                 "The price is 3.5 dollars, e.g. about 80,000 VND.",
                 "We have been friends for two years.",
                 "Its colour is red.",
                 "Mr. Smith is a doctor at the hospital.",
                 "I bought a new phone and two books for my sister.",
                 "Nguyen is my family name.",
                 "I like cats, dogs and birds.",
                 "“Hello,” she said.",
                 "This is a five year old boy.",
                 "He is a university student.",
                 "I have class at eight.",
                 "The weather was hot, so we swam in the sea.",
                 // Shapes of the learners' mistakes, written right.
                 "I have a dog and two cats.",
                 "Yesterday Lan went to Ben Thanh Market and bought some vegetables.",
                 "I have lived in Can Tho since I was a child.",
                 "I still remember the day we met last year.",
                 "We have visited Hoi An twice.",
                 "My sister and her husband run a small coffee shop in Vung Tau.",
                 "It is an honour to meet you.",
                 "We visited Hoi An last summer.",
                 "She is interested in music and good at maths.",
                 "I am married to Lan, and we live in Hue.",
                 "We stayed in contact with our teacher.",
                 "Most old people in my village drink tea.",
                 "I look forward to the weekend.",
                 "Although it was late, we went out.",
                 "Me? I am fine.",
                 "The film was boring, so I felt bored.",
                 "Tran Thi Mai teaches English at Hue University.",
             })
            QTest::newRow(s) << QString::fromUtf8(s);
    }
    void leavesCorrectTextAlone() {
        QFETCH(QString, text);
        const auto issues = checker().check(text.toStdString());
        // Any issue is a failure, and the message shows which ones were raised.
        QVERIFY2(issues.empty(), qPrintable(describe(issues)));
    }

    // Several mistakes in one text: each found, by start, none overlapping.
    void aTextWithSeveralMistakes() {
        // The text is pure ASCII, so byte offsets and UTF-16 offsets agree and mid() can cut out
        // each range directly. It begins with two spaces and spans a newline, so the second
        // sentence's start must be recognized.
        const QString text = QStringLiteral("  i has a apple and she like it.\nmy brother have two book");
        const auto issues = checker().check(text.toStdString());
        QStringList wrongs;
        std::size_t end = 0;
        for (const auto &i : issues) {
            // Issues must arrive sorted by start, with no range beginning before the previous one
            // ended.
            QVERIFY(i.start >= end);
            end = i.end;
            QCOMPARE(text.mid(qsizetype(i.start), qsizetype(i.end - i.start)),
                     QString::fromStdString(i.wrong));
            wrongs << QString::fromStdString(i.wrong);
        }
        // The exact list fixes both which mistakes are reported and their order. Only six issues
        // are expected from this text.
        QCOMPARE(wrongs, (QStringList{"i", "a", "like", "my", "have", "book"}));
    }

    // A turn heard through the microphone: the grammar, but no capitals or punctuation.
    void spokenTextHasNoCapitalsOrPunctuation() {
        // The doubled space and the missing capitals and final stop are deliberate, so typed mode
        // has something to flag that spoken mode must drop.
        const std::string text = "yesterday i go to the market  and she like it";
        QStringList typed, spoken;
        for (const auto &i : checker().check(text))
            typed << QString::fromStdString(i.type + ":" + i.wrong);
        // The second argument set to true selects spoken mode, which must leave only the grammar
        // issues.
        for (const auto &i : checker().check(text, true))
            spoken << QString::fromStdString(i.type + ":" + i.wrong);
        QVERIFY2(typed.contains("capitalization:yesterday") && typed.contains("punctuation:it"),
                 qPrintable(typed.join(u", ")));
        QCOMPARE(spoken, (QStringList{"grammar:go", "grammar:like"}));
    }

    // Without its dictionary the service does not start: a checker without the parser would
    // miss most of the learners' mistakes in silence.
    void noParserNoService() {
        QTemporaryDir dir;
        // Pointing the variable at an empty temporary directory makes the parser's dictionary
        // unfindable. hasParser() reads it on each call, as the later check after unsetting shows.
        qputenv("ORVI_LINK_GRAMMAR_DATA", dir.path().toUtf8());
        QVERIFY(!GrammarChecker::hasParser());
        DevServerProcess server(dir.path());
        const bool started = server.start(QStringLiteral("2026-03-01T08:00:00Z"));
        // The variable is unset before any assertion. A failing QVERIFY returns from the test at
        // once and would otherwise leave it set for the tests that follow.
        qunsetenv("ORVI_LINK_GRAMMAR_DATA");
        QVERIFY(!started);
        // The server must refuse to start and say why on stderr, rather than run with the rules
        // alone.
        QVERIFY2(server.stderrText().contains(u"link grammar dictionary is missing"),
                 qPrintable(server.stderrText()));
        QVERIFY(GrammarChecker::hasParser());
    }

    // The parser's budget spent, a sentence is left to the rules; given time, it is parsed.
    void aSpentBudgetLeavesTheParserOut() {
        const auto wordnet = WordNet::open("/usr/share/wordnet");
        const auto base = GrammarChecker::defaultDictionary().string();
        // A checker of its own, so that the budget given to check() is the only thing that varies
        // between the two calls.
        const GrammarChecker fresh(base + ".aff", base + ".dic", &Glossary::embedded(), wordnet.get());
        const std::string text = "They has two dogs.";
        // With one nanosecond the parser gets no time, and the rules alone do not catch "They
        // has", so nothing is reported. The third argument is the parse budget.
        QCOMPARE(describe(fresh.check(text, false, std::chrono::nanoseconds(1))), QString());
        QCOMPARE(describe(fresh.check(text, false, std::chrono::seconds(5))),
                 QStringLiteral("grammar [5,8) \"has\"→\"have\""));
    }

    void isDeterministic() {
        const std::string text = essay();
        const auto first = checker().check(text);
        // More than 20 issues shows that the essay's repeated mistakes are actually found, so
        // comparing two empty results cannot pass by accident.
        QVERIFY(first.size() > 20);
        const auto again = checker().check(text);
        // Comparing describe() strings checks types, ranges and corrections in order between the
        // two runs.
        QCOMPARE(describe(again), describe(first));
    }

    // Measurements, not tests: one check of a 2,000-word text, the first by a checker that has
    // seen none of its words (with twenty different typos), and then again and again.
    void benchmarkTwoThousandWordsFirstTime() {
        std::string text = essay();
        for (const char *typo : {"Todday",    "freind",     "libary",       "enviroment",   "pronounciation",
                                 "bussiness", "definately", "Unfortunatly", "wonderfull",   "studient",
                                 "lisening",  "scool",      "restaurent",   "intelligant",  "futur",
                                 "beautfull", "tomorow",    "recieved",     "accomodation", "goverment"})
            text += std::string("I wrote ") + typo + " in my notes. ";
        const auto wordnet = WordNet::open("/usr/share/wordnet");
        const auto base = GrammarChecker::defaultDictionary().string();
        const GrammarChecker fresh(base + ".aff", base + ".dic", &Glossary::embedded(), wordnet.get());
        std::size_t found = 0;
        // QBENCHMARK_ONCE runs the body a single time, so the measurement is the cold first check
        // rather than an average of warm runs.
        QBENCHMARK_ONCE {
            found = fresh.check(text).size();
        }
        QVERIFY(found > 20);
    }
    // As the writing tab's route checks: the parser within its budget.
    void benchmarkTwoThousandWordsFirstTimeInTheService() {
        const std::string text = essay();
        const auto wordnet = WordNet::open("/usr/share/wordnet");
        const auto base = GrammarChecker::defaultDictionary().string();
        const GrammarChecker fresh(base + ".aff", base + ".dic", &Glossary::embedded(), wordnet.get());
        std::size_t found = 0;
        QBENCHMARK_ONCE {
            found = fresh.check(text, false, GrammarChecker::kParseBudget).size();
        }
        QVERIFY(found > 20);
    }
    void benchmarkTwoThousandWords() {
        const std::string text = essay();
        std::size_t found = 0;
        // Repeated runs on the shared checker measure the warm case; earlier tests have already
        // used it.
        QBENCHMARK {
            found = checker().check(text).size();
        }
        QVERIFY(found > 0);
    }

    // The route, against the real service: UTF-16 positions, the limit, the sign-in.
    void theRoute() {
        QTemporaryDir dir;
        DevServerProcess server(dir.path());
        // The --demo flag lets the demo account's login below succeed. On failure the server's
        // stderr is shown.
        QVERIFY2(server.start(QStringLiteral("2026-03-01T08:00:00Z"), {"--demo"}),
                 qPrintable(server.stderrText()));
        const Reply login =
            server.call("POST", "/auth/login", Json{{"email", "demo@orvi.test"}, {"password", "orvi-demo"}});
        QCOMPARE(login.status, 200);
        // An empty token results if the key is absent, and the authorized calls below would then
        // fail on their status checks.
        const std::string token = login.json.value("accessToken", "");

        // The service's first check reads the parser's dictionary; that is not its budget.
        Reply r = server.call("POST", "/ai/grammar", Json{{"text", "I has a dog."}}, token);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json["issues"].size(), std::size_t(1));
        QCOMPARE(r.json["issues"][0].value("wrong", ""), std::string("has"));

        const QString text = QStringLiteral("Café — “ok” 😀 she go home.");
        r = server.call("POST", "/ai/grammar", Json{{"text", text.toStdString()}}, token);
        QCOMPARE(r.status, 200);
        QCOMPARE(int(r.json["issues"].size()), 1);
        const Json &issue = r.json["issues"][0];
        // Positions over HTTP are UTF-16 as well: "go" is at 19 here, not at its byte offset.
        QCOMPARE(issue["start"].get<qsizetype>(), text.indexOf(u"go"));
        QCOMPARE(issue["end"].get<qsizetype>(), text.indexOf(u"go") + 2);
        // Every one of these fields must be present as a JSON string for the editor to use.
        for (const char *key : {"type", "label", "wrong", "right", "why"})
            QVERIFY2(issue[key].is_string(), key);

        // Empty text is accepted and yields exactly an object holding an empty issues array.
        QVERIFY(server.call("POST", "/ai/grammar", Json{{"text", ""}}, token).json ==
                (Json{{"issues", Json::array()}}));
        // 20,000 characters pass, one more does not; characters, not bytes ("é" is two).
        std::string limit;
        for (int i = 0; i < 20000; ++i)
            limit += (i % 2) ? "é" : " ";
        QCOMPARE(server.call("POST", "/ai/grammar", Json{{"text", limit}}, token).status, 200);
        r = server.call("POST", "/ai/grammar", Json{{"text", limit + "a"}}, token);
        // One character over the limit returns 413 with the error code text_too_long.
        QCOMPARE(r.status, 413);
        QCOMPARE(r.error(), std::string("text_too_long"));
        // A non-string text and a missing text field are both rejected with 400. A call without a
        // token gets 401, whatever its text.
        QCOMPARE(server.call("POST", "/ai/grammar", Json{{"text", 5}}, token).status, 400);
        QCOMPARE(server.call("POST", "/ai/grammar", Json::object(), token).status, 400);
        QCOMPARE(server.call("POST", "/ai/grammar", Json{{"text", "he go"}}).status, 401);
    }
};

// The GUI-less main runs the tests under a QCoreApplication. The moc include supplies the Q_OBJECT
// code for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDevserverGrammar)
#include "tst_devserver_grammar.moc"
