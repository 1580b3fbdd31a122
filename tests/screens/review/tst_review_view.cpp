// The review tab as the learner meets it: a real window, taps, swipes and keys, a real HTTP server.
#include "review_screen_state.h"
#include "theme.h"
#include "view_fixture.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>
#include <functional>

using namespace orvi;
using namespace orvi::test;

namespace {

const QString kScreen = QStringLiteral("qrc:/qt/qml/Orvi/Screens/review/ReviewScreen.qml");

const Json kTwo = Json::array({
    {{"id", "c1"},
     {"vocab",
      {{"term", "resilient"},
       {"ipa", "/rɪˈzɪliənt/"},
       {"meaningVi", "kiên cường"},
       {"sourceSentence", "Children are remarkably resilient."}}}},
    {{"id", "c2"}, {"vocab", {{"term", "<b>bold</b>"}, {"meaningVi", "in đậm"}}}},
});

struct ReviewView : ViewFixture {
    ReviewView(const Json &due = kTwo, const Json &stats = Json{{"dueToday", 2}, {"streak", 3}}) {
        serve(due, stats);
        answerGrades(200);
    }
    void serve(const Json &due, const Json &stats) {
        server.onJson("GET", "/srs/due", 200, QByteArray::fromStdString(Json{{"cards", due}}.dump()));
        server.onJson("GET", "/srs/stats", 200, QByteArray::fromStdString(stats.dump()));
    }
    void answerGrades(int status, int delayMs = 0) {
        FakeServer::Reply reply;
        reply.status = status;
        reply.body = status == 200 ? R"({"card":{}})" : R"({"error":"server_error"})";
        reply.delayMs = delayMs;
        server.setFallback(reply);
    }
    // The review's clock, moved on by the helpers below as the pointer moves.
    qint64 ms = 1000;
    [[nodiscard]] bool open() {
        if (!show(kScreen, 900, 820)) return false;
        review()->setClock([this] { return ms; });
        return QTest::qWaitFor([&] { return !review()->loading(); }, 10000);
    }
    ReviewScreenState *review() { return root->property("review").value<ReviewScreenState *>(); }
    QStringList grades() const {
        QStringList out;
        for (const auto &r : server.requests())
            if (r.method == "POST")
                out << QString::fromStdString(Json::parse(r.body.toStdString())["grade"].get<std::string>());
        return out;
    }
    QString text(const QString &name) {
        return find(name) ? find(name)->property("text").toString() : QString();
    }
    bool shows(const QString &name) {
        QQuickItem *item = find(name);
        return item && item->isVisible();
    }
    void click(const QString &name) {
        QQuickItem *item = find(name);
        QVERIFY2(item && item->isVisible(), qPrintable(name));
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    void key(int k) { QTest::keyClick(&window, Qt::Key(k)); }
    QQuickItem *flip() { return find("flipCard"); }
    double turn() { return flip()->property("value").toDouble(); }
    // A sideways drag over the card's word: `steps` moves of `stepPx`, `stepMs` apart (the last
    // one `lastStepMs` after the one before, when given), released 1 ms after the last.
    void swipe(int stepPx, int steps, int stepMs, int lastStepMs = -1) {
        QQuickItem *word = find(flip()->property("showsBack").toBool() ? "backMeaning" : "frontTerm");
        const QPoint start = word->mapToScene(QPointF(word->width() / 2, word->height() / 2)).toPoint();
        QPoint at = start;
        QTest::mousePress(&window, Qt::LeftButton, {}, start);
        for (int i = 0; i < steps; ++i) {
            const int delay = i == steps - 1 && lastStepMs > 0 ? lastStepMs : stepMs;
            at += QPoint(stepPx, 0);
            ms += delay;
            QTest::mouseMove(&window, at, delay);
        }
        ms += 1;
        QTest::mouseRelease(&window, Qt::LeftButton, {}, at, 1);
    }
    // What assistive technology can read in the window: the names of the objects not hidden.
    QStringList shownNames() {
        QStringList out;
        std::function<void(QAccessibleInterface *, int)> walk = [&](QAccessibleInterface *a, int depth) {
            if (!a || depth > 60 || a->state().invisible) return;
            if (const QString name = a->text(QAccessible::Name); !name.isEmpty()) out << name;
            for (int i = 0; i < a->childCount(); ++i)
                walk(a->child(i), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(&window), 0);
        return out;
    }
    QString accessibleName(const QString &name) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(find(name));
        return a ? a->text(QAccessible::Name) : QString();
    }
};

} // namespace

class TestReviewView : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QAccessible::setActive(true);
        Theme::instance()->setReducedMotion(true);
        Theme::instance()->setDark(false, false);
    }

    void frontBackAndHeader_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void frontBackAndHeader() {
        QFETCH(bool, dark);
        Theme::instance()->setDark(dark, false);
        ReviewView f;
        QVERIFY(f.open());
        QStringList said;
        f.review()->setSpeaker([&](const QString &text) { said << text; });
        const QString theme = dark ? "dark" : "light";

        QCOMPARE(f.find("reviewHeader")->property("title").toString(), QStringLiteral("Ôn tập"));
        QCOMPARE(f.find("reviewHeader")->property("subtitle").toString(),
                 QStringLiteral("2 thẻ cần ôn hôm nay"));
        QVERIFY(f.shows("streakRing"));
        QCOMPARE(f.accessibleName("streakRing"),
                 QStringLiteral("Tiến độ hôm nay 0 trên 2 thẻ, chuỗi 3 ngày"));
        QCOMPARE(f.text("frontTerm"), QStringLiteral("resilient"));
        QCOMPARE(f.text("frontIpa"), QStringLiteral("/rɪˈzɪliənt/"));
        QCOMPARE(f.text("frontHint"), QStringLiteral("Chạm hoặc vuốt thẻ để lật"));
        QCOMPARE(f.text("revealButton"), QStringLiteral("Hiện đáp án"));
        QCOMPARE(f.accessibleName("speakButton"), QStringLiteral("Phát âm"));
        QVERIFY(f.shows("cardFront"));
        QVERIFY(!f.shows("cardBack"));
        QVERIFY(f.find("cardGestures")->width() <= 460);
        f.shoot("review_front_" + theme);

        f.click("speakButton");
        QCOMPARE(said, QStringList{"resilient"});
        QVERIFY(!f.review()->revealed()); // the speaker does not turn the card

        f.click("revealButton");
        QTRY_VERIFY(f.shows("cardBack"));
        QVERIFY(!f.shows("cardFront"));
        QCOMPARE(f.text("backTerm"), QStringLiteral("resilient"));
        QCOMPARE(f.text("backMeaning"), QStringLiteral("kiên cường"));
        QVERIFY(f.shows("quoteBox"));
        QCOMPARE(f.text("quoteText"), QStringLiteral("\"Children are remarkably resilient.\""));
        const QStringList names = {f.accessibleName("grade_forgot"), f.accessibleName("grade_hard"),
                                   f.accessibleName("grade_ok"), f.accessibleName("grade_easy")};
        QCOMPARE(names, QStringList({"Quên, <10 phút", "Khó", "Ổn", "Dễ"}));
        // Equal shares of the row, in the table's order from left to right.
        const double w = f.find("grade_forgot")->width();
        QVERIFY(w > 60);
        QCOMPARE(f.find("grade_easy")->width(), w);
        QVERIFY(f.find("grade_forgot")->x() < f.find("grade_hard")->x());
        QVERIFY(f.find("grade_ok")->x() < f.find("grade_easy")->x());
        f.shoot("review_back_" + theme);

        // A word without ipa or sentence, shown as plain text.
        f.click("grade_ok");
        QTRY_COMPARE(f.text("frontTerm"), QStringLiteral("<b>bold</b>"));
        QVERIFY(!f.shows("frontIpa"));
        QCOMPARE(f.accessibleName("streakRing"),
                 QStringLiteral("Tiến độ hôm nay 1 trên 3 thẻ, chuỗi 3 ngày"));
        f.click("revealButton");
        QTRY_VERIFY(f.shows("cardBack"));
        QVERIFY(!f.shows("quoteBox"));
        QCOMPARE(f.find("backTerm")->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(f.grades(), QStringList{"ok"});
    }

    void tapsAndSwipes() {
        ReviewView f(Json::array({kTwo[0], kTwo[1], {{"id", "c3"}, {"vocab", {{"term", "third"}}}}}));
        QVERIFY(f.open());

        f.swipe(4, 15, 60); // about 67 per second: no swipe, and no tap either
        QTest::qWait(50);
        QVERIFY(!f.review()->revealed());
        f.swipe(2, 40, 50); // 40 per second, the whole width of the word and more
        QTest::qWait(50);
        QVERIFY(!f.review()->revealed());
        f.swipe(2, 40, 50, 1); // as slow, its last move of 2 px coming 1 ms after the one before
        QTest::qWait(50);
        QVERIFY(!f.review()->revealed());
        f.swipe(-4, 15, 60);
        QTest::qWait(50);
        QVERIFY(!f.review()->revealed());

        f.swipe(25, 8, 5); // fast on the front turns it
        QTRY_VERIFY(f.review()->revealed());
        QVERIFY(f.grades().isEmpty());

        f.swipe(4, 15, 60); // slow on the back: still there, ungraded
        QTest::qWait(50);
        QVERIFY(f.review()->revealed());
        QVERIFY(f.grades().isEmpty());

        f.swipe(-25, 8, 5); // fast to the left: hard
        QTRY_COMPARE(f.grades(), QStringList{"hard"});
        QTRY_COMPARE(f.text("frontTerm"), QStringLiteral("<b>bold</b>"));
        QVERIFY(!f.review()->revealed());

        f.click("frontTerm"); // a tap turns it
        QTRY_VERIFY(f.review()->revealed());
        f.click("backMeaning"); // and a tap on the back does nothing
        QTest::qWait(50);
        QVERIFY(f.review()->revealed());
        QVERIFY(f.grades().size() == 1);

        f.swipe(25, 8, 5); // fast to the right: ok
        QTRY_COMPARE(f.grades(), QStringList({"hard", "ok"}));
        QTRY_COMPARE(f.text("frontTerm"), QStringLiteral("third"));
    }

    void keys() {
        ReviewView f(Json::array({kTwo[0], kTwo[1], {{"id", "c3"}, {"vocab", {{"term", "third"}}}}}),
                     {{"dueToday", 3}});
        QVERIFY(f.open());
        f.key(Qt::Key_3); // not turned yet: numbers do nothing
        QTest::qWait(50);
        QVERIFY(f.grades().isEmpty());

        f.key(Qt::Key_Space);
        QVERIFY(f.review()->revealed());
        f.key(Qt::Key_Space); // already turned
        QVERIFY(f.review()->revealed());

        // While a grade is on its way, more keys do nothing.
        f.answerGrades(200, 400);
        f.key(Qt::Key_3);
        f.key(Qt::Key_4);
        f.key(Qt::Key_1);
        QTRY_COMPARE(f.text("frontTerm"), QStringLiteral("<b>bold</b>"));
        QCOMPARE(f.grades(), QStringList{"ok"});
        f.answerGrades(200);

        // Enter turns it too; then Tab reaches the grade buttons, and a focused one presses itself.
        f.key(Qt::Key_Return);
        QVERIFY(f.review()->revealed());
        QQuickItem *forgot = f.find("grade_forgot");
        for (int i = 0; i < 12 && !forgot->hasActiveFocus(); ++i)
            f.key(Qt::Key_Tab);
        QVERIFY(forgot->hasActiveFocus());
        f.key(Qt::Key_Return);
        QTRY_COMPARE(f.grades(), QStringList({"ok", "forgot"}));
        QTRY_COMPARE(f.text("frontTerm"), QStringLiteral("third"));

        // Space on a focused button presses that button, not the screen's key.
        f.find("speakButton")->forceActiveFocus();
        QStringList said;
        f.review()->setSpeaker([&](const QString &text) { said << text; });
        f.key(Qt::Key_Space);
        QCOMPARE(said, QStringList{"third"});
        QVERIFY(!f.review()->revealed());

        // Another tab on show: the keys rest; Ctrl+1 belongs to the shell.
        f.root->setVisible(false);
        f.find("flipCard")->forceActiveFocus();
        f.key(Qt::Key_Space);
        QVERIFY(!f.review()->revealed());
        f.root->setVisible(true);
        f.root->forceActiveFocus();
        f.key(Qt::Key_Space);
        QVERIFY(f.review()->revealed());
        QTest::keyClick(&f.window, Qt::Key_1, Qt::ControlModifier);
        QTest::qWait(50);
        QCOMPARE(f.grades().size(), 2);
    }

    void turning_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }
    void turning() {
        QFETCH(bool, reduced);
        Theme::instance()->setReducedMotion(reduced);
        ReviewView f;
        QVERIFY(f.open());
        QCOMPARE(f.turn(), 0.0); // built at its target

        f.review()->reveal();
        if (reduced) {
            QCOMPARE(f.turn(), 1.0);
            QVERIFY(f.shows("cardBack"));
        } else {
            QTRY_VERIFY(f.turn() > 0 && f.turn() < 1);
            f.shoot("review_turning");
            QCOMPARE(f.shows("cardFront"), f.turn() <= 0.5);
            QTRY_COMPARE(f.turn(), 1.0);
            QVERIFY(f.shows("cardBack"));
        }

        // The graded word stays on the back as the card turns to the next front.
        f.review()->grade("ok");
        QTRY_COMPARE(f.text("frontTerm"), QStringLiteral("<b>bold</b>"));
        // Sampled through the turn: whenever the back shows, it is the graded word's.
        for (int i = 0; i < 400 && f.turn() > 0; ++i) {
            if (f.shows("cardBack")) {
                QCOMPARE(f.text("backTerm"), QStringLiteral("resilient"));
                QCOMPARE(f.text("backMeaning"), QStringLiteral("kiên cường"));
            }
            QTest::qWait(5);
        }
        QTRY_COMPARE(f.turn(), 0.0);
        QVERIFY(f.shows("cardFront"));
        QCOMPARE(f.text("backTerm"), QStringLiteral("<b>bold</b>"));
    }

    // A grade clicked with the mouse leaves its button focused; the graded card then turns away.
    // Nothing the learner does next grades the new card before it has been turned: not Space
    // (which turns it once its front shows), not a second click on the same place.
    void oneGradePerCard_data() {
        QTest::addColumn<bool>("reduced");
        QTest::addColumn<QString>("next");
        QTest::newRow("Space, turning") << false << "space";
        QTest::newRow("Space, reduced motion") << true << "space";
        QTest::newRow("second click, turning") << false << "click";
        QTest::newRow("second click, reduced motion") << true << "click";
    }
    void oneGradePerCard() {
        QFETCH(bool, reduced);
        QFETCH(QString, next);
        Theme::instance()->setReducedMotion(reduced);
        ReviewView f(Json::array({kTwo[0], kTwo[1], {{"id", "c3"}, {"vocab", {{"term", "third"}}}}}),
                     {{"dueToday", 3}});
        QVERIFY(f.open());
        f.click("revealButton");
        QTRY_COMPARE(f.turn(), 1.0);
        QQuickItem *ok = f.find("grade_ok");
        const QPoint at = ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2)).toPoint();
        f.click("grade_ok");
        QTRY_COMPARE(f.text("frontTerm"), QStringLiteral("<b>bold</b>"));
        QVERIFY(!f.review()->revealed());

        if (next == "space") {
            f.key(Qt::Key_Space); // at once, while the graded card may still be turning away
            QTRY_COMPARE(f.turn(), f.review()->revealed() ? 1.0 : 0.0);
            if (!f.review()->revealed()) f.key(Qt::Key_Space);
            QTRY_VERIFY(f.review()->revealed());
            QTRY_COMPARE(f.turn(), 1.0);
            QCOMPARE(f.text("backTerm"), QStringLiteral("<b>bold</b>"));
            QCOMPARE(f.text("backMeaning"), QStringLiteral("in đậm"));
        } else {
            QTest::mouseClick(&f.window, Qt::LeftButton, {}, at);
        }
        QTest::qWait(150);
        QCOMPARE(f.grades(), QStringList{"ok"});
        QCOMPARE(f.text("frontTerm"), QStringLiteral("<b>bold</b>"));
        QCOMPARE(f.review()->cardCount(), 2);
    }

    // The card keeps one height, its taller face's, whichever face shows and while it turns.
    void oneHeightForBothFaces_data() {
        QTest::addColumn<int>("card");
        QTest::newRow("with sentence") << 0;
        QTest::newRow("without") << 1;
    }
    void oneHeightForBothFaces() {
        QFETCH(int, card);
        Theme::instance()->setReducedMotion(false);
        ReviewView f(Json::array({kTwo[card]}), {{"dueToday", 1}});
        QVERIFY(f.open());
        QQuickItem *front = f.find("cardFront");
        QQuickItem *back = f.find("cardBack");
        const double tallest = std::max(front->implicitHeight(), back->implicitHeight());
        QVERIFY(front->implicitHeight() != back->implicitHeight());
        QCOMPARE(f.flip()->height(), tallest);
        QCOMPARE(front->height(), tallest);
        const QPointF gestureAt = f.find("cardGestures")->position();
        f.review()->reveal();
        for (int i = 0; i < 200 && f.turn() < 1; ++i) {
            QCOMPARE(f.flip()->height(), tallest);
            QTest::qWait(5);
        }
        QTRY_COMPARE(f.turn(), 1.0);
        QCOMPARE(f.flip()->height(), tallest);
        QCOMPARE(back->height(), tallest);
        QCOMPARE(f.find("cardGestures")->position(), gestureAt);
    }

    // Each face's texts are on the accessibility tree while it shows, for every card in turn.
    void facesOnTheAccessibilityTree() {
        ReviewView f;
        QVERIFY(f.open());
        QStringList names = f.shownNames();
        QVERIFY2(names.contains("resilient") && names.contains("/rɪˈzɪliənt/") &&
                     names.contains("Chạm hoặc vuốt thẻ để lật"),
                 qPrintable(names.join(" | ")));
        QVERIFY(!names.contains("kiên cường"));

        f.key(Qt::Key_Space);
        names = f.shownNames();
        for (const QString text : {"resilient", "kiên cường", "\"Children are remarkably resilient.\"", "Ổn"})
            QVERIFY2(names.contains(text), qPrintable(text + " not in: " + names.join(" | ")));
        QVERIFY(!names.contains("Chạm hoặc vuốt thẻ để lật"));

        f.key(Qt::Key_3);
        QTRY_COMPARE(f.text("frontTerm"), QStringLiteral("<b>bold</b>"));
        QVERIFY(f.shownNames().contains("<b>bold</b>"));
        f.key(Qt::Key_Space);
        names = f.shownNames();
        for (const QString text : {"<b>bold</b>", "in đậm"})
            QVERIFY2(names.contains(text), qPrintable(text + " not in: " + names.join(" | ")));
        QVERIFY(!names.contains("kiên cường"));
    }

    void failedGradeShowsTheNotice() {
        ReviewView f;
        QVERIFY(f.open());
        f.answerGrades(500);
        f.click("revealButton");
        f.click("grade_easy");
        QTRY_VERIFY(f.shows("snackbar"));
        QCOMPARE(f.find("notices")->property("text").toString(),
                 QStringLiteral("Lỗi lưu kết quả ôn — thử lại."));
        QVERIFY(f.shows("cardBack"));
        QCOMPARE(f.text("backTerm"), QStringLiteral("resilient"));
        QCOMPARE(f.find("reviewHeader")->property("subtitle").toString(),
                 QStringLiteral("2 thẻ cần ôn hôm nay"));
        f.shoot("review_grade_failed");
    }

    void confettiAfterTheLastCard_data() {
        QTest::addColumn<bool>("reduced");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }
    void confettiAfterTheLastCard() {
        QFETCH(bool, reduced);
        Theme::instance()->setReducedMotion(reduced);
        ReviewView f(Json::array(), {{"dueToday", 0}, {"streak", 2}});
        QVERIFY(f.open());
        QQuickItem *confetti = f.find("confetti");
        QVERIFY(f.shows("reviewEmpty"));
        QCOMPARE(f.find("reviewHeader")->property("subtitle").toString(),
                 QStringLiteral("Bạn đã ôn hết hôm nay 🎉"));
        QCOMPARE(f.text("reloadButton"), QStringLiteral("Tải lại"));
        QTest::qWait(100);
        QVERIFY(!confetti->property("running").toBool()); // nothing due on first open

        // "Tải lại" that finds a card shows it.
        f.serve(Json::array({kTwo[0]}), {{"dueToday", 1}, {"streak", 2}});
        f.click("reloadButton");
        QTRY_COMPARE(f.text("frontTerm"), QStringLiteral("resilient"));
        QVERIFY(!confetti->property("running").toBool());

        f.serve(Json::array(), {{"dueToday", 0}, {"streak", 3}});
        f.key(Qt::Key_Space);
        f.key(Qt::Key_4);
        QTRY_VERIFY(f.shows("reviewEmpty"));
        QTRY_VERIFY(!f.review()->loading());
        QCOMPARE(f.find("confetti"), confetti); // the same layer, kept through the loading view
        QCOMPARE(f.accessibleName("streakRing"),
                 QStringLiteral("Tiến độ hôm nay 1 trên 1 thẻ, chuỗi 3 ngày"));
        if (reduced) {
            QTest::qWait(100);
            QVERIFY(!confetti->property("running").toBool());
        } else {
            QVERIFY(confetti->property("running").toBool());
            QTest::qWait(300);
            f.shoot("review_confetti");
            // Taps reach the button under the confetti.
            f.serve(Json::array({kTwo[1]}), {{"dueToday", 1}});
            f.click("reloadButton");
            QTRY_COMPARE(f.text("frontTerm"), QStringLiteral("<b>bold</b>"));
        }
    }

    void failedLoadAndRetry() {
        ReviewView f;
        f.server.onJson("GET", "/srs/due", 502, R"({"error":"bad_gateway"})");
        QVERIFY(f.open());
        QVERIFY(f.shows("errorView"));
        QVERIFY(!f.find("reviewHeader"));
        QCOMPARE(f.find("errorView")->property("message").toString(),
                 QStringLiteral("Không tải được dữ liệu. Kiểm tra mạng / máy chủ."));
        f.shoot("review_error");
        f.serve(kTwo, {{"dueToday", 2}});
        f.click("retryButton");
        QTRY_COMPARE(f.text("frontTerm"), QStringLiteral("resilient"));
        QVERIFY(!f.find("errorView"));
    }
};

QTEST_MAIN(TestReviewView)
#include "tst_review_view.moc"
