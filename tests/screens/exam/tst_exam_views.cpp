// The mock-exam tab's views in a real window against a real HTTP server on loopback: the list
// and its chips, a long paper answered in every kind of control and scrolled away and back,
// the result rows, a failed submission seen from the list, and the link cards.
#include "browser_launcher_fake.h"
#include "clip_player_fake.h"
#include "exam_screen_state.h"
#include "theme.h"
#include "view_fixture.h"

#include <QQuickItem>
#include <QTest>
#include <cmath>

using namespace orvi;
using namespace orvi::test;

namespace {

// The QML screen that every test loads through the fixture's show(), optionally with a window
// size.
const QString kScreen = QStringLiteral("qrc:/qt/qml/Orvi/Screens/exam/ExamScreen.qml");

// Serializes a Json value into the raw body the fake server replies with, so a reply can be built
// from longPaper() instead of a string literal.
QByteArray bytes(const Json &json) {
    return QByteArray::fromStdString(json.dump());
}

// Counts recorded requests whose method and whole target, query included, both match; each
// comparison adds 0 or 1. The tests use it to prove that a list was fetched exactly once.
int count(const FakeServer &server, const QByteArray &method, const QByteArray &target) {
    int n = 0;
    for (const auto &r : server.requests())
        n += r.method == method && r.target == target;
    return n;
}

// A paper of `n` questions cycling through every kind, in one reading part after a listening
// part with its clip.
Json longPaper(int n) {
    // Seven entries with a null last one, so i % 7 makes every seventh question (i = 6, 13, 20, …)
    // carry no "kind" key at all.
    static const char *kinds[] = {"mcq", "truefalse", "matching", "essay", "speaking", "fill", nullptr};
    Json questions = Json::array();
    for (int i = 0; i < n; ++i) {
        // Ids are 0-based ("q0", "q1", …) while prompts count from 1, so "q0" reads "Question 1".
        Json q{{"id", "q" + std::to_string(i)}, {"prompt", "Question " + std::to_string(i + 1)}};
        const char *kind = kinds[i % 7];
        if (kind) q["kind"] = kind;
        // A kindless question gets the same three options as mcq and matching, which makes it
        // render as a radio question; essay, speaking and fill get no options.
        if (!kind || std::string(kind) == "mcq" || std::string(kind) == "matching")
            q["options"] = {"alpha", "beta", "gamma"};
        if (kind && std::string(kind) == "truefalse") q["options"] = {"True", "False", "Not given"};
        questions.push_back(q);
    }
    // The listening section names a "skill" and no title, and its part has a clip and no
    // questions; the reading section has a title. Seven rows come before the first question, so
    // question i lands on row 7 + i.
    return Json{
        {"title", "A long paper with a title that goes on and on until it cannot fit on one line at all"},
        {"sections",
         {{{"skill", "listening"},
           {"parts",
            {{{"title", "Part 1"}, {"instructions", "Listen."}, {"audioUrl", "http://127.0.0.1:9/a.wav"}}}}},
          {{"title", "Reading"},
           {"parts",
            {{{"title", "Part 2"}, {"passage", "Line one.\nLine two."}, {"questions", questions}}}}}}}};
}

// Fixture for one test: the base supplies the window, server and item lookup, and `clips` keeps a
// fake clip player installed for as long as the fixture lives, logging players made, released and
// URLs played.
struct View : ViewFixture {
    FakeClipPlayer::Installed clips; // the listen buttons' players
    // Reads the screen state from the root's "exam" property; null until show() has loaded the
    // screen.
    ExamScreenState *exam() const {
        return root ? root->property("exam").value<ExamScreenState *>() : nullptr;
    }
    // Only rows the list has currently built exist as items, so this returns null for a row
    // scrolled far out of view, which the scrolling test relies on.
    QQuickItem *rowOf(int i) const { return find("row_" + QString::number(i)); }
    QQuickItem *in(QQuickItem *from, const QString &name) const { return findIn<QQuickItem>(from, name); }
    // Clicks the item's centre after mapping it into scene coordinates, because QTest sends the
    // click to the window and not to the item.
    void click(QQuickItem *item) {
        QVERIFY(item);
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    // Scrolls the paper until row i is built and shown.
    QQuickItem *showRow(int i) {
        // Returns null if the paper's list is not on screen, e.g. on the result page.
        auto *list = find("paperRows");
        if (!list) return nullptr;
        // Mode 1 puts row i at the top of the view, so the row and what follows it get built.
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, i),
                                  Q_ARG(int, 1 /* ListView.Beginning */));
        // Gives the list a moment to create the delegate before it is looked up.
        QTest::qWait(30);
        return rowOf(i);
    }
    // Each character is sent as one key press through toLatin1(), so only Latin-1 text can be
    // typed this way.
    void type(const QString &text) {
        for (const QChar c : text)
            QTest::keyClick(&window, c.toLatin1());
    }
};

} // namespace

