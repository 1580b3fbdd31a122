/*
 * Tests the text rules behind grammar fixes on UTF-16 strings. The rules covered are moving or
 * dropping the other issues after one fix, accepting only integer positions, applying one fix or
 * all of them, and choosing which issues are drawn as marks. Records are JSON objects whose
 * "start" and "end" count UTF-16 code units, and the helpers build such records and random texts
 * that mix in surrogate pairs. The random test links the parts: repeated applyFix calls, each
 * feeding its text and remaining issues into the next, must end where one applyAllFixes call ends.
 */
#include "grammar_text.h"
#include "issue_record.h"
#include "remap_issues.h"

#include <QRandomGenerator>
#include <QString>
#include <QTest>

using namespace orvi::write;

namespace {

// Builds a minimal grammar record with the range [start, end) and a replacement wording, so each
// test states only the numbers it varies.
Json issue(std::int64_t start, std::int64_t end, const char *right = "x") {
    return Json{{"start", start}, {"end", end}, {"type", "grammar"}, {"right", right}};
}

QString show(const std::u16string &s) {
    return QString::fromStdU16String(s);
}

// Pieces that make the texts: ASCII, accented letters, typographic marks and an emoji, so that
// UTF-16 surrogate pairs sit inside and between the ranges.
const char16_t *const kPieces[] = {u"a", u"b", u"  ", u"é", u"—", u"“", u"”", u"\U0001F600", u"\n", u"word"};

// Concatenates `pieces` random entries of kPieces, so the length in code units varies with the
// emoji (two units) and "word" (four units).
std::u16string randomText(QRandomGenerator &rng, int pieces) {
    std::u16string out;
    for (int i = 0; i < pieces; ++i)
        out += kPieces[rng.bounded(int(std::size(kPieces)))];
    return out;
}

// Boundaries that do not cut a surrogate pair.
std::vector<std::int64_t> boundaries(const std::u16string &text) {
    std::vector<std::int64_t> out;
    // Runs to text.size() inclusive, so the end of the text is a valid boundary and an empty text
    // still yields {0}.
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || !(text[i] >= 0xDC00 && text[i] <= 0xDFFF)) out.push_back(std::int64_t(i));
    return out;
}

} // namespace

