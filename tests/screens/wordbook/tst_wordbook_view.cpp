/*
 * Drives the wordbook screen, and the root shell that hosts it, against a fake HTTP server and a
 * fake speech engine, then checks what the QML shows by object names, state properties and the
 * requests the server recorded. Each test slot builds its own Wordbook fixture. Its constructor
 * registers default replies, and a test may override any of them before the QML is shown. The
 * helpers reach the screen's state through the "wordbook" property of the item named
 * wordbookScreen, read list rows through the list's itemAtIndex, and count requests by method and
 * target prefix. Loads, lookups and the undo timer are asynchronous, so checks that follow them
 * wait with QTRY_ or qWaitFor.
 */
#include "root_shell_state.h"
#include "safe_loader.h"
#include "text_to_speech_fake.h"
#include "view_fixture.h"
#include "vocab_detail_state.h"
#include "wordbook_screen_state.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>
#include <algorithm>

using namespace orvi;
using namespace orvi::test;

namespace {

// Most tests load the screen alone. The last two load the shell, because only it opens pages and
// reacts to a lost session.
constexpr auto kScreen = "qrc:/qt/qml/Orvi/Screens/wordbook/WordbookScreen.qml";
constexpr auto kShell = "qrc:/qt/qml/Orvi/App/RootShell.qml";

// The saved examples are JSON text inside the record: written with ' and escaped below.
const QByteArray kWords = QByteArray(R"({"items":[
  {"id":"1","term":"Apple","ipa":"/ˈæp.əl/","meaningVi":"quả táo","sourceSentence":"An apple a day."},
  {"id":"2","term":"pineapple","meaningVi":"quả dứa"},
  {"id":"3","term":"book","ipa":"/bʊk/","meaningVi":"quyển sách; đặt chỗ"},
  {"id":"4","term":"look up","meaningVi":"tra cứu","examples":"[{'en':'Look it up.','vi':'Tra nó đi.'}]"},
  {"id":"5","term":"Serendipity","meaningVi":"sự tình cờ may mắn"}
]})")
                              .replace("'", "\\\"");

// Fixture shared by every test. The fake speech engine's log is reached through `speech.log`,
// which the speak-button tests read.
struct Wordbook : ViewFixture {
    FakeTextToSpeech::Installed speech;
    Wordbook() {
        // Default replies: the five words of kWords, a lookup with an empty entry so the detail
        // pane can finish loading, and a 204 with no body for deleting word 3.
        server.onJson("GET", "/vocab", 200, kWords);
        server.onJson("GET", "/dictionary/lookup", 200, R"({"word":"w","entry":{}})");
        server.onJson("DELETE", "/vocab/3", 204, "");
    }
    // Returns null until the screen item exists and its property holds a WordbookScreenState, so
    // callers check it before use.
    WordbookScreenState *state() const {
        QQuickItem *screen = find("wordbookScreen");
        return screen ? screen->property("wordbook").value<WordbookScreenState *>() : nullptr;
    }
    // Waits for the end of loading and for card_5, the last default word, so it only fits tests
    // that keep the five-word reply. The height is always 700.
    bool showScreen(int width) {
        if (!show(kScreen, width, 700)) return false;
        return QTest::qWaitFor([&] { return state() && !state()->loading() && find("card_5"); });
    }
    // The bool adds 1 or 0 for each recorded request. The target is matched by prefix, so
    // requests("DELETE", "/v1/vocab") also counts a delete of "/v1/vocab/3".
    int requests(const QByteArray &method, const QByteArray &prefix) const {
        int n = 0;
        for (const auto &r : server.requests())
            n += r.method == method && r.target.startsWith(prefix);
        return n;
    }
    // Missing and hidden items both give false, so one check covers "destroyed" and "not shown".
    bool shows(const QString &name) const {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    // Dereferences the found item without a check, so it is only used for names known to exist.
    QString textOf(const QString &name) const { return find(name)->property("text").toString(); }
    // Null until the item named vocabDetail exists with its "details" state.
    VocabDetailState *detail() const {
        QQuickItem *view = find("vocabDetail");
        return view ? view->property("details").value<VocabDetailState *>() : nullptr;
    }
    // The words the list shows, by their rows (rows given back to the list's pool stay in the tree).
    QStringList rows() const {
        QStringList out;
        QQuickItem *list = find("wordList");
        // The loop is bounded by the list's own count, so filtered-out words never appear. An
        // index with no created row adds "?", which makes a comparison fail visibly instead of
        // silently skipping the row.
        for (int i = 0; i < list->property("count").toInt(); ++i) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, i));
            out << (row ? row->objectName() : QStringLiteral("?"));
        }
        return out;
    }
    // Checks active focus, not the focus property, so an item that only holds focus inside an
    // inactive scope reads as unfocused.
    bool focused(const QString &name) const {
        QQuickItem *item = find(name);
        return item && item->hasActiveFocus();
    }
    // Keys go to the window and reach whatever item has active focus, as a real keyboard would.
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&window, Qt::Key(key), modifiers);
    }
    // Sends one key click per character through the char overload, so only plain ASCII text is
    // typed.
    void type(const char *text) {
        for (const char *c = text; *c; ++c)
            QTest::keyClick(&window, *c);
    }
};

} // namespace

