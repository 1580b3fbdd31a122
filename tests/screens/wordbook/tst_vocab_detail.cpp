/*
 * Tests the word-detail logic: the helpers in senses that turn dictionary JSON into labels, layout
 * lines and card maps, and VocabDetailState, which looks a word up on the fake server and exposes
 * what the detail view shows. The Detail fixture sets its ApiFixture's api as the instance before
 * creating the state and destroys the state before clearing the instance. Lookups are answered on
 * GET /dictionary/lookup?word=…&richVi=1, optionally delayed, and tests count the requests to tell
 * when a new lookup was made.
 */
#include "api_exception.h"
#include "api_fixture.h"
#include "senses.h"
#include "vocab_detail_state.h"
#include "word_record.h"

#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

// One sense group with no examples or synonyms; the Vietnamese meaning defaults to empty.
Json group(const char *pos, std::string def, std::string vi = "") {
    return Json{{"pos", pos}, {"def", def}, {"vi", vi}, {"ex", Json::array()}, {"syn", Json::array()}};
}

// Wraps an entry in the shape of a lookup reply.
QByteArray answer(Json entry) {
    return QByteArray::fromStdString(Json{{"word", "w"}, {"entry", std::move(entry)}}.dump());
}

struct Detail : ApiFixture {
    // Held by pointer so the destructor can drop it before the api instance is cleared.
    std::unique_ptr<VocabDetailState> state;
    Detail() {
        Api::setInstance(&api);
        state = std::make_unique<VocabDetailState>();
    }
    ~Detail() {
        state.reset();
        Api::setInstance(nullptr);
    }
    void onLookup(const QByteArray &word, const QByteArray &body, int delayMs = 0) {
        FakeServer::Reply reply;
        reply.body = body;
        reply.delayMs = delayMs;
        server.on("GET", "/dictionary/lookup?word=" + word + "&richVi=1", reply);
    }
    // The id is always "1", and the term overrides any term in extra.
    void show(const char *term, QVariantMap extra = {}) {
        extra.insert("id", "1");
        extra.insert("term", term);
        state->setVocab(extra);
    }
    bool loaded() {
        // Waits up to ten seconds and returns false if the state is still loading then.
        return QTest::qWaitFor([&] { return !state->loading(); }, 10000);
    }
    int lookups() const {
        int n = 0;
        for (const auto &r : server.requests())
            n += r.target.startsWith("/v1/dictionary/lookup");
        return n;
    }
    // Flattens the layout: a heading becomes "# heading", a card its number and title, such as "1.
    // quả táo".
    QStringList lines() const {
        QStringList out;
        for (const QVariant &line : state->groupLines()) {
            const QVariantMap m = line.toMap();
            out << (m.contains("heading") ? "# " + m.value("heading").toString()
                                          : m.value("number").toString() + m.value("title").toString());
        }
        return out;
    }
};

} // namespace

class TestVocabDetail : public QObject {
    Q_OBJECT
private slots:
    void posLabel_data() {
        QTest::addColumn<QString>("pos");
        QTest::addColumn<QString>("label");
        // Short and long names give the same label, case and surrounding spaces are ignored, blank
        // gives empty, and an unknown part of speech comes back trimmed and in lower case.
        const QList<std::pair<const char *, const char *>> table{
            {"n", "danh từ"},
            {"noun", "danh từ"},
            {"v", "động từ"},
            {"verb", "động từ"},
            {"adj", "tính từ"},
            {"a", "tính từ"},
            {"adv", "trạng từ"},
            {"prep", "giới từ"},
            {"pron", "đại từ"},
            {"conj", "liên từ"},
            {"int", "thán từ"},
            {"interj", "thán từ"},
            {"det", "hạn định từ"},
            {"phr", "cụm từ"},
            {"idiom", "thành ngữ"},
            {"abbr", "viết tắt"},
            {" Noun ", "danh từ"},
            {"VERB", "động từ"},
            {"", ""},
            {"   ", ""},
            {" Phrasal Verb ", "phrasal verb"},
            {"suffix", "suffix"},
        };
        for (const auto &[pos, label] : table)
            QTest::newRow(pos) << QString::fromUtf8(pos) << QString::fromUtf8(label);
    }
    void posLabel() {
        QFETCH(QString, pos);
        QFETCH(QString, label);
        QCOMPARE(senses::posLabel(pos), label);
    }