// Each slot builds its own View, so no server routes, window or state carry over between tests;
// only the shared theme singleton is reset by hand.
class TestExamViews : public QObject {
    Q_OBJECT
private slots:
    void listShowsPapersAndChipsLoadTheirType();
    void answersSurviveScrollingAndResultRowsShow();
    void failedSubmissionIsToldAboveTheList();
    void paperWithoutSectionsShowsTopRowAndSubmit();
    void linkCardOpensThePage();
    void backArrowAsksBeforeAnswersAreLost();
    void highlightedCardReadsInBothThemes();
};

void TestExamViews::listShowsPapersAndChipsLoadTheirType() {
    View f;
    // A paper is listed for numeric 1 but not for the string "1", which is why "Hidden" never gets
    // a paper_1 row.
    f.server.onJson(
        "GET", "/v1/exams?type=toeic", 200,
        R"({"papers":[{"id":1,"title":"TOEIC 1","targetLevel":"600+","timeLimitMin":120,"published":1},
                                  {"id":2,"title":"Hidden","published":"1"}]})");
    // A reply marked slow, so the spinner can be caught while the vstep load is still in flight.
    FakeServer::Reply slow{200, {{"Content-Type", "application/json"}}, R"({"papers":[]})", 300};
    f.server.on("GET", "/v1/exams?type=vstep", slow);
    QVERIFY(f.show(kScreen));
    QTRY_VERIFY(f.find("paper_0") && f.find("paper_0")->isVisible());
    QVERIFY(!f.find("paper_1"));
    // The subtitle joins targetLevel and timeLimitMin with " · " and appends the minutes unit.
    QCOMPARE(f.in(f.find("paper_0"), "paperSubtitle")->property("text").toString(),
             QString("600+ · 120 phút"));
    // Only the toeic route exists before show(), so this chip being checked also confirms toeic is
    // the type loaded first.
    QVERIFY(f.find("type_toeic")->property("checked").toBool());
    f.shoot("exam_list");

    f.click(f.find("type_vstep"));
    // While the load runs the spinner shows and the list hides; the empty papers array then gives
    // the empty-state text.
    QTRY_VERIFY(f.find("listSpinner")->isVisible());
    QVERIFY(!f.find("paperList")->isVisible());
    QTRY_VERIFY(f.find("emptyText")->isVisible());
    QCOMPARE(f.find("emptyText")->property("text").toString(), QString("Chưa có đề cho loại này."));
    QVERIFY(f.find("type_vstep")->property("checked").toBool());
    QCOMPARE(count(f.server, "GET", "/v1/exams?type=vstep"), 1);
}

