// The drill tab as the learner meets it: a real window, clicks and keys, a real HTTP server.
#include "clip_player_fake.h"
#include "drill_screen_state.h"
#include "theme.h"
#include "view_fixture.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

// Each slot builds its own DrillView, has its local server answer the exercises request, shows
// DrillScreen.qml in a 900×760 window, and then drives it only by mouse clicks and key presses.
// The fixture's helpers find items by objectName and read their properties, so most checks are on
// what QML shows. A few checks read DrillScreenState straight from the root's "drill" property.
// The clip player is replaced per fixture, so listen clicks are logged rather than played.
// initTestCase turns on accessibility and sets the theme once, before any slot builds a window.
const QString kScreen = QStringLiteral("qrc:/qt/qml/Orvi/Screens/drill/DrillScreen.qml");

// Multiple choice, word ordering and listening, in that order.
const char *kSetOfThree =
    R"({"items":[)"
    R"(  {"id":"g1","type":"mcq","skill":"grammar","level":"A2","prompt":"They ___ football every Sunday.",)"
    R"(   "options":["plays","play","playing","is play"],"answer":1,)"
    R"(   "explanationVi":"Chủ ngữ số nhiều “they” đi với động từ nguyên mẫu “play”."},)"
    R"(  {"id":"o1","type":"order","skill":"order","level":"A2","prompt":"Tôi thích trà xanh.",)"
    R"(   "options":["I","like","green","tea."],"explanationVi":"Tính từ đứng trước danh từ."},)"
    R"(  {"id":"l1","skill":"listening","level":"A2","passage":"The shop opens at nine.",)"
    R"(   "prompt":"When does the shop open?","options":["At eight","At nine","At ten"],"answer":1,)"
    R"(   "audioUrl":"http://127.0.0.1:9/v1/audio/exercise/l1.wav?sig=abc"})"
    R"(]})";

// Adds click, key and lookup helpers to ViewFixture, which supplies the window, root, engine,
// server, find, show and shoot used here.
struct DrillView : ViewFixture {
    // Installed for the fixture's lifetime: every clip player the screen makes while it exists is
    // logged in players.log (played URLs, made and released counts).
    FakeClipPlayer::Installed players;

