// The drills' exercise bank: every item checked, the bad ones named, and the route and its
// spoken passages against the real service process.
#include "devserver_process.h"
#include "exercises.h"
#include "glossary.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <map>
#include <set>

using namespace orvi::devserver;

namespace {

// The fixed time handed to the service when it starts in initTestCase.
const QString kNow = "2024-03-12T09:00:00+07:00";

// Wraps one or more item objects in the bank's top-level "items" array. A comma-joined pair, as in
// the "an id twice" row, gives a two-item bank.
std::string withItem(const std::string &item) {
    return R"({"items":[)" + item + "]}";
}

// The message a bad bank stops with, or "" when it builds.
std::string buildError(const std::string &json) {
    try {
        // Builds against the embedded glossary, so a vocabulary word passes only if that glossary
        // has it. The built bank is thrown away; only whether it throws matters.
        ExerciseBank::build(json, embeddedGlossaryTsv());
    } catch (const std::exception &e) {
        // Only std::exception is caught. Anything else thrown escapes and fails the calling test.
        return e.what();
    }
    return {};
}

// Builds a minimal 16-bit mono PCM WAV: a 44-byte header with one "fmt " and one "data" chunk,
// then the samples.
std::string wav(std::uint32_t rate, const std::vector<std::int16_t> &samples) {
    std::vector<std::string> one;
    std::string out;
    // Appends v little-endian in the given number of bytes, low byte first. For example, put(16,
    // 2) appends 0x10 then 0x00.
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    out += "RIFF";
    // The RIFF size counts everything after this field: 36 header bytes plus the data. Two samples
    // give 36 + 4 = 40.
    put(static_cast<std::uint32_t>(36 + samples.size() * 2), 4);
    out += "WAVEfmt ";
    // The fmt chunk body is 16 bytes: format 1 (integer PCM), then 1 channel.
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    // Byte rate is rate times 2 bytes per sample for one channel. Block align 2 and 16 bits per
    // sample follow.
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    out += "data";
    put(static_cast<std::uint32_t>(samples.size() * 2), 4);
    for (std::int16_t s : samples)
        put(static_cast<std::uint16_t>(s), 2);
    return out;
}

// rate stays 0 when no "fmt " chunk comes before the data chunk.
struct Pcm {
    std::uint32_t rate = 0;
    std::vector<std::int16_t> samples;
};

// Reads a 16-bit mono WAV the way a player would, chunk by chunk.
std::optional<Pcm> readPcm(const std::string &b) {
    // Reads four bytes little-endian starting at the given offset, going through unsigned char so
    // that high bytes are not sign-extended.
    const auto u32 = [&](size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
    };
    // The file needs "RIFF" at offset 0 and "WAVE" at offset 8; compare returns nonzero on a
    // mismatch.
    if (b.size() < 12 || b.compare(0, 4, "RIFF") || b.compare(8, 4, "WAVE")) return std::nullopt;
    Pcm pcm;
    // Walks chunks of 8-byte headers (4-byte id, 4-byte size). The loop stops when not even a full
    // header is left. "RIFF....WAVEjunk" is 16 bytes, and 12 + 8 > 16, so it ends in nullopt.
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const size_t size = u32(at + 4);
        // A chunk that claims more bytes than remain rejects the whole file rather than reading
        // past the end.
        if (size > b.size() - at - 8) return std::nullopt;
        // The sample rate sits 4 bytes into the fmt body, after the format and channel fields.
        if (id == "fmt ") pcm.rate = u32(at + 12);
        if (id == "data") {
            // An odd trailing byte in the data chunk is dropped, because a sample needs two.
            for (size_t i = 0; i + 1 < size; i += 2)
                pcm.samples.push_back(
                    static_cast<std::int16_t>(static_cast<unsigned char>(b[at + 8 + i]) |
                                              static_cast<unsigned char>(b[at + 9 + i]) << 8));
            // Stops at the first data chunk; anything after it is not read.
            return pcm;
        }
        // Chunks are padded to an even length, so an odd size skips one more byte.
        at += 8 + size + (size & 1);
    }
    return std::nullopt;
}