void TestExamViews::answersSurviveScrollingAndResultRowsShow() {
    View f;
    // The id is a string and published is the boolean true here, two more forms the list accepts.
    f.server.onJson("GET", "/v1/exams?type=toeic", 200,
                    R"({"papers":[{"id":"p1","title":"Long","published":true}]})");
    f.server.onJson("POST", "/v1/exams/p1/start", 200,
                    bytes({{"paper", longPaper(200)}, {"attemptId", "a1"}}));
    f.server.onJson(
        "POST", "/v1/exams/attempt/a1/submit", 200,
        R"({"scores":{"label":"TOEIC — 600/990","listening":300,"reading":300.0,"note":"x","total":600,"band":6.5}})");
    QVERIFY(f.show(kScreen, 900, 700));
    QTRY_VERIFY(f.find("paper_0"));
    f.click(f.find("paper_0"));
    QTRY_VERIFY(f.find("examTaking"));
    // The listen button plays its clip from the start on every press, on a player of its own.
    f.click(f.find("listenButton"));
    f.click(f.find("listenButton"));
    QCOMPARE(f.clips.log->played,
             (QList<QUrl>{QUrl("http://127.0.0.1:9/a.wav"), QUrl("http://127.0.0.1:9/a.wav")}));
    // Two presses played two times but built only one player, so the button reuses its own player.
    QCOMPARE(f.clips.log->made, 1);
    // Rows: LISTENING, Part 1, Listen., audio, READING, Part 2, passage, then the questions from row 7.
    QCOMPARE(f.in(f.rowOf(0), "sectionHeading")->property("text").toString(), QString("LISTENING"));
    f.shoot("exam_taking");

    // One question of each kind: mcq, truefalse, matching, essay, speaking, fill.
    f.click(f.in(f.showRow(7), "option_1"));
    f.click(f.in(f.showRow(8), "option_2"));
    auto *box = f.in(f.showRow(9), "matchingBox");
    QVERIFY(box);
    box->forceActiveFocus();
    // Two Down presses move the box from its hint to alpha and then beta, stored as "1", matching
    // the "beta" read back later.
    QTest::keyClick(&f.window, Qt::Key_Down);
    QTest::keyClick(&f.window, Qt::Key_Down);
    f.click(f.in(f.showRow(10), "linesAnswer"));
    // The stored answer is "my essay", trimmed, while the field itself keeps the spaces, as the
    // check after scrolling shows.
    f.type(" my essay  ");
    f.click(f.in(f.showRow(11), "linesAnswer"));
    f.type("spoken words");
    f.click(f.in(f.showRow(12), "lineAnswer"));
    f.type("two words ");
    QCOMPARE(QString::fromStdString(f.exam()->answers().dump()),
             QString(R"({"q0":"1","q1":"2","q2":"1","q3":"my essay","q4":"spoken words","q5":"two words"})"));

    // Far away and back: every control shows its answer again from the state.
    QVERIFY(f.showRow(f.exam()->rows()->rowCount() - 1));
    QTRY_VERIFY(!f.rowOf(7));
    QVERIFY(f.showRow(7));
    QVERIFY(f.in(f.rowOf(7), "option_1")->property("checked").toBool());
    QVERIFY(!f.in(f.rowOf(7), "option_0")->property("checked").toBool());
    QVERIFY(f.in(f.showRow(8), "option_2")->property("checked").toBool());
    QCOMPARE(f.in(f.showRow(9), "matchingBox")->property("displayText").toString(), QString("beta"));
    QCOMPARE(f.in(f.showRow(10), "linesAnswer")->property("text").toString(), QString(" my essay  "));
    QCOMPARE(f.in(f.showRow(12), "lineAnswer")->property("text").toString(), QString("two words "));
    // Row 13 is q6, and 6 % 7 lands on the null kind: no kind but three options.
    QCOMPARE(f.in(f.showRow(13), "matchingBox"), nullptr); // row 13 is a radio question
    // Row 16 is q9, and 9 % 7 = 2 gives "matching", never touched, so the box shows its
    // placeholder.
    QVERIFY(f.in(f.showRow(16), "matchingBox"));           // an untouched drop-down shows its hint
    QCOMPARE(f.in(f.rowOf(16), "matchingBox")->property("displayText").toString(), QString("— Chọn —"));

    // The submit button at the end, then the result.
    QVERIFY(f.showRow(f.exam()->rows()->rowCount() - 1));
    QTRY_VERIFY(f.find("submitButton") && f.find("submitButton")->isVisible());
    f.click(f.find("submitButton"));
    QTRY_VERIFY(f.find("examResult"));
    QCOMPARE(f.find("resultTitle")->property("text").toString(), QString("TOEIC — 600/990"));
    // The label of each score key; "band" has no label of its own and shows its key as it is.
    const QStringList keys{"listening", "reading", "total", "band"};
    // Values print as sent: 300.0 keeps its decimal while 600 stays an integer.
    const QStringList labels{"Nghe", "Đọc", "Tổng", "band"}, values{"300", "300.0", "600", "6.5"};
    for (int i = 0; i < keys.size(); ++i) {
        QQuickItem *row = f.find("score_" + keys[i]);
        QVERIFY2(row, qPrintable(keys[i]));
        QCOMPARE(f.in(row, "scoreLabel")->property("text").toString(), labels[i]);
        QCOMPARE(f.in(row, "scoreValue")->property("text").toString(), values[i]);
    }
    // The string-valued "note" gets no score row.
    QVERIFY(!f.find("score_note"));
    QCOMPARE(f.clips.log->released, f.clips.log->made); // the paper's page is gone, and its players
    f.shoot("exam_result");
    f.click(f.find("backToListButton"));
    QTRY_VERIFY(f.find("examList")->isVisible());
    // Going back shows the list kept from before rather than fetching it again.
    QCOMPARE(count(f.server, "GET", "/v1/exams?type=toeic"), 1);
}