    // The rows expect that a single sense is worth showing only with a non-blank part of speech in
    // any case, even one outside the label table; with three senses only the first one's part of
    // speech decides, and four senses are shown even with none.
    void worthShowing_data() {
        QTest::addColumn<QByteArray>("senses");
        QTest::addColumn<bool>("worth");
        QTest::newRow("none") << QByteArray("[]") << false;
        QTest::newRow("one without pos") << QByteArray(R"([{"vi":"táo"}])") << false;
        QTest::newRow("one with empty pos") << QByteArray(R"([{"pos":" ","vi":"táo"}])") << false;
        QTest::newRow("one noun, any case") << QByteArray(R"([{"pos":"NoUn","vi":"táo"}])") << true;
        QTest::newRow("one outside the table") << QByteArray(R"([{"pos":"suffix","vi":"x"}])") << true;
        QTest::newRow("three, only the first counts")
            << QByteArray(R"([{"vi":"a"},{"pos":"n","vi":"b"},{"pos":"v","vi":"c"}])") << false;
        QTest::newRow("four without pos")
            << QByteArray(R"([{"vi":"a"},{"vi":"b"},{"vi":"c"},{"vi":"d"}])") << true;
    }
    void worthShowing() {
        QFETCH(QByteArray, senses);
        QFETCH(bool, worth);
        QCOMPARE(senses::worthShowing(Json::parse(senses.toStdString())), worth);
    }

    void twelveGroupsShowEightCards() {
        // Three parts of speech, interleaved in the list: nouns first seen, then verbs, then
        // adjectives, whose turn comes after the eighth card.
        Json groups = Json::array();
        // " verb " and "verb" fall under one heading, since parts of speech are compared trimmed.
        const char *order[] = {"noun", " verb ", "noun", "adj",  "noun", "verb",
                               "noun", "adj",    "noun", "verb", "adj",  "adj"};
        int i = 0;
        for (const char *pos : order)
            groups.push_back(group(pos, "def " + std::to_string(++i)));
        const senses::GroupLayout layout = senses::layoutGroups(groups);
        QStringList seen;
        for (const senses::GroupLine &line : layout.lines)
            seen << (line.heading.isEmpty() ? QString::number(line.number) + ":" + textAt(line.group, "def")
                                            : "# " + line.heading);
        // Cards are grouped by part of speech in order of first appearance, and their numbers run
        // on across headings: nouns take 1 to 5, verbs 6 to 8.
        QCOMPARE(seen, (QStringList{"# noun", "1:def 1", "2:def 3", "3:def 5", "4:def 7", "5:def 9", "# verb",
                                    "6:def 2", "7:def 6", "8:def 10"}));
        // The eight-card cap is reached before any adjective, so its four groups are hidden and
        // get no heading.
        QCOMPARE(layout.hidden, 4);
        QCOMPARE(senses::moreLine(layout.hidden), QStringLiteral("… và 4 nghĩa nữa"));
        QCOMPARE(senses::moreLine(0), QString());
    }

    void headingsAsReceived() {
        // Headings show the part of speech as sent (trimmed), not its label; a blank one is "khác".
        Json groups = Json::array({group(" Noun ", "a"), group("", "b"), group("v", "c")});
        groups.push_back(Json{{"def", "d"}});
        QStringList headings;
        for (const senses::GroupLine &line : senses::layoutGroups(groups).lines)
            if (!line.heading.isEmpty()) headings << line.heading;
        QCOMPARE(headings, (QStringList{"Noun", "khác", "v"}));
        // Four groups fit under the cap, so nothing is hidden.
        QCOMPARE(senses::layoutGroups(groups).hidden, 0);
    }