// Each slot builds its own fixture, so no server routes, state or window carry over between tests.
class TestWordbookView : public QObject {
    Q_OBJECT
private slots:
    // Starts wide. With nothing chosen, the detail shows the first word while no card is marked as
    // selected.
    void resizingAcrossExpandedSwitchesPanesWithoutReload() {
        Wordbook f;
        QVERIFY(f.showScreen(1000));
        QQuickItem *list = f.find("wordList");
        QVERIFY(f.shows("detailPane"));
        QCOMPARE(f.find("vocabList")->width(), 360.0);
        // Nothing chosen: the first word shows, no card is highlighted.
        QTRY_VERIFY(f.detail());
        QCOMPARE(f.detail()->term(), QStringLiteral("Apple"));
        QVERIFY(!f.find("card_1")->property("selected").toBool());
        QCOMPARE(f.textOf("headerSubtitle"), QStringLiteral("5 từ đã lưu"));
        QTRY_VERIFY(!f.detail()->loading());
        f.shoot("wordbook_wide");

        // The widths cross the 840 threshold both ways: 839 is narrow and 840 is wide. In narrow
        // mode the list takes the full width, for example 600 at width 600. In wide mode it stays
        // at 360 beside the detail pane.
        for (int width : {839, 840, 600, 1280, 500}) {
            f.resize(width, 700);
            QCoreApplication::processEvents();
            const bool wide = width >= 840;
            QCOMPARE(f.shows("detailPane"), wide);
            QCOMPARE(f.shows("paneDivider"), wide);
            QCOMPARE(f.find("vocabList")->width(), wide ? 360.0 : double(width));
            // The same pointer after every resize shows that the list item was never rebuilt.
            QCOMPARE(f.find("wordList"), list); // the same list, rows and place kept
        }
        // One GET in total: switching panes never reloads the words.
        QCOMPARE(f.requests("GET", "/v1/vocab"), 1);
        f.shoot("wordbook_narrow");
    }