class TestRemapIssues : public QObject {
    Q_OBJECT
private slots:
    // The fixed issue covers [10, 15) and its correction is `delta` longer.
    void oneIssueAgainstTheFix_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("newStart"); // -1: dropped
        QTest::addColumn<int>("newEnd");
        QTest::newRow("later, 3 longer") << 20 << 25 << 3 << 23 << 28;
        QTest::newRow("begins exactly at the end: moves") << 15 << 18 << 3 << 18 << 21;
        QTest::newRow("ends exactly at the start: stays") << 6 << 10 << 3 << 6 << 10;
        QTest::newRow("earlier") << 0 << 4 << 3 << 0 << 4;
        QTest::newRow("overlaps the start") << 8 << 11 << 3 << -1 << -1;
        QTest::newRow("overlaps the end") << 14 << 17 << 3 << -1 << -1;
        QTest::newRow("inside") << 11 << 12 << 3 << -1 << -1;
        QTest::newRow("around") << 5 << 20 << 3 << -1 << -1;
        QTest::newRow("same range") << 10 << 15 << 3 << -1 << -1;
        QTest::newRow("later, 2 shorter") << 15 << 18 << -2 << 13 << 16;
        QTest::newRow("later, same length") << 30 << 31 << 0 << 30 << 31;
    }
    void oneIssueAgainstTheFix() {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, delta);
        QFETCH(int, newStart);
        QFETCH(int, newEnd);
        // The extra keys, including a non-ASCII value and an array, let the test check that a
        // moved record keeps every field, not just its positions.
        Json other = issue(start, end);
        other["why"] = "giải thích";
        other["extra"] = Json::array({1, 2});
        const std::vector<Json> issues{issue(10, 15, "abcdefgh"), other};
        const std::vector<Json> before = issues;

        // Index 0 names the fixed issue itself, which is always removed, so at most `other` can
        // come back and the expected size is 0 or 1.
        const auto out = remapIssuesAfterFix(issues, 0, 10, 15, delta);

        // remapIssuesAfterFix takes the list by const reference and returns a new one; this
        // compares the input with a copy made before the call.
        QVERIFY(issues == before); // the input is not touched
        if (newStart < 0) {
            QVERIFY(out.empty());
            return;
        }
        QCOMPARE(out.size(), std::size_t(1));
        QCOMPARE(out[0]["start"].get<int>(), newStart);
        QCOMPARE(out[0]["end"].get<int>(), newEnd);
        // Every other key comes along, in its place.
        Json expected = other;
        expected["start"] = newStart;
        expected["end"] = newEnd;
        QVERIFY(out[0] == expected);
        // The moved record keeps "start" as its first key, so rewriting positions does not reorder
        // the object's keys.
        QCOMPARE(QString::fromStdString(out[0].begin().key()), QStringLiteral("start"));
    }

    void keepsOrderAndDropsOnlyTheFixed() {
        const std::vector<Json> issues{issue(30, 32), issue(0, 2), issue(10, 15), issue(20, 21),
                                       issue(4, 10)};
        // Trace with the fix [10,15) and delta 3: [30,32) and [20,21) start at or after 15 and
        // move to 33 and 23, while [0,2) and [4,10) end at or before 10 and stay, so the output
        // keeps the input order minus index 2.
        const auto out = remapIssuesAfterFix(issues, 2, 10, 15, 3);
        QCOMPARE(out.size(), std::size_t(4));
        QCOMPARE(out[0]["start"].get<int>(), 33);
        QCOMPARE(out[1]["start"].get<int>(), 0);
        QCOMPARE(out[2]["start"].get<int>(), 23);
        QCOMPARE(out[3]["start"].get<int>(), 4);
        // An index past the list removes nothing.
        QCOMPARE(remapIssuesAfterFix(issues, 99, 100, 100, 0).size(), issues.size());
    }

    void positionsAreIntegersOnly_data() {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<bool>("hasStart");
        QTest::newRow("integer") << QByteArray(R"({"start":3})") << true;
        QTest::newRow("negative") << QByteArray(R"({"start":-3})") << true;
        QTest::newRow("real with no fraction") << QByteArray(R"({"start":3.0})") << false;
        QTest::newRow("text") << QByteArray(R"({"start":"3"})") << false;
        QTest::newRow("null") << QByteArray(R"({"start":null})") << false;
        QTest::newRow("missing") << QByteArray(R"({})") << false;
        QTest::newRow("huge") << QByteArray(R"({"start":18446744073709551615})") << true;
    }
    void positionsAreIntegersOnly() {
        QFETCH(QByteArray, record);
        QFETCH(bool, hasStart);
        // Only JSON integers count, whether negative or above the int64 range, as the "huge" row
        // shows; a real number such as 3.0, a string, null or a missing key gives an empty
        // optional.
        QCOMPARE(positionOf(Json::parse(record.toStdString()), "start").has_value(), hasStart);
    }

    // Random texts with random issues that do not overlap (some touch): fixing them one by one in
    // a random order gives the text that fixing all at once gives, and after every fix each issue
    // left still covers its wrong wording.
    void oneByOneEqualsAll() {
        // ORVI_SEED repeats a failed run.
        const quint32 seed = qEnvironmentVariableIsSet("ORVI_SEED")
                                 ? qEnvironmentVariable("ORVI_SEED").toUInt()
                                 : QRandomGenerator::global()->generate();
        // The seed goes into every failure message, so setting ORVI_SEED to that value replays the
        // same 3000 rounds.
        QRandomGenerator rng(seed);
        for (int round = 0; round < 3000; ++round) {
            const std::u16string text = randomText(rng, rng.bounded(1, 25));
            const auto cuts = boundaries(text);
            // Pick increasing boundaries and pair them up; equal neighbours give touching issues.
            std::vector<std::int64_t> picked;
            // Each boundary is kept with probability one in three, so the picked positions
            // strictly increase and never split a surrogate pair.
            for (auto b : cuts)
                if (rng.bounded(3) == 0) picked.push_back(b);
            std::vector<Json> issues;
            // The step is 1 or 2: with 1, the next issue starts at this issue's end, so the two
            // touch; with 2, the pairs do not share a boundary.
            for (std::size_t i = 0; i + 1 < picked.size(); i += 2 - int(rng.bounded(2))) {
                if (picked[i] == picked[i + 1]) continue;
                // An issue is kept only if it starts at or after the end of the last one kept, so
                // the list never holds overlapping ranges.
                if (!issues.empty() && issues.back()["end"].get<std::int64_t>() > picked[i]) continue;
                const std::u16string wrong = text.substr(picked[i], picked[i + 1] - picked[i]);
                const std::u16string right = randomText(rng, rng.bounded(0, 4));
                issues.push_back(Json{{"start", picked[i]},
                                      {"end", picked[i + 1]},
                                      {"wrong", toUtf8(wrong)},
                                      {"right", toUtf8(right)}});
            }
            // Listed in any order.
            for (std::size_t i = issues.size(); i > 1; --i)
                std::swap(issues[i - 1], issues[rng.bounded(int(i))]);

            // This is the reference result: every fix applied in one call to the original text
            // with the shuffled list.
            const std::u16string all = applyAllFixes(text, issues);
            std::u16string t = text;
            std::vector<Json> left = issues;
            while (!left.empty()) {
                // Any remaining issue may be fixed next; the returned issues are the ones left,
                // with their positions remapped to the new text.
                const auto fix = applyFix(t, left, rng.bounded(int(left.size())));
                QVERIFY2(fix, qPrintable(QStringLiteral("seed %1: a fix did not fit").arg(seed)));
                // Exactly one issue leaves the list per fix, because the issues do not overlap and
                // so no other issue is dropped.
                QCOMPARE(fix->issues.size(), left.size() - 1);
                t = fix->text;
                left = fix->issues;
                for (const Json &i : left) {
                    const auto s = i["start"].get<std::int64_t>(), e = i["end"].get<std::int64_t>();
                    // Each remaining range must still lie inside the new text and cover the same
                    // wording, compared as UTF-8, which shows its positions moved by the right
                    // amount.
                    QVERIFY2(e <= std::int64_t(t.size()) &&
                                 toUtf8(t.substr(s, e - s)) == i["wrong"].get<std::string>(),
                             qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(show(t))));
                }
            }
            QVERIFY2(t == all,
                     qPrintable(QStringLiteral("seed %1: %2 vs %3").arg(seed).arg(show(t), show(all))));
        }
    }

    void fixPutsTheCaretAfterTheCorrection() {
        const std::u16string text = u"I has “two” \U0001F600 book.";
        // "book" starts after the emoji (two code units).
        const auto at = text.find(u"book");
        const std::vector<Json> issues{issue(2, 5, "have"),
                                       issue(std::int64_t(at), std::int64_t(at + 4), "books")};
        const auto fix = applyFix(text, issues, 1);
        QVERIFY(fix);
        QCOMPARE(show(fix->text), QStringLiteral("I has “two” \U0001F600 books."));
        // The caret lands at the end of the correction: "book" starts at 15 (the emoji takes 12
        // and 13), and "books" is 5 long, so the caret is 20.
        QCOMPARE(fix->caret, std::int64_t(at + 5));
        QCOMPARE(fix->issues.size(), std::size_t(1));
        QCOMPARE(fix->issues[0]["start"].get<int>(), 2);
    }

    void fixThatDoesNotFitDoesNothing_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::newRow("negative start") << -1 << 2;
        QTest::newRow("end past the text") << 3 << 99;
        QTest::newRow("empty range") << 2 << 2;
        QTest::newRow("reversed") << 3 << 1;
    }
    void fixThatDoesNotFitDoesNothing() {
        QFETCH(int, start);
        QFETCH(int, end);
        // A range that is negative, runs past the 5 units of "hello", is empty or is reversed
        // gives no result, as does an index with no issue behind it.
        QVERIFY(!applyFix(u"hello", {issue(start, end)}, 0));
        QVERIFY(!applyFix(u"hello", {issue(0, 1)}, 1)); // no such issue
        // applyAllFixes skips a record that does not fit and returns the text unchanged rather
        // than failing.
        QCOMPARE(show(applyAllFixes(u"hello", {issue(start, end)})), QStringLiteral("hello"));
    }

    void applyAllGoesFromTheLargestStart() {
        // Overlapping: [0,5) and [2,7); the later one is applied first, then the earlier one
        // replaces [0,5) of what it left.
        const std::u16string text = u"abcdefgh";
        const std::u16string out = applyAllFixes(text, {issue(0, 5, "X"), issue(2, 7, "YY")});
        QCOMPARE(show(out), QStringLiteral("X")); // "abYYh", then all of it is [0,5)
        // The same start: in the order received.
        QCOMPARE(show(applyAllFixes(u"abc", {issue(1, 2, "1"), issue(1, 2, "22")})), QStringLiteral("a22c"));
    }

    void marksFollowTheEditorRules() {
        const std::vector<Json> issues{
            issue(6, 9),  issue(0, 3),  issue(2, 5),  issue(5, 5),
            issue(-1, 2), issue(8, 40), issue(9, 10), Json{{"start", 1.0}, {"end", 2}}};
        // Text length 12 and selected index 6: the empty [5,5), the negative [-1,2), the real
        // start 1.0 and [8,40), which runs past 12, are never drawn.
        const auto marks = drawnMarks(issues, 12, 6);
        // Marks come out sorted by start, and a range that overlaps an earlier kept mark is
        // skipped, while one that only touches it is kept.
        QCOMPARE(marks.size(), std::size_t(3));
        QCOMPARE(marks[0].index, std::size_t(1)); // [0,3)
        QCOMPARE(marks[1].index, std::size_t(0)); // [6,9); [2,5) overlaps [0,3)
        QCOMPARE(marks[2].index, std::size_t(6)); // [9,10) begins where [6,9) ends
        QVERIFY(marks[2].selected);
        QVERIFY(!marks[0].selected && !marks[1].selected);
    }
};

// No application object is created, since these rules need neither an event loop nor a clipboard.
QTEST_APPLESS_MAIN(TestRemapIssues)
#include "tst_remap_issues.moc"