    // A missing item reads as an empty string, so a comparison fails instead of dereferencing
    // null.
    QString text(const QString &name) {
        return find(name) ? find(name)->property("text").toString() : QString();
    }
    // False both for a hidden item and for one that does not exist, so a negative check passes in
    // either case.
    bool shows(const QString &name) {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    // A failed check here records the failure and returns from this helper only; the calling slot
    // keeps running.
    void click(QQuickItem *item) {
        QVERIFY(item);
        QVERIFY(item->isVisible());
        // Clicks the item's centre, mapped into scene coordinates, which for a QQuickWindow are
        // the window's own coordinates.
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    void click(const QString &name) {
        // Settling first keeps find from returning a chip that a previous move has already
        // replaced.
        settle();
        click(find(name));
    }
    // Chips that a move replaced are deleted, and the new ones are laid out where a click finds them.
    void settle() {
        // Runs pending deleteLater calls now, so replaced chips are really gone before the next
        // lookup.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Lays out the bank and placed flows at once, only if they exist; on a non-ordering card
        // neither may be found.
        for (const char *flow : {"bank", "placedFlow"})
            if (QQuickItem *item = find(flow)) QMetaObject::invokeMethod(item, "forceLayout");
    }
    // Takes an int so callers can pass Qt::Key_* values directly; the cast turns it back into a
    // Qt::Key.
    void key(int k, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(&window, Qt::Key(k), mods); }
    // The screen's root exposes its DrillScreenState as the "drill" property; this returns null if
    // that property is absent.
    DrillScreenState *drill() { return root->property("drill").value<DrillScreenState *>(); }
    // The bank chip that reads `piece`, among the chips on show now (those a move replaced are
    // deleted first).
    QQuickItem *bankChip(const QString &piece) {
        settle();
        // Only bank_0 to bank_11 are scanned. It returns null when no chip matches, and the click
        // helper then fails on that null.
        for (int i = 0; i < 12; ++i)
            if (QQuickItem *chip = find("bank_" + QString::number(i));
                chip && chip->property("text") == piece)
                return chip;
        return nullptr;
    }
    // Reads the option's "tone" property; the slots expect "right", "wrong", or an empty string
    // for an option that got no tone.
    QString tone(int option) {
        return find("option_" + QString::number(option))->property("tone").toString();
    }
};

// Looks up a colour role in a theme property map; an unknown role gives an invalid QColor, which
// would not match a real colour.
QColor themeColour(QQmlPropertyMap *map, const char *role) {
    return map->value(role).value<QColor>();
}

} // namespace

class TestDrillView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Accessibility must be active before any window exists, or queryAccessibleInterface has
        // nothing to return in everyControlIsReachableAndNamed.
        QAccessible::setActive(true);
        // Set once for the whole run, so every slot's screen is built under the same light theme
        // with reduced motion.
        Theme::instance()->setReducedMotion(true);
        Theme::instance()->setDark(false, false);
    }

    void wholeSetWithClicksAndKeys() {
        DrillView f;
        // The route path has no /v1 prefix, yet the request seen later has one, so the fixture's
        // route matching accepts it.
        f.server.onJson("GET", "/content/exercises", 200, kSetOfThree);
        QVERIFY(f.show(kScreen, 900, 760));
        QVERIFY(f.shows("drillSetup"));
        QCOMPARE(f.text("setupTitle"), QStringLiteral("Chọn trình độ & dạng bài"));
        // B1 and "any skill" are the chips chosen before the learner touches anything.
        QVERIFY(f.find("level_B1")->property("checked").toBool());
        QVERIFY(f.find("skill_any")->property("checked").toBool());
        f.shoot("drill_setup");

        f.click("level_A2");
        QVERIFY(f.find("level_A2")->property("checked").toBool());
        QVERIFY(!f.find("level_B1")->property("checked").toBool());
        f.click("level_A2"); // tapping the chosen chip keeps it chosen
        QVERIFY(f.find("level_A2")->property("checked").toBool());
        // Choosing grammar and then "any" again leaves no skill in the query, so the request
        // carries only limit and level.
        f.click("skill_grammar");
        f.click("skill_any");
        f.click("startButton");
        QTRY_VERIFY(f.shows("questionCard"));
        QCOMPARE(f.server.requests().last().target, QByteArray("/v1/content/exercises?limit=10&level=A2"));

        // 1. Multiple choice, answered with the key of its letter's number.
        QCOMPARE(f.text("cardHeader"), QStringLiteral("Câu 1/3 · A2 · Ngữ pháp"));
        QCOMPARE(f.text("prompt"), QStringLiteral("They ___ football every Sunday."));
        QCOMPARE(f.text("option_0"), QStringLiteral("A. plays"));
        QVERIFY(!f.shows("feedback"));
        QVERIFY(!f.shows("nextButton"));
        QVERIFY(!f.shows("listenButton"));
        QVERIFY(!f.shows("passagePanel"));
        f.shoot("drill_card");
        // Digit 2 picks the second option, index 1 ("play"), which is this item's answer.
        f.key(Qt::Key_2);
        QTRY_VERIFY(f.shows("feedback"));
        QCOMPARE(f.tone(1), QStringLiteral("right"));
        // An option that was neither picked nor the answer gets no tone.
        QCOMPARE(f.tone(0), QString());
        QVERIFY(!f.find("option_0")->isEnabled());
        QCOMPARE(f.text("verdict"), QStringLiteral("✓ Chính xác!"));
        QCOMPARE(f.text("explanation"),
                 QStringLiteral("Chủ ngữ số nhiều “they” đi với động từ nguyên mẫu “play”."));
        QCOMPARE(f.text("nextButton"), QStringLiteral("Câu tiếp →"));
        // Grading moves focus to the next button, which is why Return then advances.
        QTRY_VERIFY(f.find("nextButton")->hasActiveFocus());
        // After grading, digit keys no longer change the pick, so option 3 stays untoned.
        f.key(Qt::Key_3); // graded: no second answer
        QCOMPARE(f.tone(2), QString());
        f.shoot("drill_card_graded");
        f.key(Qt::Key_Return);

        // 2. Word ordering, with clicks, Backspace and Enter.
        QTRY_COMPARE(f.text("cardHeader"), QStringLiteral("Câu 2/3 · A2 · Sắp xếp câu"));
        QVERIFY(f.shows("orderArea"));
        QVERIFY(!f.find("checkButton")->isEnabled());
        // The bank starts as I, like, green, tea.; placing tea. first sets up the Backspace check.
        f.click(f.bankChip("tea."));
        QTRY_COMPARE(f.drill()->card()->placed(), QStringList{"tea."});
        // Backspace takes the last placed piece and appends it to the end of the bank.
        f.key(Qt::Key_Backspace); // back to the end of the bank
        QTRY_VERIFY(f.drill()->card()->placed().isEmpty());
        QCOMPARE(f.drill()->card()->bank().last(), QStringLiteral("tea."));
        for (const char *piece : {"I", "like", "green"}) {
            f.click(f.bankChip(QString::fromUtf8(piece)));
            QTRY_COMPARE(f.drill()->card()->placed().last(), QString::fromUtf8(piece));
        }
        // Placed chips are named by position: after I, like, green, index 2 reads green.
        QCOMPARE(f.text("placed_2"), QStringLiteral("green"));
        // Clicking a placed chip sends it to the end of the bank, so bank [tea.] becomes [tea.,
        // I].
        f.click("placed_0"); // "I" goes back, last in the bank
        QTRY_COMPARE(f.drill()->card()->bank(), (QStringList{"tea.", "I"}));
        f.click(f.bankChip("I"));
        QTRY_COMPARE(f.drill()->card()->placed(), (QStringList{"like", "green", "I"}));
        f.click("clearButton");
        QTRY_VERIFY(f.drill()->card()->placed().isEmpty());
        for (const char *piece : {"I", "like", "green", "tea."}) {
            f.click(f.bankChip(QString::fromUtf8(piece)));
            QTRY_COMPARE(f.drill()->card()->placed().last(), QString::fromUtf8(piece));
        }
        // Disabled while nothing was placed and enabled once all four pieces are placed in order.
        QVERIFY(f.find("checkButton")->isEnabled());
        f.shoot("drill_order");
        // The keypad Enter key checks the sentence just like Return.
        f.key(Qt::Key_Enter);
        QTRY_VERIFY(f.shows("feedback"));
        QCOMPARE(f.text("verdict"), QStringLiteral("✓ Chính xác!"));
        QCOMPARE(f.text("correctSentence"), QStringLiteral("Câu đúng: I like green tea."));
        QVERIFY(!f.shows("checkButton"));
        // Once graded, placed chips are disabled so the answer cannot be changed.
        QVERIFY(!f.find("placed_0")->isEnabled());
        // Focus is on the next button after grading, so Space presses it.
        f.key(Qt::Key_Space);

        // 3. Listening: the clip first, the transcript only after the answer.
        QTRY_COMPARE(f.text("cardHeader"), QStringLiteral("Câu 3/3 · A2 · Nghe hiểu"));
        QVERIFY(f.shows("listenButton"));
        QCOMPARE(f.text("listenButton"), QStringLiteral("Nghe (bấm để nghe lại)"));
        QCOMPARE(f.text("listenHint"), QStringLiteral("🎧 Nghe rồi chọn đáp án"));
        QVERIFY(!f.shows("passagePanel"));
        // Each click plays the clip again, so two clicks log two plays of the item's audio URL.
        f.click("listenButton");
        f.click("listenButton");
        QCOMPARE(f.players.log->played.size(), 2);
        QCOMPARE(f.players.log->played.first(), QUrl("http://127.0.0.1:9/v1/audio/exercise/l1.wav?sig=abc"));
        // Letter A picks option 0, "At eight", while the answer is index 1.
        f.key(Qt::Key_A); // a wrong pick by letter
        QTRY_VERIFY(f.shows("feedback"));
        // A wrong pick shows the picked option as wrong and the answer as right; the third option
        // stays untoned.
        QCOMPARE(f.tone(0), QStringLiteral("wrong"));
        QCOMPARE(f.tone(1), QStringLiteral("right"));
        QCOMPARE(f.tone(2), QString());
        QCOMPARE(f.text("verdict"), QStringLiteral("✗ Chưa đúng"));
        QCOMPARE(f.text("heardPassage"), QStringLiteral("Nội dung nghe: The shop opens at nine."));
        // l1 has no explanationVi, so no explanation is shown even after grading.
        QVERIFY(!f.shows("explanation"));
        // On the last card the next button leads to the summary and reads differently.
        QCOMPARE(f.text("nextButton"), QStringLiteral("Xem kết quả"));
        f.shoot("drill_listening_graded");
        f.click("nextButton");

        // The summary.
        QTRY_VERIFY(f.shows("drillSummary"));
        // Every clip player the screen made has been released by the time the summary shows.
        QCOMPARE(f.players.log->released, f.players.log->made);
        // g1 and o1 were right, l1 wrong: 2 of 3. 2/3 is 66.7%, shown as 67%.
        QCOMPARE(f.text("summaryScore"), QStringLiteral("2/3"));
        QCOMPARE(f.text("summaryLine"), QStringLiteral("Đúng 67%. Luyện thêm nhé!"));
        // A middling score takes the "warning" role from the zq map; summaryColours checks the two
        // ends.
        QCOMPARE(f.find("summaryScore")->property("color").value<QColor>(),
                 themeColour(Theme::instance()->zq(), "warning"));
        // A set of three says the bank ran short; the look back opens on request.
        QVERIFY(f.shows("shortSetNote"));
        QVERIFY(!f.shows("drillReview"));
        QCOMPARE(f.text("reviewWrongButton"), QStringLiteral("Xem lại câu sai"));
        f.click("reviewWrongButton");
        QTRY_VERIFY(f.shows("drillReview"));
        // Only l1 was wrong, so there is a wrongCard_0 and no wrongCard_1.
        QVERIFY(f.find("wrongCard_0"));
        QVERIFY(!f.find("wrongCard_1"));
        QCOMPARE(f.text("wrongPrompt"), f.drill()->wrongCards()[0].toMap()["prompt"].toString());
        QVERIFY(f.text("wrongAnswer").startsWith(QStringLiteral("✗ Bạn trả lời: ")));
        QVERIFY(f.text("wrongRight").startsWith(QStringLiteral("✓ Đáp án đúng: ")));
        f.shoot("drill_summary");
        f.click("chooseAnotherButton");
        QTRY_VERIFY(f.shows("drillSetup"));
        // Going back to setup keeps the level chosen before the set.
        QVERIFY(f.find("level_A2")->property("checked").toBool());
        QVERIFY(!f.shows("setupError"));
    }

    void summaryColours_data() {
        // Each character is one question's pick, '0' or '1'; the items below both have answer 0.
        QTest::addColumn<QByteArray>("answers"); // per question, the option picked
        QTest::addColumn<QString>("role");
        // Both right gives the success colour, both wrong the error colour.
        QTest::newRow("all right") << QByteArray("00") << "success";
        QTest::newRow("none right") << QByteArray("11") << "error";
    }
    void summaryColours() {
        QFETCH(QByteArray, answers);
        QFETCH(QString, role);
        DrillView f;
        // Items with nothing but options and answer still render as choice cards.
        f.server.onJson("GET", "/content/exercises", 200,
                        R"({"items":[{"options":["a","b"],"answer":0},{"options":["a","b"],"answer":0}]})");
        QVERIFY(f.show(kScreen, 900, 760));
        f.click("startButton");
        for (char pick : answers) {
            QTRY_VERIFY(f.shows("option_0"));
            // Clicks the option's centre; next must show before it is clicked, since it appears
            // only after grading.
            f.click(pick == '0' ? "option_0" : "option_1");
            QTRY_VERIFY(f.shows("nextButton"));
            f.click("nextButton");
        }
        QTRY_VERIFY(f.shows("drillSummary"));
        // The error role is read from colors(), while success and warning come from zq().
        QQmlPropertyMap *map = role == u"error" ? Theme::instance()->colors() : Theme::instance()->zq();
        QCOMPARE(f.find("summaryScore")->property("color").value<QColor>(),
                 themeColour(map, qPrintable(role)));
    }

    void keysRestWhileTypingHiddenOrWithControl() {
        DrillView f;
        f.server.onJson("GET", "/content/exercises", 200, kSetOfThree);
        QVERIFY(f.show(kScreen, 900, 760));
        f.click("startButton");
        QTRY_VERIFY(f.shows("option_0"));

        // The shell's shortcuts are not the drill's.
        f.key(Qt::Key_1, Qt::ControlModifier);
        f.key(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(!f.drill()->card()->graded());

        // A text field somewhere in the window has the keys.
        QQmlComponent field(&f.engine);
        field.setData("import QtQuick; TextInput { width: 100; height: 20 }", QUrl());
        // The unique_ptr owns the created field; resetting it destroys the field so keys return to
        // the drill.
        std::unique_ptr<QQuickItem> input(qobject_cast<QQuickItem *>(field.create()));
        input->setParentItem(f.window.contentItem());
        input->forceActiveFocus();
        QVERIFY(input->hasActiveFocus());
        f.key(Qt::Key_2);
        f.key(Qt::Key_B);
        QVERIFY(!f.drill()->card()->graded());
        // The field received both keys as text, while the card stayed ungraded.
        QCOMPARE(input->property("text").toString(), QStringLiteral("2b"));
        input.reset();

        // Another tab is shown.
        f.root->setVisible(false);
        f.key(Qt::Key_2);
        QVERIFY(!f.drill()->card()->graded());
        f.root->setVisible(true);
        // The first card has four options, so 5 picks nothing.
        f.key(Qt::Key_5); // no fifth option
        QVERIFY(!f.drill()->card()->graded());
        f.key(Qt::Key_2);
        QTRY_VERIFY(f.drill()->card()->graded());

        // Space on a focused control presses that control, not the next button.
        f.key(Qt::Key_Return);
        QTRY_VERIFY(f.shows("orderArea"));
        // Only one piece is placed; Return still grades it, and the result is wrong.
        f.click(f.bankChip("I"));
        QTRY_COMPARE(f.drill()->card()->placed().size(), 1);
        f.key(Qt::Key_Return);
        QTRY_VERIFY(f.drill()->card()->graded());
        QVERIFY(!f.drill()->card()->right());
        QTRY_VERIFY(f.find("nextButton")->hasActiveFocus());
        f.key(Qt::Key_Space); // the focused next button presses itself
        QTRY_VERIFY(f.shows("listenButton"));
        // With the listen button focused, a digit still answers the card.
        f.find("listenButton")->forceActiveFocus(Qt::TabFocusReason);
        f.key(Qt::Key_3);
        QTRY_VERIFY(f.drill()->card()->graded());
        f.find("listenButton")->forceActiveFocus(Qt::TabFocusReason);
        // Space on the focused listen button plays the clip, a single logged play, and does not
        // advance.
        f.key(Qt::Key_Space);
        QTRY_COMPARE(f.players.log->played.size(), 1);
        QVERIFY(f.shows("questionCard")); // still on the card
    }

    void malformedCardCanBeLeft() {
        DrillView f;
        // "options" is a string rather than a list, and there is no skill, so the header falls
        // back to the grammar label.
        f.server.onJson("GET", "/content/exercises", 200,
                        R"({"items":[{"level":"B2","prompt":"Broken question","options":"x"}]})");
        QVERIFY(f.show(kScreen, 900, 760));
        f.click("startButton");
        QTRY_VERIFY(f.shows("questionCard"));
        QCOMPARE(f.text("cardHeader"), QStringLiteral("Câu 1/1 · B2 · Ngữ pháp"));
        QCOMPARE(f.text("prompt"), QStringLiteral("Broken question"));
        QVERIFY(f.shows("malformedLine"));
        QCOMPARE(f.text("malformedLine"), QStringLiteral("Câu hỏi này bị lỗi — bỏ qua."));
        QVERIFY(!f.shows("choiceArea"));
        QVERIFY(!f.shows("orderArea"));
        // The card is the only one, so its next button already leads to the summary.
        QCOMPARE(f.text("nextButton"), QStringLiteral("Xem kết quả"));
        f.shoot("drill_malformed");
        f.key(Qt::Key_Return);
        QTRY_VERIFY(f.shows("drillSummary"));
        // The malformed card is left out of both counts, so the score reads 0/0.
        QCOMPARE(f.text("summaryScore"), QStringLiteral("0/0"));
    }

    void failureAndPassageOnTheViews() {
        DrillView f;
        // A 500 reply makes the load fail; the setup stays with the start button usable for a
        // retry.
        f.server.onJson("GET", "/content/exercises", 500, R"({"error":"internal"})");
        QVERIFY(f.show(kScreen, 900, 760));
        f.click("startButton");
        QTRY_VERIFY(f.shows("setupError"));
        QCOMPARE(f.text("setupError"), DrillScreenState::kLoadFailed);
        QVERIFY(f.find("startButton")->isEnabled());
        f.shoot("drill_setup_error");

        // Setting the route again replaces the failing reply, so the next start gets this set.
        f.server.onJson("GET", "/content/exercises", 200,
                        R"({"items":[{"skill":"listening","passage":"Mai <b>walks</b> to school.",)"
                        R"("prompt":"How?","options":["On foot","By bus"],"answer":0,"audioUrl":""}]})");
        f.click("startButton");
        QTRY_VERIFY(f.shows("questionCard"));
        // No clip: the transcript reads like a passage, as plain text.
        QVERIFY(!f.shows("listenButton"));
        QVERIFY(f.shows("passagePanel"));
        // The markup is shown literally because the passage text is PlainText.
        QCOMPARE(f.text("passage"), QStringLiteral("Mai <b>walks</b> to school."));
        QCOMPARE(f.find("passage")->property("textFormat").toInt(), int(Qt::PlainText));
        f.click("option_0");
        // Without a clip, the passage panel is shown both before and after the answer, next to the
        // heard passage.
        QTRY_VERIFY(f.shows("heardPassage"));
        QVERIFY(f.shows("passagePanel"));
    }

    void everyControlIsReachableAndNamed() {
        DrillView f;
        f.server.onJson("GET", "/content/exercises", 200, kSetOfThree);
        QVERIFY(f.show(kScreen, 900, 760));
        // Focus starts on the first level chip; 13 Tab presses then cover every setup control
        // once, in order.
        f.find("level_any")->forceActiveFocus(Qt::TabFocusReason);
        QStringList seen;
        for (int i = 0; i < 13; ++i) {
            QQuickItem *focused = f.window.activeFocusItem();
            QVERIFY(focused);
            seen << focused->objectName();
            QAccessibleInterface *named = QAccessible::queryAccessibleInterface(focused);
            // The failure message names the focused item, so an unnamed control is easy to spot.
            QVERIFY2(named && !named->text(QAccessible::Name).isEmpty(), qPrintable(focused->objectName()));
            QTest::keyClick(&f.window, Qt::Key_Tab);
        }
        QStringList expected{"level_any",   "level_A1",    "level_A2",      "level_B1",
                             "level_B2",    "level_C1",    "skill_any",     "skill_grammar",
                             "skill_vocab", "skill_order", "skill_reading", "skill_listening",
                             "startButton"};
        QCOMPARE(seen, expected);
        // Chips choose with Space, like any button.
        f.find("skill_order")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&f.window, Qt::Key_Space);
        QTRY_COMPARE(f.drill()->skill(), QStringLiteral("order"));
        f.find("skill_any")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&f.window, Qt::Key_Space);

        // On a card, focus starts on the first option and Tab walks the others.
        f.find("startButton")->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&f.window, Qt::Key_Space);
        QTRY_VERIFY(f.shows("option_0"));
        QTRY_VERIFY(f.find("option_0")->hasActiveFocus());
        seen.clear();
        // g1 has four options, so four Tab stops cover them all.
        for (int i = 0; i < 4; ++i) {
            QQuickItem *focused = f.window.activeFocusItem();
            seen << focused->objectName();
            QAccessibleInterface *named = QAccessible::queryAccessibleInterface(focused);
            QVERIFY(named && !named->text(QAccessible::Name).isEmpty());
            QTest::keyClick(&f.window, Qt::Key_Tab);
        }
        QCOMPARE(seen, (QStringList{"option_0", "option_1", "option_2", "option_3"}));
    }
};

QTEST_MAIN(TestDrillView)
#include "tst_drill_view.moc"