    void groupCard_data() {
        QTest::addColumn<QByteArray>("group");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("titleIsMeaning");
        QTest::addColumn<QString>("definition");
        QTest::addColumn<QString>("example");
        QTest::addColumn<QStringList>("chips");
        // With a meaning, the trimmed meaning is the title and the trimmed definition is shown
        // under it; the first non-blank example is wrapped in curly quotes.
        QTest::newRow("meaning and definition")
            << QByteArray(
                   R"({"pos":"n","def":" a round fruit ","vi":" quả táo ","ex":["", "  ", "an apple a day"]})")
            << "quả táo" << true << "a round fruit"
            << "“an apple a day”" << QStringList{};
        // Without a meaning the definition becomes the title and the definition line is empty.
        QTest::newRow("no meaning: the definition alone")
            << QByteArray(R"({"def":"a tree","vi":"","ex":[]})") << "a tree" << false << ""
            << "" << QStringList{};
        // Synonyms without a word are skipped, a non-empty meaning follows " · ", and only the
        // first four named ones are kept.
        QTest::newRow("synonyms: named ones, four at most")
            << QByteArray(
                   R"({"def":"d","syn":[{"w":"a","vi":"một"},{"w":"","vi":"x"},{"w":"b"},{"w":"c","vi":""},
                                                {"w":"d","vi":"bốn"},{"w":"e","vi":"năm"}]})")
            << "d" << false << ""
            << "" << QStringList{"a · một", "b", "c", "d · bốn"};
        QTest::newRow("examples taken as text")
            << QByteArray(R"({"def":"d","ex":[42]})") << "d" << false << ""
            << "“42”" << QStringList{};
    }
    void groupCard() {
        QFETCH(QByteArray, group);
        QFETCH(QString, title);
        QFETCH(bool, titleIsMeaning);
        QFETCH(QString, definition);
        QFETCH(QString, example);
        QFETCH(QStringList, chips);
        const QVariantMap card = senses::groupCard(3, Json::parse(group.toStdString()));
        // Group cards number as "3. " with a trailing space, unlike sense cards.
        QCOMPARE(card.value("number").toString(), QStringLiteral("3. "));
        QCOMPARE(card.value("title").toString(), title);
        QCOMPARE(card.value("titleIsMeaning").toBool(), titleIsMeaning);
        QCOMPARE(card.value("definition").toString(), definition);
        QCOMPARE(card.value("example").toString(), example);
        QCOMPARE(card.value("synonyms").toStringList(), chips);
    }

    void senseCard() {
        const QVariantMap full = senses::senseCard(
            2, Json::parse(R"({"pos":" Noun ","vi":"quả táo","example":{"en":"Eat it.","vi":"Ăn đi."}})"));
        QCOMPARE(full.value("number").toString(), QStringLiteral("2."));
        // The label comes from posLabel, so " Noun " becomes danh từ.
        QCOMPARE(full.value("label").toString(), QStringLiteral("danh từ"));
        QCOMPARE(full.value("meaning").toString(), QStringLiteral("quả táo"));
        QCOMPARE(full.value("exampleEn").toString(), QStringLiteral("Eat it."));
        QCOMPARE(full.value("exampleVi").toString(), QStringLiteral("Ăn đi."));
        // An example without English shows nothing of it.
        const QVariantMap bare =
            senses::senseCard(1, Json::parse(R"({"vi":"x","example":{"en":"","vi":"y"}})"));
        QCOMPARE(bare.value("label").toString(), QString());
        QCOMPARE(bare.value("exampleEn").toString(), QString());
        QCOMPARE(bare.value("exampleVi").toString(), QString());
    }

    void examples_data() {
        QTest::addColumn<QVariant>("value");
        // Each example is compared as "en|vi".
        QTest::addColumn<QStringList>("shown"); // "en|vi"
        // Only text holding a JSON array whose elements are all objects with English gives
        // examples; one bad element empties the whole list, and a real list rather than text gives
        // none.
        QTest::newRow("missing") << QVariant() << QStringList{};
        QTest::newRow("empty text") << QVariant("") << QStringList{};
        QTest::newRow("empty list") << QVariant("[]") << QStringList{};
        QTest::newRow("not JSON") << QVariant("see: apple") << QStringList{};
        QTest::newRow("an object") << QVariant(R"({"en":"a"})") << QStringList{};
        QTest::newRow("an element not an object") << QVariant(R"([{"en":"a"},"b"])") << QStringList{};
        QTest::newRow("an element without en") << QVariant(R"([{"vi":"b"}])") << QStringList{};
        QTest::newRow("a list, not text")
            << QVariant(QVariantList{QVariantMap{{"en", "a"}}}) << QStringList{};
        QTest::newRow("two, one without vi")
            << QVariant(R"([{"en":"I ate it.","vi":"Tôi ăn nó."},{"en":"Again."}])")
            << QStringList{"I ate it.|Tôi ăn nó.", "Again.|"};
    }
    void examples() {
        QFETCH(QVariant, value);
        QFETCH(QStringList, shown);
        Detail d;
        // An empty term keeps the state from looking anything up.
        QVariantMap word{{"term", ""}};
        if (value.isValid()) word.insert("examples", value);
        d.state->setVocab(word);
        QStringList got;
        for (const QVariant &e : d.state->examples())
            got << e.toMap().value("en").toString() + "|" + e.toMap().value("vi").toString();
        QCOMPARE(got, shown);
    }

    void wordTexts() {
        Detail d;
        d.state->setVocab(
            {{"term", ""}, {"ipa", "/x/"}, {"meaningVi", "nghĩa"}, {"sourceSentence", "He said \"hi\"."}});
        QCOMPARE(d.state->ipa(), QStringLiteral("/x/"));
        QCOMPARE(d.state->meaning(), QStringLiteral("nghĩa"));
        // The sentence is wrapped in straight double quotes, with inner quotes left as they are.
        QCOMPARE(d.state->quote(), QStringLiteral("\"He said \"hi\".\""));
        // A null ipa reads as empty, and fields missing from the new record clear what the
        // previous one set.
        d.state->setVocab({{"term", ""}, {"ipa", QVariant::fromValue(nullptr)}});
        QCOMPARE(d.state->ipa(), QString());
        QCOMPARE(d.state->meaning(), QString());
        QCOMPARE(d.state->quote(), QString());
    }

    void emptyTermShowsNoSpinner() {
        Detail d;
        // The state counts as loading from construction until a word is given.
        QVERIFY(d.state->loading()); // until a word is given
        d.state->setVocab({{"id", "1"}, {"term", ""}});
        QVERIFY(!d.state->loading());
        QVERIFY(!d.state->showGroups());
        QVERIFY(!d.state->showSenses());
        // Gives a lookup time to go out, so the count of zero means none was made.
        QTest::qWait(100);
        QCOMPARE(d.lookups(), 0);
    }

    void groupsWinOverSenses() {
        Detail d;
        // The entry carries both flat senses and sense groups; the groups are what is shown.
        Json entry{{"senses", Json::array({Json{{"pos", "n"}, {"vi", "táo"}},
                                           Json{{"pos", "v"}, {"vi", "ăn"}}, Json{{"vi", "   "}}})},
                   {"senseGroups", Json::array({group("noun", "a fruit", "quả táo"), group("noun", "   ")})}};
        d.onLookup("apple", answer(entry));
        d.show("apple");
        // Loading turns on at once when a term is given.
        QVERIFY(d.state->loading());
        QVERIFY(d.loaded());
        QVERIFY(d.state->showGroups());
        QVERIFY(!d.state->showSenses());
        QVERIFY(d.state->senseCards().isEmpty());
        // The second group has a blank definition and no meaning, and is dropped.
        QCOMPARE(d.lines(), (QStringList{"# noun", "1. quả táo"})); // the blank definition is dropped
        QCOMPARE(d.state->senses().size(), size_t(2));              // the blank meaning is dropped
        QCOMPARE(d.lookups(), 1);
        QVERIFY(d.server.requests().last().target.endsWith("richVi=1"));
    }

    void flatSensesNumbered() {
        Detail d;
        d.onLookup("run", answer(Json{{"senses", Json::array({Json{{"pos", "Noun"}, {"vi", "cuộc chạy"}},
                                                              Json{{"pos", "v"}, {"vi", "chạy"}}})}}));
        d.show("run");
        QVERIFY(d.loaded());
        QVERIFY(d.state->showSenses());
        QCOMPARE(d.state->senseCards().size(), 2);
        QCOMPARE(d.state->senseCards()[1].toMap().value("number").toString(), QStringLiteral("2."));
        QCOMPARE(d.state->senseCards()[0].toMap().value("label").toString(), QStringLiteral("danh từ"));
    }

    void failedLookupShowsNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // A server error, a sense that is not an object, and a null entry all end with loading
        // over and nothing shown.
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"boom"})");
        QTest::newRow("a sense that is not an object") << 200 << answer(Json{{"senses", Json::array({1})}});
        QTest::newRow("no entry") << 200 << QByteArray(R"({"word":"w","entry":null})");
    }
    void failedLookupShowsNothing() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Detail d;
        d.server.onJson("GET", "/dictionary/lookup", status, body);
        d.show("apple");
        QVERIFY(d.loaded());
        QVERIFY(!d.state->showGroups());
        QVERIFY(!d.state->showSenses());
        QVERIFY(d.state->groupLines().isEmpty());
    }

    void sameTermKeepsSenses() {
        Detail d;
        d.onLookup("apple", answer(Json{{"senseGroups", Json::array({group("n", "a fruit", "quả táo")})}}));
        d.show("apple", {{"meaningVi", "táo"}});
        QVERIFY(d.loaded());
        QCOMPARE(d.lookups(), 1);
        // A reload brings a new record with the same term: no new lookup, no spinner.
        d.show("apple", {{"meaningVi", "quả táo đỏ"}});
        QVERIFY(!d.state->loading());
        QCOMPARE(d.state->meaning(), QStringLiteral("quả táo đỏ"));
        QCOMPARE(d.lines(), (QStringList{"# n", "1. quả táo"}));
        QTest::qWait(100);
        QCOMPARE(d.lookups(), 1);
    }

    void newTermLoadsAgainAndLateAnswerIsDropped() {
        Detail d;
        // The apple answer is held for 600 ms, long enough to switch words before it arrives.
        d.onLookup("apple", answer(Json{{"senseGroups", Json::array({group("n", "fruit", "táo")})}}), 600);
        d.onLookup("pear", answer(Json{{"senseGroups", Json::array({group("n", "fruit", "lê")})}}));
        d.show("apple");
        QVERIFY(d.state->loading());
        d.show("pear");
        // Switching words clears the shown groups and starts a fresh lookup.
        QVERIFY(d.state->loading()); // emptied and looking up again
        QVERIFY(d.state->groupLines().isEmpty());
        QVERIFY(d.loaded());
        QCOMPARE(d.lines(), (QStringList{"# n", "1. lê"}));
        // The earlier word's answer arrives later and is dropped.
        QTRY_COMPARE(d.lookups(), 2);
        // 900 ms is past apple's 600 ms delay, so its answer has surely come and been ignored.
        QTest::qWait(900);
        QCOMPARE(d.lines(), (QStringList{"# n", "1. lê"}));
    }
};

QTEST_MAIN(TestVocabDetail)
#include "tst_vocab_detail.moc"