// Root mean square of the samples, 0 for none. For example, {3, 4} gives sqrt((9 + 16) / 2) ≈
// 3.54.
double rms(const std::vector<std::int16_t> &s) {
    double sum = 0;
    for (std::int16_t v : s)
        sum += double(v) * v;
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

} // namespace

// All slots share one service process and one registered account, both set up in initTestCase.
class TestDevserverExercises : public QObject {
    Q_OBJECT

private slots:
    // Starts the service on a data directory inside a temporary directory, registers an account
    // and keeps its access token for the authorised calls.
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        m_server = std::make_unique<DevServerProcess>(m_dir.path() + "/data");
        // On a failed start, the service's stderr becomes the failure message.
        QVERIFY2(m_server->start(kNow), qPrintable(m_server->stderrText()));
        const Reply r = m_server->call("POST", "/auth/register",
                                       Json{{"email", "drill@orvi.test"}, {"password", "secret-pass"}});
        QCOMPARE(r.status, 201);
        // value() yields an empty token when the reply lacks one; later authorised calls would
        // then fail.
        m_token = r.json.value("accessToken", "");
    }
    // Ends the service while its data directory still exists.
    void cleanupTestCase() { m_server.reset(); }

    // Checks every embedded item against the rules that the bank and the route depend on.
    void everyItemIsWellFormed() {
        const ExerciseBank &bank = ExerciseBank::embedded();
        QVERIFY(bank.items().size() >= 300);
        // Counts items per (level, skill) pair, for the minimum checked after the loop.
        std::map<std::pair<std::string, std::string>, int> cells;
        std::set<std::string> ids;
        for (const Exercise &e : bank.items()) {
            const QByteArray name = QByteArray::fromStdString(e.id);
            // insert() reports false for an id already seen, naming the duplicate.
            QVERIFY2(ids.insert(e.id).second, name);
            ++cells[{e.level, e.skill}];
            QVERIFY2(!e.prompt.empty(), name);
            // Requires at least one byte of 0x80 or above, that is, some non-ASCII UTF-8 text in
            // the explanation.
            QVERIFY2(std::any_of(e.explanationVi.begin(), e.explanationVi.end(),
                                 [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
                     name);
            for (const std::string &o : e.options)
                QVERIFY2(!o.empty() && o.front() != ' ' && o.back() != ' ', name);
            if (e.type == "order") {
                QCOMPARE(e.skill, std::string("order"));
                QVERIFY2(e.options.size() >= 2, name);
                // An ordering item's JSON must carry no "answer".
                QVERIFY(!e.toJson("").contains("answer"));
            } else {
                QCOMPARE(e.type, std::string("mcq"));
                // A choice item's answer must index one of its options, and its options must all
                // differ.
                QVERIFY2(e.answer >= 0 && e.answer < int(e.options.size()), name);
                QCOMPARE(std::set<std::string>(e.options.begin(), e.options.end()).size(), e.options.size());
            }
            if (e.skill == "reading" || e.skill == "listening") QVERIFY2(!e.passage.empty(), name);
            // A listening passage must yield at least one spoken piece, so it can be turned into
            // audio.
            if (e.skill == "listening") QVERIFY2(!spokenPieces(e.passage).empty(), name);
        }
        // Each level has at least five items of each kind.
        for (const std::string &level : ExerciseBank::kLevels)
            for (const std::string &skill : ExerciseBank::kSkills)
                QVERIFY2((cells[{level, skill}] >= 5),
                         qPrintable(QString::fromStdString(level + " " + skill)));
    }

    void vocabularyComesFromTheGlossary() {
        const Glossary gloss = Glossary::fromTsv(embeddedGlossaryTsv());
        const Exercise *apple = ExerciseBank::embedded().find("v-apple");
        QVERIFY(apple);
        QCOMPARE(apple->level, std::string("A1"));
        QCOMPARE(apple->options.size(), size_t(4));
        // The right option is the glossary's first meaning; no wrong option is one of the word's own.
        const std::string meanings = gloss.meaning("apple");
        // rfind(x, 0) == 0 means the glossary meaning string starts with the right option.
        QVERIFY(meanings.rfind(apple->options[size_t(apple->answer)], 0) == 0);
        for (size_t i = 0; i < apple->options.size(); ++i)
            if (int(i) != apple->answer) QVERIFY(meanings.find(apple->options[i]) == std::string::npos);
        QVERIFY(apple->explanationVi.find("danh từ") != std::string::npos);
        // The same bank on every start.
        const ExerciseBank again = ExerciseBank::build(embeddedExercisesJson(), embeddedGlossaryTsv());
        QCOMPARE(again.find("v-apple")->options, apple->options);
    }

    void illFormedItemsAreNamed_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QByteArray>("message");
        // An empty change keeps the valid default item. Every row below passes a whole replacement
        // item instead.
        const auto mcq = [](const char *change) {
            std::string item =
                R"({"id":"g-x","type":"mcq","skill":"grammar","level":"A1","prompt":"P","options":["a","b"],"answer":0,"explanationVi":"Đúng."})";
            if (*change) item = std::string(change);
            return QByteArray::fromStdString(withItem(item));
        };
        QTest::newRow("answer past the end")
            << mcq(R"({"id":"g-x","type":"mcq","skill":"grammar","level":"A1","prompt":"P","options":["a","b"],"answer":2,"explanationVi":"Đúng."})")
            << QByteArray("exercise g-x: \"answer\" is not the index of an option");
        QTest::newRow("answer missing")
            << mcq(R"({"id":"g-x","type":"mcq","skill":"grammar","level":"A1","prompt":"P","options":["a","b"],"explanationVi":"Đúng."})")
            << QByteArray("exercise g-x: \"answer\" is not an integer");
        QTest::newRow("answer a real number")
            << mcq(R"({"id":"g-x","type":"mcq","skill":"grammar","level":"A1","prompt":"P","options":["a","b"],"answer":1.0,"explanationVi":"Đúng."})")
            << QByteArray("exercise g-x: \"answer\" is not an integer");
        QTest::newRow("empty piece")
            << mcq(R"({"id":"o-x","type":"order","skill":"order","level":"A1","prompt":"P","options":["I","","go"],"explanationVi":"Đúng."})")
            << QByteArray("exercise o-x: an option is empty");
        QTest::newRow("one piece")
            << mcq(R"({"id":"o-x","type":"order","skill":"order","level":"A1","prompt":"P","options":["Go."],"explanationVi":"Đúng."})")
            << QByteArray("exercise o-x: an ordering item has two pieces or more");
        QTest::newRow("ordering of another kind")
            << mcq(R"({"id":"o-x","type":"order","skill":"grammar","level":"A1","prompt":"P","options":["I","go"],"explanationVi":"Đúng."})")
            << QByteArray("exercise o-x: an ordering item has the kind");
        QTest::newRow("unknown kind")
            << mcq(R"({"id":"g-x","type":"mcq","skill":"poetry","level":"A1","prompt":"P","options":["a","b"],"answer":0,"explanationVi":"Đúng."})")
            << QByteArray("exercise g-x: kind \"poetry\"");
        QTest::newRow("unknown level")
            << mcq(R"({"id":"g-x","type":"mcq","skill":"grammar","level":"C2","prompt":"P","options":["a","b"],"answer":0,"explanationVi":"Đúng."})")
            << QByteArray("exercise g-x: level \"C2\"");
        QTest::newRow("explanation in English")
            << mcq(R"({"id":"g-x","type":"mcq","skill":"grammar","level":"A1","prompt":"P","options":["a","b"],"answer":0,"explanationVi":"Right."})")
            << QByteArray("exercise g-x: the explanation is not in Vietnamese");
        QTest::newRow("a misspelt key")
            << mcq(R"({"id":"g-x","type":"mcq","skill":"grammar","level":"A1","prompt":"P","option":["a","b"],"answer":0,"explanationVi":"Đúng."})")
            << QByteArray("exercise g-x: unknown key \"option\"");
        // An item with no id is named by its position, counted from 1.
        QTest::newRow("no id") << mcq(R"({"type":"mcq"})") << QByteArray("exercise #1: no \"id\"");
        QTest::newRow("reading without a passage")
            << mcq(R"({"id":"r-x","type":"mcq","skill":"reading","level":"A1","prompt":"P","options":["a","b"],"answer":0,"explanationVi":"Đúng."})")
            << QByteArray("exercise r-x: a reading item has a passage");
        QTest::newRow("listening with digits")
            << mcq(R"({"id":"l-x","type":"mcq","skill":"listening","level":"A1","passage":"It opens at 9.","prompt":"P","options":["a","b"],"answer":0,"explanationVi":"Đúng."})")
            << QByteArray("exercise l-x: the passage cannot be spoken");
        const std::string good =
            R"({"id":"g-x","type":"mcq","skill":"grammar","level":"A1","prompt":"P","options":["a","b"],"answer":0,"explanationVi":"Đúng."})";
        QTest::newRow("an id twice") << QByteArray::fromStdString(withItem(good + "," + good))
                                     << QByteArray("exercise g-x: the id is used twice");
        // A vocab word list makes items with the id "v-" plus the word, and each word must be in
        // the glossary.
        QTest::newRow("a word the glossary lacks")
            << QByteArray(R"({"items":[],"vocab":[{"level":"A1","words":["zzyzx"]}]})")
            << QByteArray("exercise v-zzyzx: \"zzyzx\" is not in the glossary");
        // Only the "exercise bank: " prefix is checked, since the parser's own message follows it.
        QTest::newRow("not JSON") << QByteArray("{items") << QByteArray("exercise bank: ");
    }
    void illFormedItemsAreNamed() {
        QFETCH(QByteArray, json);
        QFETCH(QByteArray, message);
        const std::string error = buildError(json.toStdString());
        // A prefix match: the error must begin with the expected text and may carry more after it.
        QVERIFY2(error.rfind(message.toStdString(), 0) == 0, error.c_str());
    }

    void passagesAreSpokenInPieces_data() {
        QTest::addColumn<QString>("passage");
        QTest::addColumn<QStringList>("pieces"); // "text|pause"
        // A comma ends a piece with a 200 ms pause, a full stop with 450 ms, and the last piece
        // gets 0.
        QTest::newRow("clauses and sentences")
            << "Hello, my name is Anna. I am a student."
            << QStringList{"Hello|200", "my name is Anna|450", "I am a student|0"};
        // Curly apostrophes become straight ones, curly quotes are dropped, and the closing "!"
        // leaves no pause because the piece is last.
        QTest::newRow("apostrophes and quotes")
            << "I can’t come, it’s “late”!" << QStringList{"I can't come|200", "it's late|0"};
        // A long clause without punctuation is cut between words with a 60 ms pause: ten words,
        // then the remaining six.
        QTest::newRow("a long clause in word cuts")
            << "The committee has decided that the new bridge across the river will be built next year"
            << QStringList{"The committee has decided that the new bridge across the|60",
                           "river will be built next year|0"};
        // A digit, or any other sign that cannot be spoken, yields no pieces at all for the whole
        // passage, not a shortened one.
        QTest::newRow("digits") << "The train leaves at 9." << QStringList{};
        QTest::newRow("other signs") << "Cost: $5" << QStringList{};
        // Punctuation and spaces alone leave nothing to say.
        QTest::newRow("nothing to say") << " ... " << QStringList{};
    }
    void passagesAreSpokenInPieces() {
        QFETCH(QString, passage);
        QFETCH(QStringList, pieces);
        QStringList got;
        for (const SpokenPiece &p : spokenPieces(passage.toStdString()))
            got << QString::fromStdString(p.text) + "|" + QString::number(p.pauseMs);
        QCOMPARE(got, pieces);
    }

    void clipsAreJoinedWithPauses() {
        std::string out;
        // Each pause follows the clip at the same index. 50 ms at 1000 samples per second is 50
        // zero samples between 200 and 300.
        QVERIFY(joinWavs({wav(1000, {100, 200}), wav(1000, {300})}, {50, 0}, out));
        const auto pcm = readPcm(out);
        QVERIFY(pcm);
        QCOMPARE(pcm->rate, 1000u);
        QCOMPARE(pcm->samples,
                 (std::vector<std::int16_t>{100, 200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,
                                            0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  0,
                                            0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 300}));
        // Joining fails when the clips' sample rates differ, when a clip does not parse, and when
        // there are no clips.
        QVERIFY(!joinWavs({wav(1000, {1}), wav(2000, {1})}, {0, 0}, out)); // rates differ
        QVERIFY(!joinWavs({"RIFF....WAVEjunk"}, {0}, out));
        QVERIFY(!joinWavs({}, {}, out));
    }

    // Six levels by six kinds makes 36 rows. An empty value means no filter and is named "any" in
    // the row name.
    void routeFiltersByLevelAndKind_data() {
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("skill");
        for (const char *level : {"", "A1", "A2", "B1", "B2", "C1"})
            for (const char *skill : {"", "grammar", "vocab", "order", "reading", "listening"})
                QTest::newRow((std::string(*level ? level : "any") + " " + (*skill ? skill : "any")).c_str())
                    << level << skill;
    }
    void routeFiltersByLevelAndKind() {
        QFETCH(QString, level);
        QFETCH(QString, skill);
        std::string query = "/content/exercises?limit=10";
        if (!level.isEmpty()) query += "&level=" + level.toStdString();
        if (!skill.isEmpty()) query += "&skill=" + skill.toStdString();
        const Reply r = m_server->call("GET", query, std::nullopt, m_token);
        QCOMPARE(r.status, 200);
        const Json &items = r.json["items"];
        // What the bank can give without a repeat: one item per passage, any other item once.
        std::set<std::string> passages;
        // Counts what can be served without a repeat: each item without a passage counts once, and
        // items sharing a passage count once in all. Eight A1 listening items on four passages
        // give 4.
        size_t distinct = 0;
        for (const Exercise &e : ExerciseBank::embedded().items())
            if ((level.isEmpty() || e.level == level.toStdString()) &&
                (skill.isEmpty() || e.skill == skill.toStdString()))
                distinct += e.passage.empty() || passages.insert(e.passage).second;
        // Every filter combination, even a narrow one, must offer at least four items.
        QVERIFY(distinct >= 4);
        // The route fills up to the limit of 10 and stops short only when the bank runs out of
        // non-repeating items.
        QCOMPARE(items.size(), std::min<size_t>(10, distinct));
        // "found" reports how many items were returned, and "requested" echoes the limit.
        QCOMPARE(r.json["found"].get<size_t>(), items.size());
        QCOMPARE(r.json["requested"].get<int>(), 10);
        std::set<std::string> ids, clips, prompts;
        for (const Json &item : items) {
            QVERIFY(ids.insert(item["id"].get<std::string>()).second);
            // No clip twice, and no question twice.
            if (item.contains("passage")) QVERIFY(clips.insert(item["passage"].get<std::string>()).second);
            // The key joins passage, prompt and options, so no two items in a set look the same to
            // the learner.
            QVERIFY(prompts
                        .insert(item.value("passage", "") + item["prompt"].get<std::string>() +
                                item["options"].dump())
                        .second);
            if (!level.isEmpty()) QCOMPARE(item["level"].get<std::string>(), level.toStdString());
            if (!skill.isEmpty()) QCOMPARE(item["skill"].get<std::string>(), skill.toStdString());
            // Ordering items are exactly the "order" kind, they have no answer in the reply, and
            // only listening items carry an audio URL.
            const bool order = item["type"] == "order";
            QCOMPARE(order, item["skill"] == "order");
            QCOMPARE(item.contains("answer"), !order);
            QCOMPARE(item.contains("audioUrl"), item["skill"] == "listening");
            QVERIFY(item["options"].is_array() && !item["options"].empty());
            QVERIFY(item["explanationVi"].is_string());
        }
    }

    // A gap sentence and the ordering item made from the same sentence never share a set;
    // two ordering items that begin alike may.
    void oneSentenceOncePerSet() {
        const ExerciseBank &bank = ExerciseBank::embedded();
        QVERIFY(bank.find("g-b1-03") && bank.find("o-b1-03"));
        // The gap item and the ordering item are built on the same sentence stem, which is what
        // keeps them apart in a set.
        QCOMPARE(bank.find("g-b1-03")->sentenceStem(), bank.find("o-b1-03")->sentenceStem());
        bool orderPairMet = false;
        // Each of the 200 seeds feeds its own mt19937_64, so every draw is repeatable.
        for (std::uint64_t seed = 1; seed <= 200; ++seed) {
            std::mt19937_64 random(seed);
            std::set<std::string> ids;
            // An empty kind draws from all kinds at B1.
            for (const Exercise *e : bank.draw(50, "B1", "", random))
                ids.insert(e->id);
            QVERIFY(!(ids.count("g-b1-03") && ids.count("o-b1-03")));
            QVERIFY(!(ids.count("g-b1-04") && ids.count("o-b1-04")));
            // A fresh generator with the same seed, for the draw of ordering items only.
            std::mt19937_64 again(seed);
            std::set<std::string> orders;
            for (const Exercise *e : bank.draw(10, "B1", "order", again))
                orders.insert(e->id);
            // Each of those sets has ten distinct ordering items.
            QCOMPARE(orders.size(), size_t(10));
            // This pair only needs to meet under one seed. A rule that also kept these two apart
            // would leave this false after all 200.
            orderPairMet |= orders.count("o-b1-01") && orders.count("o-b1-06");
        }
        QVERIFY(orderPairMet);
    }

    void limitsAndNoRepeats() {
        // Returns the item count on status 200, or the status negated otherwise, so one number
        // shows both.
        const auto count = [&](const std::string &query) {
            const Reply r = m_server->call("GET", "/content/exercises" + query, std::nullopt, m_token);
            return r.status == 200 ? int(r.json["items"].size()) : -r.status;
        };
        QCOMPARE(count(""), 10);
        QCOMPARE(count("?limit=3"), 3);
        // A limit of 500 is cut to 50, a non-number is a 400, and an unknown kind or level is a
        // 200 with no items.
        QCOMPARE(count("?limit=500"), 50);
        QCOMPARE(count("?limit=ten"), -400);
        QCOMPARE(count("?limit=10&skill=poetry"), 0);
        QCOMPARE(count("?limit=10&level=C2"), 0);
        // Eight items of A1 listening on four clips: a set of ten has four, one per clip, says
        // so, and sets differ.
        std::set<std::vector<std::string>> orders;
        for (int i = 0; i < 5; ++i) {
            const Reply r = m_server->call("GET", "/content/exercises?limit=10&level=A1&skill=listening",
                                           std::nullopt, m_token);
            std::vector<std::string> ids;
            std::set<std::string> clips;
            for (const Json &item : r.json["items"]) {
                ids.push_back(item["id"]);
                clips.insert(item["passage"].get<std::string>());
            }
            QCOMPARE(ids.size(), size_t(4));
            QCOMPARE(clips.size(), size_t(4));
            QCOMPARE(r.json["found"].get<int>(), 4);
            // Keyed by the id sequence, so the same items in another order count as a different
            // set.
            orders.insert(ids);
        }
        // At least two of the five sets must differ.
        QVERIFY(orders.size() > 1);
        // Without a token the route answers 401.
        QCOMPARE(m_server->call("GET", "/content/exercises?limit=10").status, 401);
    }

    void listeningClipsHaveSpeech() {
        const Reply set = m_server->call("GET", "/content/exercises?limit=1&level=B1&skill=listening",
                                         std::nullopt, m_token);
        QCOMPARE(set.status, 200);
        const Json item = set.json["items"][0];
        const std::string url = item["audioUrl"];
        // The URL names the item's id and carries a "sig" query parameter.
        QVERIFY(url.rfind(m_server->base() + "/audio/passage/" + item["id"].get<std::string>() + ".wav?sig=",
                          0) == 0);

        QElapsedTimer first;
        first.start();
        const Reply clip = m_server->fetch(url);
        // The time to make the first clip is only logged, not checked.
        qInfo("first clip of %s made in %lld ms", item["id"].get<std::string>().c_str(), first.elapsed());
        QCOMPARE(clip.status, 200);
        QCOMPARE(clip.header("Content-Type"), std::string("audio/wav"));
        const auto pcm = readPcm(clip.body);
        QVERIFY(pcm);
        QVERIFY(pcm->rate >= 8000);
        // Length in seconds is the sample count over the rate.
        const double seconds = double(pcm->samples.size()) / pcm->rate;
        // A passage of a few sentences, with sound in it and the pauses between its parts.
        QVERIFY2(seconds > 3 && seconds < 60, qPrintable(QString::number(seconds)));
        // An RMS above 500 rules out a clip that is silent or nearly so.
        QVERIFY2(rms(pcm->samples) > 500, qPrintable(QString::number(rms(pcm->samples))));
        // Finds the longest run of exactly-zero samples; at least 0.2 s of it shows a pause was
        // inserted.
        size_t silent = 0, run = 0;
        for (std::int16_t s : pcm->samples) {
            run = s == 0 ? run + 1 : 0;
            silent = std::max(silent, run);
        }
        QVERIFY(double(silent) / pcm->rate >= 0.2);

        QCOMPARE(m_server->fetch(url).body, clip.body); // kept, not made again
        // A byte range is answered with 206 and exactly the first 100 bytes of the full clip.
        const Reply part = m_server->fetch(url, {{"Range", "bytes=0-99"}});
        QCOMPARE(part.status, 206);
        QCOMPARE(part.body, clip.body.substr(0, 100));
        // The URL with the signature's last two characters changed to "00" must be refused.
        QCOMPARE(m_server->fetch(url.substr(0, url.size() - 2) + "00").status, 401);
        // A signature is for its own item only.
        const std::string other = url;
        // Index just past "/passage/", which is 9 characters long.
        const size_t at = other.find("/passage/") + 9;
        // Keeps the signature and the ".wav" suffix but names another item's id.
        std::string forged = other.substr(0, at) + "g-a1-01" + other.substr(other.find(".wav"));
        QCOMPARE(m_server->fetch(forged).status, 401);
    }

private:
    // m_dir is declared before m_server, so it is destroyed after the service.
    QTemporaryDir m_dir;
    std::unique_ptr<DevServerProcess> m_server;
    std::string m_token;
};

// Runs the tests without a GUI application; the moc include supplies the Q_OBJECT code for this
// class.
QTEST_GUILESS_MAIN(TestDevserverExercises)
#include "tst_devserver_exercises.moc"
