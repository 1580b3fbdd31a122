/*
 * Drives WriteScreenState through whole grammar checks against a fake server that answers POST
 * /ai/grammar. Each test builds a Writer, which installs the fixture's Api as the global instance
 * and then creates the state. It scripts the next reply, calls setText, check, select, apply or
 * applyAll as the screen would, and reads back the records, marks, badge, messages and emitted
 * signals. A check is asynchronous, so the fixture runs the event loop until checking() turns
 * false. The tests also fix when positions are shifted by leading white space, when an answer or
 * the issues are dropped, and when the all-clear card may show.
 */
#include "api_fixture.h"
#include "issue_record.h"
#include "write_screen_state.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

// Test fixture combining the fake server and Api from ApiFixture with one write screen built on
// top of them.
struct Writer : ApiFixture {
    std::unique_ptr<WriteScreenState> state;
    Writer() {
        // The instance is set before the state is created and cleared only after it is destroyed,
        // so the state always exists while an Api instance is installed.
        Api::setInstance(&api);
        state = std::make_unique<WriteScreenState>();
    }
    ~Writer() {
        state.reset();
        Api::setInstance(nullptr);
    }
    // Registers the reply for the grammar route; delayMs lets a test act while a check is still in
    // flight.
    void answer(const Json &body, int status = 200, int delayMs = 0) {
        FakeServer::Reply reply;
        reply.status = status;
        reply.body = QByteArray::fromStdString(body.dump());
        reply.delayMs = delayMs;
        server.on("POST", "/ai/grammar", reply);
    }
    // Types the text, checks it and waits for the answer.
    bool check(const QString &text) {
        state->setText(text);
        return check();
    }
    bool check() {
        state->check();
        // Returns false if the check has not finished after 10 seconds. When check() does not
        // start a request, for example on white space only, checking() stays false and this
        // returns true at once.
        return QTest::qWaitFor([&] { return !state->checking(); }, 10000);
    }
    QString sent() const {
        // Reads the "text" field of the last request the server received, which is the wording the
        // screen actually sent.
        return QString::fromStdString(
            Json::parse(server.requests().last().body.toStdString())["text"].get<std::string>());
    }
    const std::vector<Json> &records() const { return state->issues()->records(); }
    // The words an issue covers in the editor text now.
    QString covered(std::size_t i) const {
        // value() assumes the record has integer positions; records without them are already gone
        // after a check.
        const auto s = write::positionOf(records()[i], "start").value();
        const auto e = write::positionOf(records()[i], "end").value();
        // Positions are UTF-16 code units, which is also how QString::mid counts.
        return state->text().mid(s, e - s);
    }
};

Json issue(int start, int end, const char *type, const char *wrong, const char *right) {
    // Every field a card shows is filled, with Vietnamese label and explanation, so the list model
    // has real values to format.
    return Json{{"start", start}, {"end", end},     {"type", type},    {"label", "Nhãn"},
                {"wrong", wrong}, {"right", right}, {"why", "Vì vậy."}};
}

// "I has a apple." with its two errors, positions in the text as sent.
Json twoIssues() {
    return Json{
        {"issues", {issue(2, 5, "grammar", "has", "have"), issue(6, 13, "grammar", "a apple", "an apple")}}};
}

} // namespace

