/*
 * Drives the writing screen against a fake server that answers the grammar request with canned
 * issue lists, then checks the result through grabbed window pixels, item properties and focus.
 * WriteView extends the fixture with the editor and the screen's state object, plus helpers for
 * typing, clicking and measuring colour. Its wordBox turns text positions into a window rectangle,
 * and underlined and pixelsOf count colour matches inside it. Most tests register the reply before
 * open(), type, press checkButton and wait for the cards before inspecting underlines, selection,
 * Tab order, editor height, layout and error states. The light theme is set before each test;
 * looks sets its own.
 */
#include "issue_underlay.h"
#include "theme.h"
#include "view_fixture.h"
#include "write_screen_state.h"

#include <QAccessible>
#include <QImage>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

// The colours expected for spelling, grammar and capital-letter underlines and for a selected
// issue's background. Pixels are compared against them with a tolerance, not for equality.
const QColor kSpelling = QColor::fromRgba(0xFFEF4444);
const QColor kGrammar = QColor::fromRgba(0xFF14B8A6);
const QColor kCapital = QColor::fromRgba(0xFF10B981);
const QColor kSelected = QColor::fromRgba(0xFFFDE68A);

// The default tolerance of 40 serves underlines; pixelsOf passes 12, a tighter match.
bool near(QRgb a, const QColor &b, int tolerance = 40) {
    return qAbs(qRed(a) - b.red()) + qAbs(qGreen(a) - b.green()) + qAbs(qBlue(a) - b.blue()) <= tolerance;
}

struct WriteView : ViewFixture {
    QQuickItem *editor = nullptr;
    WriteScreenState *state = nullptr;

    // Fails unless both the editor and the screen's state are found. The state comes from the root
    // item's "assistant" property, so every later member use assumes open() succeeded.
    bool open(int width = 1000, int height = 800) {
        if (!show(QStringLiteral("qrc:/qt/qml/Orvi/Screens/write/WriteScreen.qml"), width, height))
            return false;
        editor = find("editor");
        state = root->property("assistant").value<WriteScreenState *>();
        return editor && state;
    }
    // A newline becomes Return and ASCII goes through keyClick. Any other character, such as a
    // Vietnamese letter, is sent with Key_unknown and carries the character only in the event's
    // text.
    void type(const QString &text) {
        editor->forceActiveFocus();
        for (const QChar c : text) {
            if (c == u'\n')
                QTest::keyClick(&window, Qt::Key_Return);
            else if (c.unicode() < 0x80)
                QTest::keyClick(&window, char(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, &window, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // A negative x marks the default, which clicks the item's centre; the point is mapped to the
    // scene before clicking.
    void click(QQuickItem *item, QPointF at = {-1, -1}) {
        if (at.x() < 0) at = QPointF(item->width() / 2, item->height() / 2);
        QTest::mouseClick(&window, Qt::LeftButton, {}, item->mapToScene(at).toPoint());
    }
    // The box of the words [start, end) on their line, in the window.
    QRectF wordBox(int start, int end) const {
        // The width runs from the caret at `start` to the caret at `end`, and the height is the
        // first caret's. A range that wraps to another line gives a wrong box.
        QRectF a, b;
        QMetaObject::invokeMethod(editor, "positionToRectangle", Q_RETURN_ARG(QRectF, a), Q_ARG(int, start));
        QMetaObject::invokeMethod(editor, "positionToRectangle", Q_RETURN_ARG(QRectF, b), Q_ARG(int, end));
        return editor->mapRectToScene(QRectF(a.x(), a.y(), b.x() - a.x(), a.height()));
    }
    // How much of the width of [start, end) has a pixel of `colour` in the few rows at the
    // bottom of its line, where the underline lies.
    double underlined(const QImage &shot, int start, int end, const QColor &colour) const {
        const QRectF box = wordBox(start, end);
        int hits = 0, columns = 0;
        // For example, a box 40 pixels wide gives 38 columns, so a share above 0.8 needs an
        // underline pixel in at least 31 of them.
        for (int x = int(box.left()) + 1; x < int(box.right()) - 1; ++x, ++columns)
            for (int y = int(box.bottom()) - 5; y <= int(box.bottom()) + 2; ++y)
                if (shot.rect().contains(x, y) && near(shot.pixel(x, y), colour)) {
                    ++hits;
                    break;
                }
        return columns ? double(hits) / columns : 0;
    }
    // Pixels of `colour` anywhere inside the line box of [start, end).
    int pixelsOf(const QImage &shot, int start, int end, const QColor &colour, int tolerance = 12) const {
        // Counts every matching pixel over the whole line box, not one per column.
        const QRect box = wordBox(start, end).toRect();
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (shot.rect().contains(x, y) && near(shot.pixel(x, y), colour, tolerance)) ++n;
        return n;
    }
    QImage grab() { return window.grabWindow(); }
};

// "i has a aple." with a capital letter, a verb and a spelling error.
QByteArray threeIssues() {
    // Offsets index into "i has a aple.": "i" at [0,1), "has" at [2,5) and "aple" at [8,12). The
    // cards follow this order, so issueCard_1 is the verb.
    return R"({"issues":[
        {"start":0,"end":1,"type":"capitalization","label":"Viết hoa","wrong":"i","right":"I","why":"Chữ i đứng một mình luôn viết hoa."},
        {"start":2,"end":5,"type":"grammar","label":"Ngữ pháp","wrong":"has","right":"have","why":"Sau I dùng have."},
        {"start":8,"end":12,"type":"spelling","label":"Chính tả","wrong":"aple","right":"apple","why":"Sai chính tả."}]})";
}

} // namespace