void TestExamViews::failedSubmissionIsToldAboveTheList() {
    View f;
    f.server.onJson("GET", "/v1/exams?type=toeic", 200,
                    R"({"papers":[{"id":"p1","title":"One","published":1}]})");
    f.server.onJson("POST", "/v1/exams/p1/start", 200, bytes({{"paper", longPaper(3)}, {"attemptId", "a1"}}));
    // A failing submit with a server error body, to follow the failure from the taking page back
    // to the list.
    f.server.onJson("POST", "/v1/exams/attempt/a1/submit", 503, R"({"error":"busy"})");
    QVERIFY(f.show(kScreen));
    QTRY_VERIFY(f.find("paper_0"));
    f.click(f.find("paper_0"));
    QTRY_VERIFY(f.find("submitButton") && f.find("submitButton")->isVisible());
    // The list's own error line starts hidden and is checked again after leaving.
    QVERIFY(!f.find("listError")->isVisible());
    f.click(f.in(f.showRow(7), "option_0"));
    f.showRow(f.exam()->rows()->rowCount() - 1);
    f.click(f.find("submitButton"));
    QTRY_VERIFY(f.find("snackbar")->isVisible());
    // The snackbar tells of the failure on the taking page; the list later shows its own, shorter
    // text.
    QCOMPARE(f.find("notices")->property("text").toString(), QString("Lỗi chấm bài, thử lại."));
    // The notice stands above the hand-in, which stays in reach for another try.
    const auto sceneRect = [](QQuickItem *item) {
        return QRectF(item->mapToScene(QPointF(0, 0)), item->size());
    };
    QTRY_VERIFY(!sceneRect(f.find("snackbar")).intersects(sceneRect(f.find("submitButton"))));
    QVERIFY(f.find("examTaking"));
    // The failed submit leaves the paper and its answers as they were.
    QVERIFY(f.in(f.rowOf(7), "option_0")->property("checked").toBool());
    f.shoot("exam_submit_failed");
    f.click(f.find("backButton"));
    QTRY_VERIFY(f.find("leaveButton") && f.find("leaveButton")->isVisible());
    f.click(f.find("leaveButton"));
    QTRY_VERIFY(f.find("examList")->isVisible());
    QVERIFY(f.find("listError")->isVisible());
    // After leaving, the failure is still told above the list, and the list itself stays.
    QCOMPARE(f.find("listError")->property("text").toString(), QString("Lỗi chấm bài."));
    QVERIFY(f.find("paper_0"));
}