class TestWriteScreen : public QObject {
    Q_OBJECT
private slots:
    void wordCount_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("canCheck");
        QTest::newRow("empty") << "" << 0 << false;
        QTest::newRow("white space only") << "  \t \n  " << 0 << false;
        QTest::newRow("two words among many spaces") << "   two    words   \n" << 2 << true;
        QTest::newRow("line breaks and tabs") << "one\ntwo\tthree\r\nfour" << 4 << true;
        QTest::newRow("punctuation is part of a word") << "Hello , world !" << 4 << true;
        QTest::newRow("one word") << "word" << 1 << true;
    }
    void wordCount() {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(bool, canCheck);
        Writer w;
        w.answer(Json{{"issues", Json::array()}});
        w.state->setText(text);
        QCOMPARE(w.state->wordCount(), count);
        QCOMPARE(w.state->wordCountLabel(), QStringLiteral("%1 từ").arg(count));
        QCOMPARE(w.state->canCheck(), canCheck);
        // Checking is attempted in every row, so the request count below shows whether anything
        // was sent.
        QVERIFY(w.check());
        // White space alone is never sent.
        QCOMPARE(w.server.requests().size(), canCheck ? 1 : 0);
    }

    void sendsTheTrimmedTextAndShiftsByTheWhiteSpaceBefore() {
        Writer w;
        w.answer(twoIssues());
        const QString text = QStringLiteral(" \n\t I has a apple.  \n");
        // The text starts with four white-space units (space, newline, tab, space), and the
        // trimmed text is what the server gets.
        QVERIFY(w.check(text));
        QCOMPARE(w.sent(), QStringLiteral("I has a apple."));
        QCOMPARE(w.state->issueCount(), 2);
        // The server's [2,5) becomes [6,9) in the editor text after adding the four leading units,
        // so it covers "has".
        QCOMPARE(w.covered(0), QStringLiteral("has"));
        QCOMPARE(w.covered(1), QStringLiteral("a apple"));
        QCOMPARE(w.state->marks().size(), 2);
        QCOMPARE(w.state->marks()[0].toMap()["start"].toInt(), 6);
        // checkedText keeps the untrimmed editor text, so later edits are compared with exactly
        // what the user had.
        QCOMPARE(w.state->checkedText(), text);
        QCOMPARE(w.state->error(), QString());
        QVERIFY(!w.state->allClear());
    }

    // Positions count UTF-16 code units: accented letters, dashes, curly quotes and an emoji
    // before the error move it as the editor counts.
    void positionsCountUtf16() {
        Writer w;
        const QString text = QStringLiteral("Café — “ok” 😀 she go home.");
        // indexOf counts UTF-16 units, so the emoji before "go" adds two, as in the server's
        // positions.
        const int at = int(text.indexOf(u"go"));
        w.answer(Json{{"issues", {issue(at, at + 2, "grammar", "go", "goes")}}});
        QVERIFY(w.check(text));
        QCOMPARE(w.covered(0), QStringLiteral("go"));
        w.state->apply(0);
        QCOMPARE(w.state->text(), QStringLiteral("Café — “ok” 😀 she goes home."));
    }

    void nothingFoundShowsTheCardUntilAnEdit() {
        Writer w;
        w.answer(Json{{"issues", Json::array()}});
        QVERIFY(!w.state->allClear());
        QVERIFY(w.check(QStringLiteral("All good.")));
        // allClear turns true only after a successful check whose answer lists no issues.
        QVERIFY(w.state->allClear());
        w.state->setText(QStringLiteral("All good!"));
        QVERIFY(!w.state->allClear());
        w.state->setText(QStringLiteral("All good."));
        // allClear follows whether the current text equals the checked text, so restoring the
        // checked wording brings the card back.
        QVERIFY(w.state->allClear()); // the text that was checked, again
        // A missing list is an empty one.
        w.answer(Json::object());
        QVERIFY(w.check(QStringLiteral("Fine.")));
        QVERIFY(w.state->allClear());
    }

    void failedRecheckHidesTheAllClear() {
        Writer w;
        w.answer(Json{{"issues", Json::array()}});
        QVERIFY(w.check(QStringLiteral("All good.")));
        QVERIFY(w.state->allClear());
        // An HTML body with status 500 counts as a failed check, and that alone hides the card
        // even though the text did not change.
        w.server.onJson("POST", "/ai/grammar", 500, R"(<html>down</html>)");
        QVERIFY(w.check());
        QCOMPARE(w.state->error(), WriteScreenState::failedMessage());
        QVERIFY(!w.state->allClear());
        w.answer(Json{{"issues", Json::array()}});
        QVERIFY(w.check());
        QVERIFY(w.state->allClear());
    }

    // Fixes rewrite the text without a check, and may leave or make mistakes: the all-clear waits
    // for a check of the text as it stands that finds nothing.
    void theAllClearComesOnlyFromACheck_data() {
        QTest::addColumn<bool>("fixAll"); // "Sửa tất cả", else "Sửa" on each issue
        QTest::addColumn<int>("recheck"); // issues the check after the fixes finds; -1: no check
        QTest::addColumn<bool>("allClear");
        QTest::newRow("all fixed, no check") << true << -1 << false;
        QTest::newRow("all fixed, the check finds nothing") << true << 0 << true;
        QTest::newRow("all fixed, the check finds one") << true << 1 << false;
        QTest::newRow("fixed one by one, no check") << false << -1 << false;
        QTest::newRow("fixed one by one, the check finds nothing") << false << 0 << true;
    }
    void theAllClearComesOnlyFromACheck() {
        QFETCH(bool, fixAll);
        QFETCH(int, recheck);
        QFETCH(bool, allClear);
        Writer w;
        w.answer(twoIssues());
        QVERIFY(w.check(QStringLiteral("I has a apple.")));
        if (fixAll) {
            w.state->applyAll();
        } else {
            // After the first fix the remaining issue moves to index 0, so applying index 0 twice
            // fixes both.
            w.state->apply(0);
            w.state->apply(0);
        }
        QCOMPARE(w.state->text(), QStringLiteral("I have an apple."));
        QCOMPARE(w.state->issueCount(), 0);
        if (recheck >= 0) {
            Json found = Json::array();
            // Any issue in the recheck, even one whose right equals its wrong, keeps the all-clear
            // off.
            if (recheck > 0) found.push_back(issue(0, 1, "capitalization", "I", "I"));
            w.answer(Json{{"issues", found}});
            QVERIFY(w.check());
            QCOMPARE(w.sent(), QStringLiteral("I have an apple."));
        }
        QCOMPARE(w.state->allClear(), allClear);
    }

    void failedCheckKeepsThePreviousIssues_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray(R"({"error":"internal"})");
        QTest::newRow("not signed in") << 401 << QByteArray(R"({"error":"unauthorized"})");
        // One element that is not an object makes the whole answer fail, unlike records with bad
        // positions, which are dropped one by one.
        QTest::newRow("a number among the issues")
            << 200 << QByteArray(R"({"issues":[{"start":0,"end":1},5]})");
        QTest::newRow("a text among the issues") << 200 << QByteArray(R"({"issues":["x"]})");
        QTest::newRow("issues not a list") << 200 << QByteArray(R"({"issues":{"start":0}})");
        QTest::newRow("answer not an object") << 200 << QByteArray(R"([])");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
    }
    void failedCheckKeepsThePreviousIssues() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        Writer w;
        w.answer(twoIssues());
        QVERIFY(w.check(QStringLiteral("I has a apple.")));
        QCOMPARE(w.state->issueCount(), 2);
        w.state->select(1);

        w.server.onJson("POST", "/ai/grammar", status, body);
        QVERIFY(w.check());
        QCOMPARE(w.state->error(), WriteScreenState::failedMessage());
        // On failure the earlier records stay, with their positions and checkedText, so the marks
        // still match the text.
        QCOMPARE(w.state->issueCount(), 2);
        QCOMPARE(w.covered(1), QStringLiteral("a apple"));
        QCOMPARE(w.state->checkedText(), QStringLiteral("I has a apple."));

        // The next check clears the message as it starts.
        w.answer(Json{{"issues", Json::array()}}, 200, 300);
        w.state->check();
        QVERIFY(w.state->checking());
        QCOMPARE(w.state->error(), QString());
        // canCheck is false while a check runs, so a second request cannot start over the first.
        QVERIFY(!w.state->canCheck());
        QTRY_VERIFY(!w.state->checking());
        QVERIFY(w.state->allClear());
    }

    void unreachableServerFails() {
        MemorySecureStore secure;
        MemoryPreferences prefs;
        // An Api aimed at an address that refuses connections, with in-memory stores, makes the
        // network request itself fail rather than return a status.
        Api refused(refusedBaseUrl(), &secure, &prefs);
        Api::setInstance(&refused);
        WriteScreenState state;
        state.setText(QStringLiteral("Hello."));
        state.check();
        // QTRY_VERIFY runs the event loop until the failed request reports back.
        QTRY_VERIFY(!state.checking());
        QCOMPARE(state.error(), WriteScreenState::failedMessage());
        Api::setInstance(nullptr);
    }

    void recordsWithoutIntegerPositionsAreDropped() {
        Writer w;
        w.answer(Json::parse(R"({"issues":[
            {"start":0,"end":1,"wrong":"a"},
            {"start":1.0,"end":2,"wrong":"real"},
            {"start":"1","end":2,"wrong":"text"},
            {"start":1,"wrong":"no end"},
            {"start":null,"end":2,"wrong":"null"},
            {"start":2,"end":3,"wrong":"c"}]})"));
        QVERIFY(w.check(QStringLiteral("abcdef")));
        // Only the records with integer "start" and "end" stay, and they keep their order.
        QCOMPARE(w.state->issueCount(), 2);
        QCOMPARE(QString::fromStdString(w.records()[0]["wrong"]), QStringLiteral("a"));
        QCOMPARE(QString::fromStdString(w.records()[1]["wrong"]), QStringLiteral("c"));
    }

    void badgeCountsIssuesThatCannotBeDrawn() {
        Writer w;
        w.answer(Json{{"issues",
                       {issue(0, 3, "spelling", "abc", "x"), issue(-1, 2, "grammar", "?", "x"),
                        issue(5, 99, "punctuation", "?", "x"), issue(4, 4, "grammar", "", "x")}}});
        QVERIFY(w.check(QStringLiteral("abc defgh")));
        // The badge counts all four records, while only [0,3) fits the 9-unit text as a non-empty
        // range and is drawn.
        QCOMPARE(w.state->badge(), QStringLiteral("4"));
        QCOMPARE(w.state->marks().size(), 1);
        // A fix that does not fit the text does nothing.
        QSignalSpy replaced(w.state.get(), &WriteScreenState::textReplaced);
        w.state->apply(1);
        w.state->apply(2);
        w.state->apply(3);
        // Applying a record whose range is negative, past the end or empty emits no textReplaced
        // and leaves both the text and the list unchanged.
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(w.state->issueCount(), 4);
        QCOMPARE(w.state->text(), QStringLiteral("abc defgh"));
    }

    void marksCarryTheTypeColoursAndTheSelection() {
        Writer w;
        w.answer(Json{{"issues",
                       {issue(0, 1, "spelling", "a", "A"), issue(2, 3, "grammar", "b", "B"),
                        issue(4, 5, "punctuation", "c", "C"), issue(6, 7, "capitalization", "d", "D"),
                        issue(8, 9, "style", "e", "E"), Json{{"start", 10}, {"end", 11}}}}});
        QVERIFY(w.check(QStringLiteral("a b c d e f")));
        // One expected colour per record; the record without a type shares the last value with
        // "style".
        const QList<QRgb> colours{0xFFEF4444, 0xFF14B8A6, 0xFFF59E0B, 0xFF10B981, 0xFF9494AB, 0xFF9494AB};
        auto marks = w.state->marks();
        QCOMPARE(marks.size(), 6);
        for (int i = 0; i < 6; ++i) {
            const auto m = marks[i].toMap();
            QCOMPARE(m["color"].value<QColor>().rgba(), colours[i]);
            // The background keeps the type's RGB with about 13 percent opacity, checked after
            // rounding because alphaF is a real number.
            QCOMPARE(m["background"].value<QColor>().rgb(), QColor::fromRgba(colours[i]).rgb());
            QCOMPARE(qRound(m["background"].value<QColor>().alphaF() * 100), 13);
        }
        // The list names a missing type "style" and shows the type when the label is missing.
        auto *model = w.state->issues();
        // A missing type is reported as "style", and with no label the label role shows that type
        // too.
        QCOMPARE(model->data(model->index(5), IssueListModel::TypeRole).toString(), QStringLiteral("style"));
        QCOMPARE(model->data(model->index(5), IssueListModel::LabelRole).toString(), QStringLiteral("style"));

        // A plain wording shows as it is.
        QCOMPARE(model->data(model->index(0), IssueListModel::WrongRole).toString(), QStringLiteral("a"));

        w.state->select(2);
        // The selected mark gets its own opaque background instead of the tinted type colour.
        QCOMPARE(w.state->marks()[2].toMap()["background"].value<QColor>().rgba(), 0xFFFDE68A);
        QVERIFY(model->data(model->index(2), IssueListModel::SelectedRole).toBool());
        // Selecting the selected issue again toggles it off, so selected() returns -1.
        w.state->select(2); // again: cleared
        QCOMPARE(w.state->selected(), -1);
        QCOMPARE(qRound(w.state->marks()[2].toMap()["background"].value<QColor>().alphaF() * 100), 13);
    }

    void spacingCardsShowTheirSpaces_data() {
        QTest::addColumn<QString>("wrong");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("wrongShown");
        QTest::addColumn<QString>("rightShown");
        QTest::newRow("space before a comma") << " ,"
                                              << ","
                                              << "␣,"
                                              << ",";
        QTest::newRow("two spaces") << "  "
                                    << " "
                                    << "␣␣"
                                    << "␣";
        QTest::newRow("inner space stays") << "cats,dogs"
                                           << "cats, dogs"
                                           << "cats,dogs"
                                           << "cats, dogs";
    }
    void spacingCardsShowTheirSpaces() {
        QFETCH(QString, wrong);
        QFETCH(QString, right);
        QFETCH(QString, wrongShown);
        QFETCH(QString, rightShown);
        Writer w;
        // The list formats the record's own "wrong" and "right" fields, whatever the range covers
        // in the text.
        w.answer(Json{{"issues",
                       {Json{{"start", 0},
                             {"end", wrong.size()},
                             {"type", "punctuation"},
                             {"wrong", wrong.toStdString()},
                             {"right", right.toStdString()}}}}});
        QVERIFY(w.check(QStringLiteral("x") + wrong + QStringLiteral("x")));
        auto *model = w.state->issues();
        // Spaces at either edge of a wording show as ␣, so an added or removed space is visible;
        // spaces inside a wording stay plain.
        QCOMPARE(model->data(model->index(0), IssueListModel::WrongRole).toString(), wrongShown);
        QCOMPARE(model->data(model->index(0), IssueListModel::RightRole).toString(), rightShown);
    }

    void overlappingIssues() {
        Writer w;
        // "the the cat": a repeated word [0,7) and a capital letter [0,3).
        w.answer(
            Json{{"issues",
                  {issue(4, 11, "grammar", "the cat", "cat"), issue(0, 3, "capitalization", "the", "The")}}});
        QVERIFY(w.check(QStringLiteral("the the cat sat")));
        QCOMPARE(w.state->issueCount(), 2);
        // The two ranges do not overlap, so each gets a mark even though the answer lists the
        // later one first.
        QCOMPARE(w.state->marks().size(), 2);
        w.answer(
            Json{{"issues",
                  {issue(0, 7, "grammar", "the the", "the"), issue(4, 11, "spelling", "the cat", "a dog")}}});
        QVERIFY(w.check());
        QCOMPARE(w.state->issueCount(), 2);   // both listed
        // [0,7) and [4,11) overlap, so only the one with the smaller start is drawn, while both
        // stay listed.
        QCOMPARE(w.state->marks().size(), 1); // one underline, the smaller start
        QCOMPARE(w.state->marks()[0].toMap()["start"].toInt(), 0);

        QSignalSpy replaced(w.state.get(), &WriteScreenState::textReplaced);
        w.state->applyAll();
        // [4,11) first: "the a dog sat"; then [0,7) of that: "the" + "og sat".
        QCOMPARE(w.state->text(), QStringLiteral("theog sat"));
        // applyAll emits textReplaced once, with the whole new text and a caret at its end (9).
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(replaced[0][0].toString(), w.state->text());
        QCOMPARE(replaced[0][1].toInt(), int(w.state->text().size())); // the caret at the end
        QCOMPARE(w.state->issueCount(), 0);
        QVERIFY(!w.state->allClear()); // the new text was never checked
        QCOMPARE(w.state->selected(), -1);
    }

    void fixPutsTheCaretAfterTheCorrection() {
        Writer w;
        w.answer(twoIssues());
        QVERIFY(w.check(QStringLiteral("I has a apple.")));
        w.state->select(1);
        QSignalSpy replaced(w.state.get(), &WriteScreenState::textReplaced);
        w.state->apply(0);
        // "have" replaces [2,5), so the caret goes to 2 + 4 = 6, the end of the correction.
        QCOMPARE(w.state->text(), QStringLiteral("I have a apple."));
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(replaced[0][0].toString(), QStringLiteral("I have a apple."));
        QCOMPARE(replaced[0][1].toInt(), 6);
        // The editor reports the text it was given: the issues stay.
        w.state->setText(replaced[0][0].toString());
        QCOMPARE(w.state->issueCount(), 1);
        // The second issue moved from [6,13) to [7,14) because "have" is one unit longer than
        // "has".
        QCOMPARE(w.covered(0), QStringLiteral("a apple"));
        // After a fix checkedText follows the fixed text, so the echo does not count as an edit.
        QCOMPARE(w.state->checkedText(), w.state->text());
        QCOMPARE(w.state->selected(), -1);
        w.state->apply(0);
        QCOMPARE(w.state->text(), QStringLiteral("I have an apple."));
        // "an apple" replaces [7,14), so the caret goes to 7 + 8 = 15.
        QCOMPARE(replaced[1][1].toInt(), 15);
        QVERIFY(!w.state->allClear()); // no check has seen the fixed text
    }

    void anEditDropsEveryIssue() {
        Writer w;
        w.answer(twoIssues());
        QVERIFY(w.check(QStringLiteral("I has a apple.")));
        w.state->select(0);
        // Setting the same text, as a caret move reports it, keeps the issues.
        w.state->setText(QStringLiteral("I has a apple.")); // the caret moved: the same text
        QCOMPARE(w.state->issueCount(), 2);
        w.state->setText(QStringLiteral("I has a apple"));
        QCOMPARE(w.state->issueCount(), 0);
        QCOMPARE(w.state->selected(), -1);
        QVERIFY(w.state->marks().isEmpty());
        QVERIFY(!w.state->allClear());
        // Once dropped, issues do not come back when the old wording returns; only a new check
        // brings them.
        w.state->setText(QStringLiteral("I has a apple.")); // typed back: still dropped
        QCOMPARE(w.state->issueCount(), 0);
    }

    // An edit while the check runs: the answer's positions would name other words, so it is
    // dropped and the learner is asked to check again.
    void anEditDuringTheCheckDropsTheAnswer() {
        Writer w;
        w.answer(twoIssues(), 200, 400);
        w.state->setText(QStringLiteral("I has a apple."));
        w.state->check();
        // Waiting until the server has the request makes the edit happen while the answer is
        // delayed.
        QTRY_COMPARE(w.server.requests().size(), 1);
        w.state->setText(QStringLiteral("Well, I has a apple."));
        QTRY_VERIFY(!w.state->checking());
        // The answer is discarded with changedMessage, and checkedText is cleared because no check
        // has seen the current text.
        QCOMPARE(w.state->error(), WriteScreenState::changedMessage());
        QCOMPARE(w.state->issueCount(), 0);
        QCOMPARE(w.state->checkedText(), QString());
        QVERIFY(!w.state->allClear());
        // Checking again works on the new text.
        w.answer(Json{{"issues", {issue(8, 11, "grammar", "has", "have")}}});
        QVERIFY(w.check());
        QCOMPARE(w.state->error(), QString());
        QCOMPARE(w.covered(0), QStringLiteral("has"));
    }

    void theScreenGoesAwayDuringTheCheck() {
        Writer w;
        w.answer(twoIssues(), 200, 200);
        w.state->setText(QStringLiteral("I has a apple."));
        w.state->check();
        // The state is destroyed while its request is waiting on the 200 ms reply.
        w.state.reset();
        // The wait lets that reply arrive; the test passes if handling it after the state is gone
        // does not crash.
        QTest::qWait(400); // the answer arrives with no one to hear it
        QCOMPARE(w.server.requests().size(), 1);
    }

    void copiesTheText() {
        Writer w;
        QSignalSpy notice(w.state.get(), &WriteScreenState::notice);
        w.state->setText(QStringLiteral("My essay."));
        w.state->copyText();
        QCOMPARE(notice.count(), 1);
        QCOMPARE(notice[0][0].toString(), QStringLiteral("Đã copy bài viết"));
        // The clipboard needs an application object, which QTEST_MAIN creates.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("My essay."));
    }

    // The same property as for the text rules, through the screen: random texts checked against
    // the server, then fixed one by one in a random order, end as "Sửa tất cả" ends, with every
    // issue left on its wrong wording after each fix.
    void fixingOneByOneEndsAsFixingAll() {
        // ORVI_SEED repeats a failed run.
        const quint32 seed = qEnvironmentVariableIsSet("ORVI_SEED")
                                 ? qEnvironmentVariable("ORVI_SEED").toUInt()
                                 : QRandomGenerator::global()->generate();
        // The seed is printed in every failure message so ORVI_SEED can replay the same 40 rounds.
        QRandomGenerator rng(seed);
        const QStringList words{QStringLiteral("I"),     QStringLiteral("has"),  QStringLiteral("a"),
                                QStringLiteral("apple"), QStringLiteral("“ok”"), QStringLiteral("é—"),
                                QStringLiteral("😀"),     QStringLiteral("\n")};
        Writer w;
        for (int round = 0; round < 40; ++round) {
            QStringList picked;
            for (int i = rng.bounded(3, 12); i > 0; --i)
                picked << words[rng.bounded(int(words.size()))];
            // A leading newline would be trimmed with the two spaces, and the word search below
            // would no longer match the words in order.
            if (picked.front() == u"\n") picked.front() = QStringLiteral("I"); // trimming would take it
            const QString text = QStringLiteral("  ") + picked.join(u' ') + QStringLiteral(".");
            // Issue positions are counted in the trimmed text, as the server would count them, and
            // the screen adds back the two leading spaces.
            const QString sent = text.trimmed();
            // Issues on whole words of the sent text, some touching, none overlapping.
            Json issues = Json::array();
            qsizetype at = 0;
            for (const QString &word : picked) {
                // Searching from the end of the last word or issue finds this word where the join
                // placed it, not at an earlier match.
                const qsizetype s = sent.indexOf(word, at);
                QVERIFY(s >= at);
                at = s + word.size();
                if (word == u"\n" || rng.bounded(2)) continue;
                // Half the issues also cover the character after the word; the next word then
                // starts at this issue's end, which makes them touch.
                const qsizetype e = rng.bounded(2) && at < sent.size() ? at + 1 : at; // with the space after
                issues.push_back(Json{{"start", s},
                                      {"end", e},
                                      {"wrong", sent.mid(s, e - s).toStdString()},
                                      {"right", words[rng.bounded(int(words.size()))].toStdString()}});
                // Moving past the end of this issue keeps the next issue from overlapping it.
                at = e;
            }
            for (std::size_t i = issues.size(); i > 1; --i)
                std::swap(issues[i - 1], issues[rng.bounded(int(i))]);
            w.answer(Json{{"issues", issues}});

            QVERIFY(w.check(text));
            const std::vector<Json> checked = w.records();
            // The text after fixing everything in one call is the reference for the random
            // one-by-one run.
            w.state->applyAll();
            const QString all = w.state->text();
            // Restoring the original text is an edit, which drops the issues, so the same answer
            // is checked again before fixing one by one.
            w.state->setText(text);
            w.answer(Json{{"issues", issues}});
            QVERIFY(w.check());
            // The same answer on the same text yields identical records, so both runs start from
            // the same list.
            QVERIFY(w.records() == checked);
            while (w.state->issueCount() > 0) {
                const int before = w.state->issueCount();
                w.state->apply(rng.bounded(before));
                // Since the issues never overlap, each fix removes exactly the one applied.
                QCOMPARE(w.state->issueCount(), before - 1);
                for (std::size_t i = 0; i < w.records().size(); ++i)
                    QVERIFY2(w.covered(i) == QString::fromStdString(w.records()[i]["wrong"]),
                             qPrintable(QStringLiteral("seed %1: \"%2\" in \"%3\" from %4")
                                            .arg(seed)
                                            .arg(w.covered(i), w.state->text(),
                                                 QString::fromStdString(issues.dump()))));
            }
            // Fixing one at a time in any order must end on the same text as applyAll.
            QVERIFY2(w.state->text() == all,
                     qPrintable(QStringLiteral("seed %1: %2 / %3").arg(seed).arg(w.state->text(), all)));
        }
    }
};

// QTEST_MAIN supplies the application object that the event loop and the clipboard need.
QTEST_MAIN(TestWriteScreen)
#include "tst_write_screen.moc"