class TestWriteView : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function, so one test's theme never carries into the next.
    void init() { Theme::instance()->setDark(false, false); }

    void underlinesFollowTheWords() {
        WriteView v;
        v.server.onJson("POST", "/ai/grammar", 200, threeIssues());
        QVERIFY(v.open());
        auto *check = v.find("checkButton");
        // The check button stays disabled while the editor is empty and enables once text is
        // typed.
        QVERIFY(!check->isEnabled());
        v.type(QStringLiteral("i has a aple."));
        QTRY_VERIFY(check->isEnabled());
        QCOMPARE(v.find("wordCount")->property("text").toString(), QStringLiteral("4 từ"));
        // Recorded before the check, so that the toolbar growing the "apply all" button can be
        // shown not to shift the editor.
        const qreal editorTop = v.editor->mapToScene(QPointF(0, 0)).y();
        v.click(check);
        QTRY_VERIFY(v.find("issueCard_2"));
        QTRY_COMPARE(v.find<IssueUnderlay>("underlay")->fragments().size(), 3);
        // "Sửa tất cả" appearing in the toolbar does not move the editor.
        QVERIFY(v.find("applyAllButton")->isVisible());
        QCOMPARE(v.editor->mapToScene(QPointF(0, 0)).y(), editorTop);
        QCOMPARE(v.find("badgeText")->property("text").toString(), QStringLiteral("3"));
        QTest::qWait(50);

        QImage shot = v.grab();
        v.shoot("write_three_issues");
        // A lower bar for the one-letter word, since with few columns each one missed weighs more.
        // For example, one gap in five columns already costs 0.2.
        QVERIFY(v.underlined(shot, 0, 1, kCapital) > 0.6);
        QVERIFY(v.underlined(shot, 2, 5, kGrammar) > 0.8);
        QVERIFY(v.underlined(shot, 8, 12, kSpelling) > 0.8);
        // The words between carry no marking.
        QCOMPARE(v.underlined(shot, 6, 7, kGrammar), 0.0);
        QCOMPARE(v.underlined(shot, 6, 7, kSpelling), 0.0);

        // "Sửa" on the verb: the text grows by one, the other two stay under their words.
        v.click(ViewFixture::findIn<QQuickItem>(v.find("issueCard_1"), "fixButton"));
        QTRY_COMPARE(v.editor->property("text").toString(), QStringLiteral("i have a aple."));
        // The caret ends after the replacement: 2 + 4 = 6, the end of "have".
        QCOMPARE(v.editor->property("cursorPosition").toInt(), 6);
        QTRY_COMPARE(v.find<IssueUnderlay>("underlay")->fragments().size(), 2);
        // Only two cards remain, so they are indices 0 and 1.
        QVERIFY(!v.find("issueCard_2"));
        QTest::qWait(50);
        shot = v.grab();
        v.shoot("write_after_fix");
        QVERIFY(v.underlined(shot, 0, 1, kCapital) > 0.6);
        // "aple" moved from [8,12) to [9,13), one to the right.
        QVERIFY(v.underlined(shot, 9, 13, kSpelling) > 0.8);
        QCOMPARE(v.underlined(shot, 2, 6, kGrammar), 0.0);
        QCOMPARE(v.find("badgeText")->property("text").toString(), QStringLiteral("2"));

        // Moving the caret and selecting keep them.
        v.editor->setProperty("cursorPosition", 1);
        // Moving the caret, extending a selection and selecting by call must all leave the issues
        // in place.
        QTest::keyClick(&v.window, Qt::Key_Right, Qt::ShiftModifier);
        QMetaObject::invokeMethod(v.editor, "select", Q_ARG(int, 0), Q_ARG(int, 6));
        QTest::qWait(20);
        QCOMPARE(v.find<IssueUnderlay>("underlay")->fragments().size(), 2);
        QCOMPARE(v.state->issueCount(), 2);

        // Typing one character drops every marking and the list.
        v.editor->setProperty("cursorPosition", 14);
        QTest::keyClick(&v.window, Qt::Key_Backspace);
        QTRY_COMPARE(v.find<IssueUnderlay>("underlay")->fragments().size(), 0);
        QVERIFY(!v.find("issueSection")->isVisible());
    }

    // Enter or Space on a card selects it, as a click does: its words turn pale yellow. The
    // same key again clears it. "Sửa" is reached with Tab and applies the fix.
    void cardsWorkFromTheKeyboard() {
        WriteView v;
        v.server.onJson("POST", "/ai/grammar", 200, threeIssues());
        QVERIFY(v.open());
        v.type(QStringLiteral("i has a aple."));
        v.click(v.find("checkButton"));
        QTRY_VERIFY(v.find("issueCard_2"));

        auto *card = v.find("issueCard_2");
        // Focusing with the tab reason reproduces arriving by keyboard.
        card->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&v.window, Qt::Key_Space);
        QTRY_COMPARE(v.state->selected(), 2);
        QTest::qWait(50);
        QImage shot = v.grab();
        v.shoot("write_selected");
        // "aple" must show more than 20 pale yellow pixels, while the unselected verb shows none.
        QVERIFY(v.pixelsOf(shot, 8, 12, kSelected) > 20);
        QCOMPARE(v.pixelsOf(shot, 2, 5, kSelected), 0);
        // The same card toggled again returns the selection to -1.
        QTest::keyClick(&v.window, Qt::Key_Return);
        QTRY_COMPARE(v.state->selected(), -1);
        QTest::qWait(50);
        QCOMPARE(v.pixelsOf(v.grab(), 8, 12, kSelected), 0);

        // A click on the card body selects as well.
        v.click(v.find("issueCard_0"), QPointF(4, 4));
        QTRY_COMPARE(v.state->selected(), 0);

        // Tab from the card goes to its "Sửa"; Space presses it.
        card->forceActiveFocus(Qt::TabFocusReason);
        // Tab from card 2 must land on that card's own fixButton. Space then applies the spelling
        // fix and leaves two issues.
        QTest::keyClick(&v.window, Qt::Key_Tab);
        auto *fix = ViewFixture::findIn<QQuickItem>(card, "fixButton");
        QTRY_VERIFY(fix->hasActiveFocus());
        QTest::keyClick(&v.window, Qt::Key_Space);
        QTRY_COMPARE(v.editor->property("text").toString(), QStringLiteral("i has a apple."));
        QCOMPARE(v.state->issueCount(), 2);
    }

    // Every control on the way is reached with Tab, from the editor on, and has a name.
    void everyControlIsReachedAndNamed() {
        WriteView v;
        v.server.onJson("POST", "/ai/grammar", 200, threeIssues());
        QVERIFY(v.open());
        v.type(QStringLiteral("i has a aple."));
        v.click(v.find("checkButton"));
        QTRY_VERIFY(v.find("issueCard_2"));
        v.editor->forceActiveFocus();
        QStringList names;
        QQuickItem *start = v.editor;
        // At most 12 Tab presses, stopping when focus wraps back to the editor. Each item reached
        // must expose a non-empty accessible name, and a missing one reports its object name.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(&v.window, Qt::Key_Tab);
            QQuickItem *now = v.window.activeFocusItem();
            QVERIFY(now);
            if (now == start) break;
            names << now->objectName();
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(now);
            QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(now->objectName()));
        }
        // Only membership is checked, not order.
        for (const char *expected :
             {"issueCard_0", "fixButton", "issueCard_2", "copyButton", "applyAllButton", "checkButton"})
            QVERIFY2(names.contains(QString::fromLatin1(expected)), qPrintable(names.join(u' ')));
        // The editor lets Tab out instead of writing a tab character.
        QVERIFY(!v.editor->property("text").toString().contains(u'\t'));
    }

    // With many issues the list runs below the window; a card reached with Tab scrolls into view.
    void aCardReachedWithTabIsScrolledIntoView() {
        WriteView v;
        QByteArray many = R"({"issues":[)";
        // Twelve identical one-character issues overflow a 600-pixel window. The last card's
        // bottom must come within the window and its top stay at or below 0.
        for (int i = 0; i < 12; ++i)
            many += QByteArray(i ? "," : "") +
                    R"({"start":0,"end":1,"type":"grammar","wrong":"i","right":"I","why":"x"})";
        many += "]}";
        v.server.onJson("POST", "/ai/grammar", 200, many);
        QVERIFY(v.open(1000, 600));
        v.type(QStringLiteral("i"));
        v.click(v.find("checkButton"));
        QTRY_VERIFY(v.find("issueCard_11"));
        auto *last = v.find("issueCard_11");
        last->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(last->mapToScene(QPointF(0, last->height())).y() <= 600);
        QVERIFY(last->mapToScene(QPointF(0, 0)).y() >= 0);
    }

    void theEditorIsEightToTenLinesHigh() {
        WriteView v;
        QVERIFY(v.open());
        auto *scroll = v.find("editorScroll");
        const double step = scroll->property("lineStep").toDouble();
        const double pads = scroll->property("pads").toDouble();
        // An empty editor is exactly 8 line steps plus padding. After 30 lines it grows only to 10
        // steps, so its height is capped.
        QCOMPARE(scroll->height(), 8 * step + pads);
        v.type(QStringLiteral("line\n").repeated(30));
        QTRY_COMPARE(scroll->height(), 10 * step + pads);
        // The lines are spaced at 1.7 of the font's height.
        QRectF first, second;
        QMetaObject::invokeMethod(v.editor, "positionToRectangle", Q_RETURN_ARG(QRectF, first),
                                  Q_ARG(int, 0));
        QMetaObject::invokeMethod(v.editor, "positionToRectangle", Q_RETURN_ARG(QRectF, second),
                                  Q_ARG(int, 5));
        // "line\n" is five characters, so position 5 starts the second line. The gap between the
        // lines must be within 2 pixels of the step.
        QVERIFY2(qAbs(second.y() - first.y() - step) <= 2,
                 qPrintable(QString::number(second.y() - first.y())));
        v.shoot("write_long");
    }

    void nothingFoundAndErrors() {
        WriteView v;
        v.server.onJson("POST", "/ai/grammar", 200, R"({"issues":[]})");
        QVERIFY(v.open());
        v.type(QStringLiteral("All good."));
        v.click(v.find("checkButton"));
        QTRY_VERIFY(v.find("allClearCard")->isVisible());
        v.shoot("write_all_clear");
        v.editor->forceActiveFocus(); // the click gave it to the button
        QTest::keyClick(&v.window, Qt::Key_Backspace);
        QTRY_VERIFY(!v.find("allClearCard")->isVisible());

        // A 500 with half a second of delay keeps the check running long enough to see the
        // spinner, the hidden icon and the disabled button. The error line then appears and the
        // icon returns.
        FakeServer::Reply slow;
        slow.status = 500;
        slow.body = R"({"error":"internal"})";
        slow.delayMs = 500;
        v.server.on("POST", "/ai/grammar", slow);
        v.click(v.find("checkButton"));
        QTRY_VERIFY(v.find("checkSpinner")->isVisible());
        QVERIFY(!v.find("checkIcon")->isVisible());
        QVERIFY(!v.find("checkButton")->isEnabled());
        v.shoot("write_checking");
        QTRY_VERIFY(v.find("errorLine")->isVisible());
        // The error text must equal the state's own failure message, whatever body the server
        // sent.
        QCOMPARE(v.find("errorLine")->property("text").toString(), WriteScreenState::failedMessage());
        QVERIFY(v.find("checkIcon")->isVisible());
        v.shoot("write_error");
    }

    // Two cases: a light theme 1100 wide and a dark theme 420 wide.
    void looks_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        QTest::newRow("light wide") << false << 1100;
        QTest::newRow("dark compact") << true << 420;
    }
    void looks() {
        QFETCH(bool, dark);
        QFETCH(int, width);
        Theme::instance()->setDark(dark, false);
        WriteView v;
        v.server.onJson("POST", "/ai/grammar", 200, threeIssues());
        QVERIFY(v.open(width, 900));
        v.type(QStringLiteral("i has a aple."));
        v.click(v.find("checkButton"));
        QTRY_VERIFY(v.find("issueCard_2"));
        QTest::qWait(50);
        v.shoot(QStringLiteral("write_%1_%2").arg(dark ? "dark" : "light").arg(width));
        // The column fits the window and is at most 860 wide.
        const QRectF card =
            v.find("editorCard")->mapRectToScene(QRectF(0, 0, v.find("editorCard")->width(), 1));
        QVERIFY(card.left() >= 0 && card.right() <= width);
        QVERIFY(card.width() <= 860);
    }
};

QTEST_MAIN(TestWriteView)
#include "tst_write_view.moc"