void TestExamViews::paperWithoutSectionsShowsTopRowAndSubmit() {
    View f;
    f.server.onJson("GET", "/v1/exams?type=toeic", 200,
                    R"({"papers":[{"id":"p1","title":"Bare","published":1}]})");
    // The paper has no sections and the reply has no attemptId, so there are no rows but still a
    // title and a submit button.
    f.server.onJson("POST", "/v1/exams/p1/start", 200, R"({"paper":{"title":"Bare paper"}})");
    QVERIFY(f.show(kScreen));
    QTRY_VERIFY(f.find("paper_0"));
    f.click(f.find("paper_0"));
    QTRY_VERIFY(f.find("submitButton") && f.find("submitButton")->isVisible());
    QCOMPARE(f.find("takingTitle")->property("text").toString(), QString("Bare paper"));
    QVERIFY(!f.rowOf(0));
    // No attempt id: the button takes the press and nothing is sent.
    f.server.clearRequests();
    f.click(f.find("submitButton"));
    QTest::qWait(100);
    QVERIFY(f.server.requests().isEmpty());
    QVERIFY(f.find("examTaking"));
}

void TestExamViews::linkCardOpensThePage() {
    // Installed before the View is built and torn down after it, logging each launch call as a
    // mode and a URL.
    FakeBrowserLauncher::Installed fake;
    View f;
    f.server.onJson("GET", "/v1/exams?type=toeic", 200, R"({"papers":[]})");
    QVERIFY(f.show(kScreen));
    // The web base is set only after the first list load has finished.
    QTRY_VERIFY(f.exam() && !f.exam()->loading());
    f.exam()->setWebBase("https://web.test");
    f.click(f.find("gameCard"));
    f.click(f.find("writingSpeakingCard"));
    // Each card logs an "app" call and then an "external" call with the same URL, built from the
    // web base plus the card's page path.
    QCOMPARE(fake.script->calls, (QStringList{"app https://web.test/orvi/web/aptis-game.html",
                                              "external https://web.test/orvi/web/aptis-game.html",
                                              "app https://web.test/orvi/web/aptis-ws.html",
                                              "external https://web.test/orvi/web/aptis-ws.html"}));
}

void TestExamViews::backArrowAsksBeforeAnswersAreLost() {
    View f;
    f.server.onJson("GET", "/v1/exams?type=toeic", 200,
                    R"({"papers":[{"id":"p1","title":"One","published":1}]})");
    f.server.onJson("POST", "/v1/exams/p1/start", 200, bytes({{"paper", longPaper(3)}, {"attemptId", "a1"}}));
    QVERIFY(f.show(kScreen, 560, 800));
    QTRY_VERIFY(f.find("paper_0"));
    f.click(f.find("paper_0"));
    QTRY_VERIFY(f.find("examTaking"));
    f.click(f.in(f.showRow(7), "option_1"));

    f.click(f.find("backButton"));
    // Looked up as QObject because a Qt Quick Controls popup is not a QQuickItem.
    QTRY_VERIFY(f.find<QObject>("leaveDialog") &&
                f.find<QObject>("leaveDialog")->property("opened").toBool());
    QCOMPARE(f.find("leaveQuestion")->property("text").toString(),
             QString("Thoát bài thi? Các câu trả lời sẽ mất."));
    QCOMPARE(f.find("stayButton")->property("text").toString(), QString("Ở lại"));
    QCOMPARE(f.find("leaveButton")->property("text").toString(), QString("Thoát"));
    // The stay button holds focus, so pressing Enter keeps the paper.
    QVERIFY(f.find("stayButton")->hasActiveFocus()); // Enter keeps the paper
    f.shoot("exam_leave_question");
    // "Ở lại": the same paper, the same answer.
    f.click(f.find("stayButton"));
    QTRY_VERIFY(!f.find<QObject>("leaveDialog")->property("visible").toBool());
    QVERIFY(f.find("examTaking"));
    QVERIFY(f.in(f.showRow(7), "option_1")->property("checked").toBool());
    // Esc is "Ở lại" too, and the arrow asks again afterwards.
    f.click(f.find("backButton"));
    QTRY_VERIFY(f.find<QObject>("leaveDialog")->property("opened").toBool());
    QTest::keyClick(&f.window, Qt::Key_Escape);
    QTRY_VERIFY(!f.find<QObject>("leaveDialog")->property("visible").toBool());
    // Escape clears the state's asking flag as well as closing the dialog, so the next press of
    // the arrow opens it again.
    QVERIFY(!f.exam()->askingToLeave());
    QCOMPARE(f.exam()->view(), QString("taking"));
    f.click(f.find("backButton"));
    QTRY_VERIFY(f.find<QObject>("leaveDialog")->property("opened").toBool());
    f.click(f.find("leaveButton"));
    QTRY_VERIFY(f.find("examList")->isVisible());
    // Leaving removes the taking page item, not just hides it.
    QVERIFY(!f.find("examTaking"));
}