    // A 600 ms delay keeps the first load pending long enough to see the placeholders.
    void placeholdersThenErrorThenOldList() {
        Wordbook f;
        FakeServer::Reply slow;
        slow.body = kWords;
        slow.delayMs = 600;
        f.server.on("GET", "/vocab", slow);
        QVERIFY(f.show(kScreen, 700, 700));
        // The first load shows placeholders, six of them.
        QTRY_VERIFY(f.shows("skeletonList"));
        QCOMPARE(f.find("skeletonList")->property("count").toInt(), 6);
        QVERIFY(!f.shows("vocabList"));
        f.shoot("wordbook_loading");
        QTRY_VERIFY(f.find("card_5"));
        // find returns null, so the placeholders are destroyed after loading, not only hidden.
        QVERIFY(!f.find("skeletonList"));

        // A failed reload replaces the list with the error view.
        f.server.onJson("GET", "/vocab", 500, R"({"error":"boom"})");
        // The reload answers 500 from the route set just above.
        f.state()->refresh();
        QTRY_VERIFY(f.shows("errorView"));
        QVERIFY(!f.shows("vocabList"));
        QCOMPARE(ViewFixture::findIn(f.find("errorView"), "emptyTitle")->property("text").toString(),
                 QStringLiteral("Mất kết nối"));
        QCOMPARE(ViewFixture::findIn(f.find("errorView"), "emptyMessage")->property("text").toString(),
                 QStringLiteral("Không tải được sổ từ."));
        f.shoot("wordbook_error");

        // Retry: the words from before at once, no placeholders, while the reload runs.
        f.server.on("GET", "/vocab", slow);
        // The retry button is clicked at (20, 20) inside it, mapped to scene coordinates.
        QQuickItem *retry = f.find("retryButton");
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, retry->mapToScene(QPointF(20, 20)).toPoint());
        QTRY_VERIFY(f.shows("vocabList"));
        QVERIFY(!f.shows("errorView"));
        QVERIFY(!f.find("skeletonList"));
        QCOMPARE(f.rows().size(), 5);
        // Three GETs: the first load, the failed reload and the retry. Five rows show while the
        // slow retry is still pending, so the old words came back before any reply.
        QTRY_COMPARE(f.requests("GET", "/v1/vocab"), 3);
    }

    // On a wide window a tap only selects the word for the pane beside the list, and the card
    // shows itself as selected.
    void tappingSelectsOnWideWindows() {
        Wordbook f;
        QVERIFY(f.showScreen(1000));
        QQuickItem *card = f.find("card_3");
        // The tap lands near the card's top left corner, at (40, 20).
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, card->mapToScene(QPointF(40, 20)).toPoint());
        QTRY_VERIFY(card->property("selected").toBool());
        QTRY_COMPARE(f.detail()->term(), QStringLiteral("book"));
        QCOMPARE(f.state()->selectedId(), QStringLiteral("3"));
    }

    // The field is focused directly, so typed keys edit its text.
    void searchWithoutMatchShowsEmptyState() {
        Wordbook f;
        QVERIFY(f.showScreen(700));
        f.find("searchField")->forceActiveFocus();
        f.type("xyz");
        // The query is compared without waiting, so each key updates it at once. The list itself
        // is filtered later and needs QTRY.
        QCOMPARE(f.state()->query(), QStringLiteral("xyz"));
        QTRY_VERIFY(f.shows("emptyWordbook"));
        QCOMPARE(ViewFixture::findIn(f.find("emptyWordbook"), "emptyTitle")->property("text").toString(),
                 QStringLiteral("Chưa có từ nào"));
        // The subtitle counts saved words, not matches: it stays at 5 while nothing matches.
        QCOMPARE(f.textOf("headerSubtitle"), QStringLiteral("5 từ đã lưu"));
        f.shoot("wordbook_no_match");

        // Erased: every word back, from the first, each row showing its own word (rows are reused).
        for (int i = 0; i < 3; ++i)
            f.key(Qt::Key_Backspace);
        // Three backspaces remove "xyz". Rows are named by word id, so the order proves each
        // reused row took its new word.
        QTRY_COMPARE(f.rows(), (QStringList{"row_1", "row_2", "row_3", "row_4", "row_5"}));

        QVERIFY(!f.shows("emptyWordbook"));
        f.type("oo");
        // "oo" matches only "book" (id 3) and "look up" (id 4).
        QTRY_COMPARE(f.rows(), (QStringList{"row_3", "row_4"}));
        QCOMPARE(ViewFixture::findIn(f.find("row_4"), "headline")->property("text").toString(),
                 QStringLiteral("look up"));
        // The headline joins the term and its IPA with two spaces. Word 4 has no IPA, so its
        // headline is the bare term.
        QCOMPARE(ViewFixture::findIn(f.find("row_3"), "headline")->property("text").toString(),
                 QStringLiteral("book  /bʊk/"));
    }

    // Thirty words. Words 10 and 20 get a "zz" suffix, and every third word has a long meaning
    // that wraps, so rows differ in height.
    void searchStartsAtTheTopReloadKeepsThePlace() {
        Wordbook f;
        Json items = Json::array();
        for (int i = 1; i <= 30; ++i)
            items.push_back(
                Json{{"id", std::to_string(i)},
                     {"term", "word" + std::to_string(i) + (i == 10 || i == 20 ? "zz" : "")},
                     // Rows of different heights, as real meanings give.
                     {"meaningVi",
                      i % 3 ? "từ" : "một nghĩa dài, dài đến mức phải xuống dòng thứ hai trong thẻ"}});
        f.server.onJson("GET", "/vocab", 200, QByteArray::fromStdString(Json{{"items", items}}.dump()));
        QVERIFY(f.show(kScreen, 1000, 700));
        QTRY_VERIFY(f.state() && f.state()->itemCount() == 30);
        QQuickItem *list = f.find("wordList");
        // Waits until the content is over twice the view's height, so a contentY of 600 can be
        // reached.
        QTRY_VERIFY(list->property("contentHeight").toReal() > 2 * list->height());

        // A reload keeps the place in the list.
        list->setProperty("contentY", 600);
        QTRY_COMPARE(list->property("contentY").toReal(), 600.0);
        f.state()->refresh();
        QTRY_COMPARE(f.requests("GET", "/v1/vocab"), 2);
        QTRY_VERIFY(!f.state()->refreshing());
        // A short pause lets any late relayout move the list before the place is compared.
        QTest::qWait(50);
        QCOMPARE(list->property("contentY").toReal(), 600.0);

        // A new search starts at its first word, wherever the list stood.
        f.find("searchField")->forceActiveFocus();
        f.type("word1");
        // "word1" matches word1 and word10 to word19, where word10 is "word10zz": 11 rows.
        // "word20zz" does not match.
        QTRY_COMPARE(f.rows().size(), 11); // word1, word10 to word19
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height());
        QTRY_VERIFY(f.find("row_1") && f.find("row_1")->isVisible());
        const qreal top = f.find("row_1")->mapToItem(list, QPointF(0, 0)).y();
        // The first match must sit at the top, allowing up to 16 px of padding above it.
        QVERIFY2(top >= 0 && top <= 16, qPrintable(QString::number(top)));
    }

    // Covers the screen's shortcuts: Ctrl+F, arrows and Enter in the list, Delete with undo, and
    // F5.
    void keys() {
        Wordbook f;
        QVERIFY(f.showScreen(1000));
        QTRY_VERIFY(f.window.isActive());
        const QString field = QStringLiteral("searchField");

        // Ctrl+F goes to the search; there Delete edits the text and never deletes a word.
        f.key(Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(f.focused(field));
        f.type("ook");
        // "ook" matches "book" and "look up", so 2 rows.
        QCOMPARE(f.state()->words()->rowCount(), 2);
        f.key(Qt::Key_Home);
        // Home then Delete removes the leading "o", which turns "ook" into "ok".
        f.key(Qt::Key_Delete);
        QCOMPARE(f.state()->query(), QStringLiteral("ok"));
        // Down inside the field keeps the focus there. The later check finds no DELETE, so Delete
        // in the field never removed a word.
        f.key(Qt::Key_Down);
        QVERIFY(f.focused(field));
        QTest::qWait(100);
        QCOMPARE(f.requests("DELETE", "/v1/vocab"), 0);
        // Ctrl+A then Backspace empties the query, and all 5 words return.
        f.key(Qt::Key_A, Qt::ControlModifier);
        f.key(Qt::Key_Backspace);
        QCOMPARE(f.state()->words()->rowCount(), 5);

        // Out of the field the arrows walk the list and Enter opens the word.
        f.root->forceActiveFocus();
        // From the root, the first Down enters the list at card_1.
        f.key(Qt::Key_Down);
        QTRY_VERIFY(f.focused("card_1"));
        f.key(Qt::Key_Down);
        f.key(Qt::Key_Down);
        QTRY_VERIFY(f.focused("card_3"));
        f.key(Qt::Key_Up);
        QTRY_VERIFY(f.focused("card_2"));
        f.key(Qt::Key_Down);
        // Down moves from card_2 to card_3, and Return makes id 3 the selection.
        f.key(Qt::Key_Return);
        QCOMPARE(f.state()->selectedId(), QStringLiteral("3"));

        // Delete deletes the focused word as a swipe does; the next word takes the focus, and the
        // service hears of it when the undo notice ends.
        f.state()->setUndoWindow(std::chrono::milliseconds(200));
        // With the undo window shortened to 200 ms just above, Delete removes the focused "book".
        // Its DELETE request follows once the window ends.
        f.key(Qt::Key_Delete);
        QTRY_COMPARE(f.rows(), (QStringList{"row_1", "row_2", "row_4", "row_5"}));
        QTRY_VERIFY(f.focused("card_4"));
        QVERIFY(f.shows("undoNotice"));
        QCOMPARE(f.textOf("undoLabel"), QStringLiteral("Đã xoá \"book\""));
        QTRY_COMPARE(f.requests("DELETE", "/v1/vocab/3"), 1);

        // F5 reloads as a pull does.
        f.key(Qt::Key_F5);
        // The second GET comes from F5. The test then waits for the refresh to finish.
        QTRY_COMPARE(f.requests("GET", "/v1/vocab"), 2);
        QTRY_VERIFY(!f.state()->refreshing());
    }

    // Tab follows the words' order through each card and its speak button, both ways, however the
    // list has reused its rows while scrolling; after the last word it leaves the list (for the
    // detail beside it on wide windows), and Shift+Tab comes back in at the last word.
    void tabWalksTheRowsInOrder_data() {
        // Each row gives the window width and the objectName expected to take focus one Tab after
        // the last speak button.
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("afterList");
        QTest::newRow("narrow") << 600 << "searchField";
        QTest::newRow("wide, detail beside") << 1000 << "detailSpeak";
    }
    // Twelve words in a 500 px tall window, so tabbing through them has to scroll the list.
    void tabWalksTheRowsInOrder() {
        QFETCH(int, width);
        QFETCH(QString, afterList);
        Wordbook f;
        Json items = Json::array();
        for (int i = 1; i <= 12; ++i)
            items.push_back(
                Json{{"id", std::to_string(i)}, {"term", "word" + std::to_string(i)}, {"meaningVi", "từ"}});
        f.server.onJson("GET", "/vocab", 200, QByteArray::fromStdString(Json{{"items", items}}.dump()));
        QVERIFY(f.show(kScreen, width, 500));
        QTRY_VERIFY(f.state() && f.state()->itemCount() == 12 && f.find("card_1"));
        QTRY_VERIFY(f.window.isActive());
        // On wide windows the detail's speak button must exist before Tab can reach it.
        if (width >= 840) QTRY_VERIFY(f.find("detailSpeak"));
        // Where the focus is: "card 3", "speak 3", or the focused item's objectName outside the rows.
        auto at = [&] {
            // Walks up from the focused item to the enclosing row_N and keeps N by dropping the
            // four characters of "row_". A focus outside the rows gives its own objectName.
            QQuickItem *item = f.window.activeFocusItem();
            const QString name = item ? item->objectName() : QStringLiteral("<none>");
            for (QQuickItem *up = item; up; up = up->parentItem())
                if (up->objectName().startsWith(QLatin1String("row_")))
                    return (name == QLatin1String("speakButton") ? QStringLiteral("speak ")
                                                                 : QStringLiteral("card ")) +
                           up->objectName().mid(4);
            return name;
        };
        // The expected order has 24 entries: card then speak for each word, 1 to 12.
        QStringList expected;
        for (int i = 1; i <= 12; ++i)
            expected << QStringLiteral("card %1").arg(i) << QStringLiteral("speak %1").arg(i);

        QQuickItem *list = f.find("wordList");
        f.find("searchField")->forceActiveFocus();
        QStringList forward;
        // 25 Tabs: 24 inside the list and one more that leaves it.
        for (int i = 0; i < 25; ++i) {
            f.key(Qt::Key_Tab);
            forward << at();
            // The focused row is scrolled into sight.
            QQuickItem *item = f.window.activeFocusItem();
            const qreal y = item->mapToItem(list, QPointF(0, 0)).y();
            // The last step is not checked, because the focus has left the list by then.
            if (i < 24) QVERIFY2(y >= 0 && y + item->height() <= list->height(), qPrintable(forward.last()));
        }
        QCOMPARE(forward.mid(0, 24), expected);
        QCOMPARE(forward.last(), afterList);
        QStringList backward;
        // 25 Shift+Tabs from the item after the list: speak 12 first, card 1 at the 24th, then the
        // search field.
        for (int i = 0; i < 25; ++i) {
            f.key(Qt::Key_Backtab, Qt::ShiftModifier);
            backward << at();
        }
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(backward.mid(0, 24), expected);
        QCOMPARE(backward.last(), QStringLiteral("searchField"));
    }

    // With the root hidden, F5 and Ctrl+F do nothing: the only GET is the first load and the field
    // stays unfocused.
    void keysRestWhileHidden() {
        Wordbook f;
        QVERIFY(f.showScreen(1000));
        QTRY_VERIFY(f.window.isActive());
        f.root->setVisible(false);
        f.root->forceActiveFocus();
        f.key(Qt::Key_F5);
        f.key(Qt::Key_F, Qt::ControlModifier);
        QTest::qWait(100);
        QCOMPARE(f.requests("GET", "/v1/vocab"), 1);
        QVERIFY(!f.focused("searchField"));
    }

    // Swipes are run on a narrow window, where the list fills the width.
    void swipeDeletes() {
        Wordbook f;
        QVERIFY(f.showScreen(700));
        QQuickItem *row = f.find("row_3");
        QVERIFY(row);
        // From the middle of the card (the speak button keeps its own presses), to the left.
        const QPoint start = row->mapToScene(QPointF(row->width() * 0.6, row->height() / 2)).toPoint();
        // Moves left in 20 px steps, starting at 10 px, 8 ms apart. When the distance is positive
        // it checks that the red background shows mid-drag, then releases at the full distance.
        const auto drag = [&](int distance) {
            QTest::mousePress(&f.window, Qt::LeftButton, {}, start);
            for (int dx = 10; dx <= distance; dx += 20)
                QTest::mouseMove(&f.window, start - QPoint(dx, 0), 8);
            if (distance > 0) QVERIFY(ViewFixture::findIn(row, "swipeBackground")->isVisible());
            QTest::mouseRelease(&f.window, Qt::LeftButton, {}, start - QPoint(distance, 0), 8);
        };
        // A short swipe springs back; nothing is deleted.
        drag(int(row->width() * 0.25));
        // A quarter of the width is short of the threshold, so the row springs back to offset 0
        // and hides its background.
        QTRY_COMPARE(row->property("offset").toReal(), 0.0);
        QVERIFY(!ViewFixture::findIn(row, "swipeBackground")->isVisible());
        // Right to left only.
        QTest::mousePress(&f.window, Qt::LeftButton, {}, start);
        // Moving right leaves the offset at 0, and the 300 ms wait that follows finds no DELETE
        // request.
        for (int dx = 10; dx <= 200; dx += 20)
            QTest::mouseMove(&f.window, start + QPoint(dx, 0), 8);
        QCOMPARE(row->property("offset").toReal(), 0.0);
        QTest::mouseRelease(&f.window, Qt::LeftButton, {}, start + QPoint(200, 0), 8);
        QTest::qWait(300);
        QCOMPARE(f.requests("DELETE", "/v1/vocab"), 0);
        // Past the middle: the row goes at once, and its notice offers to undo.
        drag(int(row->width() * 0.7));
        // At 0.7 of the width the row goes at once, and the subtitle drops to 4 before any
        // request.
        QTRY_COMPARE(f.rows(), (QStringList{"row_1", "row_2", "row_4", "row_5"}));
        QCOMPARE(f.textOf("headerSubtitle"), QStringLiteral("4 từ đã lưu"));
        QVERIFY(f.shows("undoNotice"));
        QCOMPARE(f.textOf("undoLabel"), QStringLiteral("Đã xoá \"book\""));
        QCOMPARE(f.find("undoButton")->property("text").toString(), QStringLiteral("Hoàn tác"));
        f.shoot("wordbook_undo");
        QQuickItem *undo = f.find("undoButton");
        QTest::mouseClick(&f.window, Qt::LeftButton, {},
                          undo->mapToScene(QPointF(undo->width() / 2, undo->height() / 2)).toPoint());
        // Undo restores row 3 and the count, and no DELETE was ever sent.
        QTRY_COMPARE(f.rows(), (QStringList{"row_1", "row_2", "row_3", "row_4", "row_5"}));
        QVERIFY(!f.shows("undoNotice"));
        QCOMPARE(f.textOf("headerSubtitle"), QStringLiteral("5 từ đã lưu"));
        QCOMPARE(f.requests("DELETE", "/v1/vocab"), 0);

        // Swiped again and left alone: the service hears of it when the notice ends.
        f.state()->setUndoWindow(std::chrono::milliseconds(100));
        // Row 3 is found again and must rest at offset 0 before the second drag starts from the
        // same point.
        row = f.find("row_3");
        QTRY_COMPARE(row->property("offset").toReal(), 0.0);
        drag(int(row->width() * 0.7));
        QTRY_VERIFY(f.shows("undoNotice"));
        // With the 100 ms window, the DELETE is sent once the notice times out, and the notice
        // then hides.
        QTRY_COMPARE(f.requests("DELETE", "/v1/vocab/3"), 1);
        QTRY_VERIFY(!f.shows("undoNotice"));
        QCOMPARE(f.rows(), (QStringList{"row_1", "row_2", "row_4", "row_5"}));
    }

    // Both the clear button and Escape empty the query and the field text together.
    void searchClearsWithItsButtonAndEscape() {
        Wordbook f;
        QVERIFY(f.showScreen(700));
        QTRY_VERIFY(f.window.isActive());
        // The clear button only shows while the query is non-empty.
        QVERIFY(!f.shows("clearSearch"));
        f.find("searchField")->forceActiveFocus();
        f.type("oo");
        QTRY_COMPARE(f.rows(), (QStringList{"row_3", "row_4"}));
        QVERIFY(f.shows("clearSearch"));
        QCOMPARE(f.find("clearSearch")->property("tip").toString(), QStringLiteral("Xoá tìm kiếm"));
        QQuickItem *clear = f.find("clearSearch");
        QTest::mouseClick(&f.window, Qt::LeftButton, {},
                          clear->mapToScene(QPointF(clear->width() / 2, clear->height() / 2)).toPoint());
        // The query and the text are compared without waiting, so the click clears them at once.
        // The focus stays in the field.
        QCOMPARE(f.state()->query(), QString());
        QCOMPARE(f.textOf("searchField"), QString());
        QTRY_COMPARE(f.rows().size(), 5);
        QVERIFY(!f.shows("clearSearch"));
        QVERIFY(f.focused("searchField")); // ready for the next search

        f.type("xyz");
        QTRY_VERIFY(f.shows("emptyWordbook"));
        // Escape in the field clears a query that matched nothing, and all 5 rows return.
        f.key(Qt::Key_Escape);
        QCOMPARE(f.state()->query(), QString());
        QCOMPARE(f.textOf("searchField"), QString());
        QTRY_COMPARE(f.rows().size(), 5);
        QVERIFY(!f.shows("emptyWordbook"));
    }

    // No count until a list has loaded; pages after the first come in below; a search while
    // they load says so; a failed page ends the list with a retry row.
    void countPagesAndTheRetryRow() {
        // The first page holds 3 of 6 words, with next cursor "3". The 300 ms delay lets the
        // placeholders show, and the page after it answers 500.
        Wordbook f;
        FakeServer::Reply first;
        first.body =
            R"({"items":[{"id":"1","term":"Apple"},{"id":"2","term":"pineapple"},{"id":"3","term":"book"}],
                         "total":6,"next":"3"})";
        first.delayMs = 300;
        f.server.on("GET", "/vocab?limit=500", first);
        f.server.onJson("GET", "/vocab?limit=500&before=3", 500, R"({"error":"boom"})");
        QVERIFY(f.show(kScreen, 700, 700));
        QTRY_VERIFY(f.shows("skeletonList"));
        // No subtitle while the first page is loading.
        QVERIFY(!f.shows("headerSubtitle"));
        QTRY_VERIFY(f.find("card_3"));
        // The count comes from "total", so 6 shows while only 3 words are loaded.
        QCOMPARE(f.textOf("headerSubtitle"), QStringLiteral("6 từ đã lưu"));
        QTRY_VERIFY(f.shows("pageRetryRow"));
        QCOMPARE(f.textOf("pageRetryText"), QStringLiteral("Không tải được thêm từ."));
        QCOMPARE(f.rows(), (QStringList{"row_1", "row_2", "row_3"}));
        f.shoot("wordbook_page_failed");

        FakeServer::Reply rest;
        rest.body = R"({"items":[{"id":"4","term":"look up"},{"id":"5","term":"Serendipity"},
                        {"id":"6","term":"zebra"}],"total":6})";
        rest.delayMs = 300;
        // The later page now succeeds after 300 ms, with the last 3 words.
        f.server.on("GET", "/vocab?limit=500&before=3", rest);
        f.find("searchField")->forceActiveFocus();
        f.type("ze");
        // Nothing matches yet, but the retry row stays in reach.
        QTRY_COMPARE(f.rows(), QStringList());
        // Even with no matches, the retry row shows and the empty state does not.
        QVERIFY(f.shows("pageRetryRow"));
        QVERIFY(!f.shows("emptyWordbook"));
        QVERIFY(!f.shows("searchNote"));
        QQuickItem *retry = f.find("pageRetryButton");
        QTest::mouseClick(&f.window, Qt::LeftButton, {},
                          retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
        // While the retried page is pending, the search shows its loading note.
        QTRY_VERIFY(f.shows("searchNote"));
        QCOMPARE(f.textOf("searchNote"), QStringLiteral("Đang tải thêm từ…"));
        f.shoot("wordbook_loading_more");
        // Only "zebra" (id 6) matches "ze". Once it arrives, the note and the retry row both go.
        QTRY_COMPARE(f.rows(), QStringList{"row_6"});
        QVERIFY(!f.shows("searchNote"));
        QVERIFY(!f.shows("pageRetryRow"));
    }

    // Twelve sense groups: 5 nouns, 3 verbs and 4 adjectives. Only the first has a Vietnamese
    // gloss, and each has one example and one synonym.
    void detailShowsGroupsSourceAndExamples() {
        Wordbook f;
        Json groups = Json::array();
        for (int i = 0; i < 12; ++i)
            groups.push_back(Json{{"pos", i < 5   ? "noun"
                                          : i < 8 ? "verb"
                                                  : "adj"},
                                  {"def", "meaning number " + std::to_string(i + 1)},
                                  {"vi", i == 0 ? "quả táo" : ""},
                                  {"ex", Json::array({"An apple a day."})},
                                  {"syn", Json::array({Json{{"w", "malus"}, {"vi", "cây táo"}}})}});
        FakeServer::Reply slow;
        slow.body =
            QByteArray::fromStdString(Json{{"word", "Apple"}, {"entry", {{"senseGroups", groups}}}}.dump());
        slow.delayMs = 300;
        // The lookup for Apple with richVi=1 is delayed 300 ms, so the senses spinner can be seen.
        f.server.on("GET", "/dictionary/lookup?word=Apple&richVi=1", slow);
        QVERIFY(f.showScreen(1280));
        QTRY_VERIFY(f.shows("sensesLoading"));
        QTRY_VERIFY(!f.shows("sensesLoading"));
        QVERIFY(f.shows("sensesHeader"));
        // Eight groups show and the remaining 12 - 8 = 4 are summed up in one line.
        QTRY_COMPARE(f.textOf("moreSenses"), QStringLiteral("… và 4 nghĩa nữa"));
        QStringList numbers;
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            // Collects the text of every visible groupNumber in the tree under groupCards, depth
            // first.
            if (item->objectName() == "groupNumber" && item->isVisible())
                numbers << item->property("text").toString();
            for (QQuickItem *child : item->childItems())
                walk(child);
        };
        walk(f.find("groupCards"));
        // Numbering runs across all shown groups, 1 to 8, with no restart for each part of speech.
        QCOMPARE(numbers, (QStringList{"1. ", "2. ", "3. ", "4. ", "5. ", "6. ", "7. ", "8. "}));
        // Apple's sourceSentence becomes the quote, wrapped in double quotes. Apple has no saved
        // examples, so there is no examples header.
        QCOMPARE(f.detail()->quote(), QStringLiteral("\"An apple a day.\""));
        QVERIFY(f.shows("quoteBox"));
        QVERIFY(!f.shows("examplesHeader"));
        f.shoot("wordbook_detail_groups");

        // Another word: its saved example shows, and a spinner again while its senses load.
        QTest::mouseClick(&f.window, Qt::LeftButton, {},
                          f.find("card_4")->mapToScene(QPointF(40, 20)).toPoint());
        // "look up" has saved examples but no source sentence, so the examples header shows and
        // the quote box hides.
        QTRY_COMPARE(f.detail()->term(), QStringLiteral("look up"));
        QTRY_VERIFY(f.shows("examplesHeader"));
        QVERIFY(!f.shows("quoteBox"));
    }

    // Card and detail speak buttons share one engine, which goes away with the screen.
    void speakButtonsUseTheScreensEngine() {
        Wordbook f;
        QVERIFY(f.showScreen(1000));
        QQuickItem *button = ViewFixture::findIn(f.find("card_3"), "speakButton");
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, button->mapToScene(QPointF(24, 24)).toPoint());
        // value(1) reads the second logged call, and gives an empty string while that call is
        // missing, so QTRY keeps waiting.
        QTRY_COMPARE(f.speech.log->calls.value(1), QStringLiteral("say book"));
        // The speak press did not select the word.
        QCOMPARE(f.state()->selectedId(), QString()); // the button is not a tap on the card
        QTRY_VERIFY(f.detail());
        QQuickItem *detailSpeak = f.find("detailSpeak");
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, detailSpeak->mapToScene(QPointF(24, 24)).toPoint());
        QTRY_COMPARE(f.speech.log->calls.last(), QStringLiteral("say Apple"));
        // One engine served both buttons.
        QCOMPARE(f.speech.log->engines, 1);
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Phát âm"));
        // Destroying the root leaves no live engine.
        f.root.reset();
        QCOMPARE(f.speech.log->alive, 0);
    }

    void narrowOpensAPageThatEscapeCloses() {
        Wordbook f;
        // A stored token lets the shell open straight to its main window.
        f.secure.values.insert(Api::kTokenKey, "tok");
        QVERIFY(f.show(kShell, 500, 700));
        QTRY_VERIFY(f.find("mainWindow"));
        auto *shell = f.root->property("shell").value<RootShellState *>();
        // Index 1 is the shell's tab that holds the wordbook.
        shell->select(1);
        QTRY_VERIFY(f.state() && f.find("card_3"));
        QTRY_VERIFY(f.window.isActive());

        // Keyboard: Down to the first word, down to "book", Enter opens its page.
        f.find("mainWindow")->forceActiveFocus();
        // Three Downs from the main window: the first enters the list at card_1, the next two
        // reach card_3.
        for (int i = 0; i < 3; ++i)
            f.key(Qt::Key_Down);
        QTRY_VERIFY(f.focused("card_3"));
        f.key(Qt::Key_Return);
        QTRY_VERIFY(f.shows("page_0"));
        QCOMPARE(f.textOf("pageTitle"), QStringLiteral("book"));
        // The page hides the shell's tabs and the add button.
        QVERIFY(!f.shows("tabArea"));
        QVERIFY(!f.shows("addButton"));
        QTRY_COMPARE(f.detail()->term(), QStringLiteral("book"));
        QTRY_VERIFY(!f.detail()->loading());
        QTRY_COMPARE(f.find("page_0")->opacity(), 1.0);
        f.shoot("wordbook_page_narrow");

        // The page takes the keys: no tab switch, no wordbook keys under it.
        f.key(Qt::Key_3, Qt::ControlModifier);
        // Neither Ctrl+3 nor F5 reaches the shell or the wordbook below: the tab index stays 1 and
        // the GET count stays 1.
        f.key(Qt::Key_F5);
        QTest::qWait(50);
        QCOMPARE(shell->index(), 1);
        QCOMPARE(f.requests("GET", "/v1/vocab"), 1);

        // Its speak button uses the wordbook's engine.
        QTest::mouseClick(&f.window, Qt::LeftButton, {},
                          f.find("detailSpeak")->mapToScene(QPointF(24, 24)).toPoint());
        QTRY_COMPARE(f.speech.log->calls.last(), QStringLiteral("say book"));

        // Escape closes the page, and focus returns to card_3.
        f.key(Qt::Key_Escape);
        QTRY_VERIFY(!f.find("page_0"));
        QVERIFY(f.shows("tabArea"));
        QTRY_VERIFY(f.focused("card_3")); // back where the learner was

        // Alt+Left and the back control close it too.
        f.key(Qt::Key_Return);
        QTRY_VERIFY(f.shows("page_0"));
        // Alt+Left closes a reopened page.
        f.key(Qt::Key_Left, Qt::AltModifier);
        QTRY_VERIFY(!f.find("page_0"));
        f.key(Qt::Key_Return);
        QTRY_VERIFY(f.shows("page_0"));
        QQuickItem *back = f.find("pageBack");
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(back);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Quay lại"));
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, back->mapToScene(QPointF(24, 24)).toPoint());
        QTRY_VERIFY(!f.find("page_0"));
        // After the back control, the shell holds no pages.
        QCOMPARE(shell->pageCount(), 0);
    }

    // A 401 on reload takes the shell out of its main window and closes any open page.
    void expiryClosesPages() {
        Wordbook f;
        f.secure.values.insert(Api::kTokenKey, "tok");
        QVERIFY(f.show(kShell, 500, 700));
        QTRY_VERIFY(f.find("mainWindow"));
        auto *shell = f.root->property("shell").value<RootShellState *>();
        shell->select(1);
        QTRY_VERIFY(f.find("card_3"));
        // Opens the page for the third word directly from the state.
        f.state()->openAt(2);
        QTRY_VERIFY(f.find("page_0"));
        f.server.onJson("GET", "/vocab", 401, R"({"error":"unauthorized"})");
        f.state()->load();
        QTRY_VERIFY(!f.find("mainWindow"));
        QCOMPARE(shell->pageCount(), 0);
    }
};

// Standard QtTest entry point running every private slot of TestWordbookView.
QTEST_MAIN(TestWordbookView)
#include "tst_wordbook_view.moc"