// White on the pale end of the brand gradient read at 1.3 : 1: the title, the subtitle (drawn
// at 85 %) and the icon must reach 4.5 : 1 along the whole card, light and dark.
void TestExamViews::highlightedCardReadsInBothThemes() {
    // Turns an sRGB channel into linear light, the first step of WCAG relative luminance.
    auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    auto luminance = [&](const QColor &c) {
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    // WCAG contrast ratio, from 1 for equal colours up to (1 + 0.05) / (0 + 0.05) = 21 for white
    // on black.
    auto ratio = [&](const QColor &a, const QColor &b) {
        const double x = luminance(a), y = luminance(b);
        return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
    };
    // Straight per-channel blend in sRGB: t = 0 gives a, t = 1 gives b.
    auto mix = [](const QColor &a, const QColor &b, double t) {
        return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                                float(a.greenF() + (b.greenF() - a.greenF()) * t),
                                float(a.blueF() + (b.blueF() - a.blueF()) * t));
    };
    View f;
    f.server.onJson("GET", "/v1/exams?type=toeic", 200, R"({"papers":[]})");
    QVERIFY(f.show(kScreen, 560, 800));
    for (const bool dark : {false, true}) {
        // The theme is a shared singleton, so the card's colours change in place and are read
        // again for each mode.
        Theme::instance()->setDark(dark, false);
        QQuickItem *card = f.find("gameCard");
        QVERIFY(card);
        auto *start = f.findIn<QObject>(card, "gradientStart");
        auto *end = f.findIn<QObject>(card, "gradientEnd");
        QVERIFY(start && end);
        const QColor ink = card->property("ink").value<QColor>();
        // The card's ink must be the theme's onPrimary colour, and the checks below then test that
        // colour.
        QCOMPARE(ink, Theme::instance()->colors()->value("onPrimary").value<QColor>());
        // Eleven samples, t = 0.0, 0.1, …, 1.0, cover both ends of the gradient and the points in
        // between.
        for (int i = 0; i <= 10; ++i) {
            const QColor under = mix(start->property("color").value<QColor>(),
                                     end->property("color").value<QColor>(), i / 10.0);
            const QString where = QStringLiteral("%1 at %2").arg(dark ? "dark" : "light").arg(i / 10.0);
            QVERIFY2(ratio(ink, under) >= 4.5, qPrintable(where));
            // Text at 85 % opacity is modelled as the background blended 85 % of the way toward
            // the ink.
            QVERIFY2(ratio(mix(under, ink, 0.85), under) >= 4.5, qPrintable(where + " (subtitle)"));
        }
        f.shoot(dark ? "exam_cards_dark" : "exam_cards_light");
    }
    // Puts the singleton back to light so nothing after this test sees the dark theme.
    Theme::instance()->setDark(false, false);
}

// Creates the application and runs the private slots in the order they are declared.
QTEST_MAIN(TestExamViews)
#include "tst_exam_views.moc"
