// The class tab's views: the list with its code row, a class's page and taking a timed test,
// with a real window, a real HTTP server on loopback and a fake countdown clock.
#include "countdown_clock_fake.h"
#include "page_return.h"
#include "theme.h"
#include "view_fixture.h"

#include <QAccessible>
#include <QPointer>
#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QSignalSpy>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

// Start instant for the fake clock; deadlines are kNow plus an offset in milliseconds, so kNow +
// 3000 reads 00:03 and each advance(1000) takes one second off.
constexpr qint64 kNow = 1'760'000'000'000;
// Prefix shared by showPage and f.show; the QML file name is appended, as in kModule +
// "TestTakePage.qml".
const QString kModule = QStringLiteral("qrc:/qt/qml/Orvi/Screens/class/");

// Turns a Json value into the body bytes that onJson expects, using the compact text from dump().
QByteArray bytes(const Json &json) {
    return QByteArray::fromStdString(json.dump());
}

// Counts recorded requests whose method and target both match exactly; each bool match adds 0 or
// 1. Tests use it to prove a request was sent once, or not at all, after some wait.
int count(const FakeServer &server, const QByteArray &method, const QByteArray &target) {
    int n = 0;
    for (const auto &r : server.requests())
        n += r.method == method && r.target == target;
    return n;
}

// Sends one key click per character to the window, so the text reaches whichever item has active
// focus. Leading and trailing spaces are sent too, which the join and fill-in checks rely on.
void typeText(QWindow &window, const char *text) {
    for (const char *c = text; *c; ++c)
        QTest::keyClick(&window, *c);
}

// Maps an item's origin to the scene and keeps its size, so items under different parents, such as
// the snackbar and the submit button, can be compared in one coordinate space.
QRectF sceneRect(QQuickItem *item) {
    return QRectF(item->mapToScene(QPointF(0, 0)), item->size());
}

// Reads the Name that the accessibility layer reports, which can differ from the item's
// Accessible.name property; returns an empty string when the item has no interface.
QString nameOf(QObject *item) {
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(item);
    return a ? a->text(QAccessible::Name) : QString();
}

} // namespace

// Stands in for the main window's page stack: it builds each page a view asks for with its
// properties, over everything else, and drops the top one on back() or when the page asks to
// close.
class PageHost : public QObject {
    Q_OBJECT
public:
    // Keeps a reference to the fixture, whose engine and window every page is built into, so the
    // fixture must outlive the host.
    explicit PageHost(ViewFixture &f) : m_f(f) {}
    // Pops and deletes every page still open, so none outlives the fixture's window when the host
    // is destroyed first.
    ~PageHost() override {
        while (!pages.isEmpty())
            back();
    }
    // String-based connection to the view's openPage signal; QVERIFY fails the current test if the
    // view has no such signal.
    void listen(QObject *view) {
        QVERIFY(connect(view, SIGNAL(openPage(QUrl, QString, QVariant)), this,
                        SLOT(open(QUrl, QString, QVariant))));
    }
    // The most recently opened page, or null when the stack is empty or that page has already been
    // deleted.
    QQuickItem *top() const { return pages.isEmpty() ? nullptr : pages.last().data(); }

    // Open pages in opening order, with the last one on top; QPointer turns an item deleted
    // elsewhere into null instead of a dangling pointer.
    QList<QPointer<QQuickItem>> pages;
    // Page titles parallel to pages, index for index; open and back always change both together.
    QStringList titles;

public slots:
    // Builds the page from url with the properties as initial values, so they are set before the
    // component completes. If creation fails, the error is logged and nothing is pushed, so checks
    // on pages.size() catch it.
    void open(const QUrl &url, const QString &title, const QVariant &properties) {
        QQmlComponent component(&m_f.engine, url);
        QObject *object = component.createWithInitialProperties(properties.toMap(), m_f.engine.rootContext());
        auto *item = qobject_cast<QQuickItem *>(object);
        if (!item) {
            qWarning().noquote() << component.errorString();
            return;
        }
        // Parents the page to the window content, sizes it to fill the window, and sets z to 10
        // plus the stack depth, so each page covers the root view and every earlier page.
        item->setParentItem(m_f.window.contentItem());
        item->setSize(m_f.window.contentItem()->size());
        item->setZ(10 + pages.size());
        // A page that can itself open pages is chained to this host. A page that emits
        // closeRequested triggers back(), which pops the top page whoever sent the signal.
        if (item->metaObject()->indexOfSignal("openPage(QUrl,QString,QVariant)") >= 0) listen(item);
        if (item->metaObject()->indexOfSignal("closeRequested()") >= 0)
            connect(item, SIGNAL(closeRequested()), this, SLOT(back()));
        pages.append(item);
        titles.append(title);
    }
    // Does nothing on an empty stack. Otherwise it pops the top page and its title and deletes the
    // item; deleting a null pointer does nothing.
    void back() {
        if (pages.isEmpty()) return;
        QPointer<QQuickItem> item = pages.takeLast();
        titles.removeLast();
        delete item.data();
    }

private:
    ViewFixture &m_f;
};

class TestClassViews : public QObject {
    Q_OBJECT

    static void click(ViewFixture &f, QQuickItem *item) {
        // A failing QVERIFY returns from click() early, so no click is sent to a missing or hidden
        // item.
        QVERIFY(item);
        QVERIFY(item->isVisible());
        // A list lays its rows out at the next frame: click once the item has stopped moving.
        QPointF at(-1, -1);
        // QTRY_VERIFY re-runs the lambda until two polls in a row find the item's centre in the
        // same place; at then holds that settled centre.
        QTRY_VERIFY([&] {
            const QPointF now = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            const bool still = now == at;
            at = now;
            return still;
        }());
        // Scene coordinates serve as window coordinates here, because the items live in the
        // window's content item.
        QTest::mouseClick(&f.window, Qt::LeftButton, {}, at.toPoint());
    }
    // The page builds with its properties, as the main window's stack builds it.
    static bool showPage(ViewFixture &f, const QString &file, const QVariantMap &properties) {
        // Builds the page the same way PageHost::open does, with initial properties in the root
        // context.
        QQmlComponent component(&f.engine, QUrl(kModule + file));
        QObject *object = component.createWithInitialProperties(properties, f.engine.rootContext());
        if (!object) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        // The new page becomes the fixture's root, replacing whatever root it held before.
        f.root.reset(qobject_cast<QQuickItem *>(object));
        f.root->setParentItem(f.window.contentItem());
        // Every layout check below assumes this 900 by 760 window.
        f.resize(900, 760);
        f.window.show();
        // Returns true only once the window is exposed, so the first find() calls see a laid-out
        // page.
        return QTest::qWaitForWindowExposed(&f.window);
    }
    static QString textOf(ViewFixture &f, const QString &name) {
        QQuickItem *item = f.find(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

private slots:
    void init() {
        // Runs before every test function and puts the theme back to light at scale 1.0, so a test
        // that changed it and then failed part-way leaks nothing into the next one.
        Theme::instance()->setDark(false, false);
        Theme::instance()->setSystemTextScale(1.0);
    }

    // A test with a three-second deadline counts down on its own and submits itself at zero,
    // with what the learner chose and typed.
    void aTimedTestSubmitsItself() {
        // Installs the fake clock for this test's lifetime; the page's countdown moves only when
        // advance() is called.
        FakeCountdownClock::Installed clocks(kNow);
        ViewFixture f;
        // One question of each kind, with markup in the texts so the checks can prove it is shown
        // as plain text.
        const Json questions = {
            {{"id", "q1"},
             {"kind", "mcq"},
             {"prompt", "She ___ to school yesterday."},
             {"points", 2},
             {"options", {"go", "went", "<b>gone</b>"}}},
            {{"id", "q2"},
             {"kind", "truefalse"},
             {"prompt", "<img src='http://e.test/x.png'>London is in France."},
             {"points", 1}},
            {{"id", "q3"}, {"kind", "fill"}, {"prompt", "The opposite of hot is ___."}, {"points", 2}},
            {{"id", "q4"}, {"kind", "open"}, {"prompt", "Describe your hometown."}, {"points", 3}}};
        // A deadline of kNow + 3000 gives a three-second countdown.
        f.server.onJson("GET", "/v1/class/test/t1", 200,
                        bytes({{"test", {{"id", "t1"}, {"title", "15 phút"}, {"deadline", kNow + 3000}}},
                               {"questions", questions}}));
        // Graded entries are listed in question order: 2 + 1 + 2 + 0 makes the 5 of 8 that is
        // shown.
        f.server.onJson("POST", "/v1/class/test/t1/submit", 200,
                        bytes({{"score", 5},
                               {"maxScore", 8},
                               {"answers",
                                {{{"points", 2}, {"maxPoints", 2}, {"feedback", "Đúng."}},
                                 {{"points", 1}, {"maxPoints", 1}, {"feedback", "Đúng."}},
                                 {{"points", 2}, {"maxPoints", 2}, {"feedback", "<u>Đúng</u>."}},
                                 {{"points", 0}, {"maxPoints", 3}, {"feedback", "Chưa trả lời."}}}}}));
        // The page gets this object through returnTo; its closed signal is spied to see what the
        // page reports back.
        auto *ret = new PageReturn(&f.api);
        QSignalSpy returned(ret, &PageReturn::closed);
        QVERIFY(showPage(f, "TestTakePage.qml",
                         {{"testId", "t1"}, {"title", "15 phút"}, {"returnTo", QVariant::fromValue(ret)}}));
        // The spy is set up before any clicks, so the single closeRequested from doneButton is
        // counted.
        QSignalSpy closing(f.root.get(), SIGNAL(closeRequested()));
        // question_3 is the last index, so all four questions are built.
        QTRY_VERIFY(f.find("question_3"));
        QCOMPARE(textOf(f, "countdown"), QStringLiteral("00:03"));
        QCOMPARE(f.find("countdown")->property("color").value<QColor>(), QColor(0xFFEF4444));

        // Server texts stay text.
        auto *prompt = f.findIn(f.find("question_1"), "prompt");
        // The img tag in this prompt must not load, so the prompt is shown as plain text.
        QCOMPARE(prompt->property("textFormat").toInt(), int(Qt::PlainText));
        auto *option = f.findIn(f.findIn(f.find("question_0"), "choice_2"), "choiceText");
        QCOMPARE(option->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(option->property("text").toString(), QStringLiteral("<b>gone</b>"));

        // choice_1 of the mcq goes out as the index "1". choice_1 of the true/false question goes
        // out as "false".
        click(f, f.findIn(f.find("question_0"), "choice_1"));
        click(f, f.findIn(f.find("question_1"), "choice_1"));
        QQuickItem *fill = f.findIn(f.find("question_2"), "lineAnswer");
        // Waits for focus before typing; otherwise the keys would go to the previous focus item.
        click(f, fill);
        QTRY_VERIFY(fill->hasActiveFocus());
        typeText(f.window, " cold ");
        // Picking choice_1 unchecks choice_0, so the mcq holds one answer.
        QCOMPARE(f.findIn(f.find("question_0"), "choice_1")->property("checked").toBool(), true);
        QCOMPARE(f.findIn(f.find("question_0"), "choice_0")->property("checked").toBool(), false);
        f.shoot("class_test_answering");

        // Three one-second steps: no hand-in at 00:02 or 00:01, and exactly one once the deadline
        // is reached.
        clocks.clock()->advance(1000);
        QCOMPARE(textOf(f, "countdown"), QStringLiteral("00:02"));
        clocks.clock()->advance(1000);
        QCOMPARE(textOf(f, "countdown"), QStringLiteral("00:01"));
        QCOMPARE(count(f.server, "POST", "/v1/class/test/t1/submit"), 0);
        clocks.clock()->advance(1000);
        // The hand-in is asynchronous, so the test waits for the result view rather than checking
        // right away.
        QTRY_VERIFY(f.find("resultView") && f.find("resultView")->isVisible());
        QCOMPARE(count(f.server, "POST", "/v1/class/test/t1/submit"), 1);
        // The body lists every question in order, the unanswered open question included as "", and
        // the typed text keeps its spaces.
        QCOMPARE(QString::fromUtf8(f.server.requests().last().body),
                 QString::fromStdString(Json({{"answers",
                                               {{{"questionId", "q1"}, {"answer", "1"}},
                                                {{"questionId", "q2"}, {"answer", "false"}},
                                                {{"questionId", "q3"}, {"answer", " cold "}},
                                                {{"questionId", "q4"}, {"answer", ""}}}}})
                                            .dump()));
        QVERIFY(!f.find("questionList")->isVisible());
        QCOMPARE(textOf(f, "score"), QStringLiteral("5/8"));
        QQuickItem *third = f.find("graded_2");
        QVERIFY(third);
        // The accessible name joins the question number, points over max points and the feedback,
        // with the markup left as typed.
        QCOMPARE(nameOf(third), QStringLiteral("Câu 3: 2/2, <u>Đúng</u>."));
        QCOMPARE(f.findIn(third, "feedback")->property("textFormat").toInt(), int(Qt::PlainText));
        f.shoot("class_test_result");

        // The page only asks to close. The test then drops the root the way the stack would, and
        // checks closed only after the page is gone, with true as its first argument.
        click(f, f.find("doneButton"));
        QCOMPARE(closing.count(), 1);
        f.root.reset(); // the stack drops the page
        QCOMPARE(returned.count(), 1);
        QCOMPARE(returned.at(0).at(0).toBool(), true);
    }

    // The server refuses the hand-in at zero with 409, and the questions stay on screen for a
    // manual hand-in.
    void aRefusedAutomaticSubmissionKeepsTheQuestions() {
        FakeCountdownClock::Installed clocks(kNow);
        ViewFixture f;
        // The question id is a number here and the mcq has no options, so the answer falls back to
        // free text.
        f.server.onJson("GET", "/v1/class/test/t1", 200,
                        bytes({{"test", {{"deadline", kNow + 1000}}},
                               {"questions", Json::array({{{"id", 1}, {"kind", "mcq"}, {"prompt", "?"}}})}}));
        f.server.onJson("POST", "/v1/class/test/t1/submit", 409, R"({"error":"time_up"})");
        QVERIFY(showPage(f, "TestTakePage.qml", {{"testId", "t1"}, {"title", "Bài KT"}}));
        QTRY_VERIFY(f.find("question_0"));
        // An mcq without options is answered in three lines.
        QQuickItem *lines = f.findIn(f.find("question_0"), "linesAnswer");
        QVERIFY(lines->isVisible());
        QCOMPARE(lines->property("placeholderText").toString(), QStringLiteral("Câu trả lời của bạn…"));
        // One second reaches the deadline of kNow + 1000, which starts the automatic hand-in.
        clocks.clock()->advance(1000);
        QTRY_COMPARE(f.find("snackbar")->isVisible(), true);
        // The Accessible.name property stays empty while the reported Name carries the message, so
        // the name reaches readers through the accessibility interface, not that property.
        QCOMPARE(f.find("snackbar")->property("Accessible.name").toString(), QString());
        QCOMPARE(nameOf(f.find("snackbar")), QStringLiteral("Đã hết giờ làm bài."));
        // The countdown stays at 00:00, and the button keeps its normal label rather than the
        // retry label used after a failure.
        QCOMPARE(textOf(f, "countdown"), QStringLiteral("00:00"));
        QVERIFY(f.find("questionList")->isVisible());
        QCOMPARE(textOf(f, "submitButton"), QStringLiteral("Nộp bài"));
        // The notice stands above the hand-in, which stays in reach; the reason stays in view.
        QVERIFY(!sceneRect(f.find("snackbar")).intersects(sceneRect(f.find("submitButton"))));
        QVERIFY(f.find("submitProblem")->isVisible());
        QCOMPARE(textOf(f, "submitProblem"), QStringLiteral("Đã hết giờ làm bài."));
        f.shoot("class_test_time_up");
    }

    // The hand-in at zero fails on the way: the answers stay, the failure line and "Nộp lại"
    // show, and the press hands in.
    void aFailedAutomaticHandInOffersNopLai() {
        // A 503 on the automatic hand-in: the page keeps the typed answer and offers a retry.
        FakeCountdownClock::Installed clocks(kNow);
        ViewFixture f;
        f.server.onJson(
            "GET", "/v1/class/test/t1", 200,
            bytes({{"test", {{"deadline", kNow + 1000}}},
                   {"questions", Json::array({{{"id", 1}, {"kind", "fill"}, {"prompt", "?"}}})}}));
        f.server.onJson("POST", "/v1/class/test/t1/submit", 503, R"({"error":"unavailable"})");
        QVERIFY(showPage(f, "TestTakePage.qml", {{"testId", "t1"}, {"title", "Bài KT"}}));
        QTRY_VERIFY(f.find("question_0"));
        click(f, f.findIn(f.find("question_0"), "lineAnswer"));
        typeText(f.window, "hot");
        clocks.clock()->advance(1000);
        // The label changes only after the failed reply arrives, hence the wait; the button stays
        // enabled for a manual retry.
        QTRY_COMPARE(textOf(f, "submitButton"), QStringLiteral("Nộp lại"));
        QVERIFY(f.find("submitButton")->isEnabled());
        QVERIFY(f.find("submitProblem")->isVisible());
        QCOMPARE(textOf(f, "submitProblem"), QStringLiteral("Không nộp được. Tự thử lại sau 5 giây."));
        // The problem line takes the theme's "error" colour rather than a fixed value.
        QCOMPARE(f.find("submitProblem")->property("color").value<QColor>(),
                 Theme::instance()->colors()->value("error").value<QColor>());
        QVERIFY(f.find("snackbar")->isVisible());
        QVERIFY(!sceneRect(f.find("snackbar")).intersects(sceneRect(f.find("submitButton"))));
        QCOMPARE(f.findIn(f.find("question_0"), "lineAnswer")->property("text").toString(),
                 QStringLiteral("hot"));
        f.shoot("class_test_retrying");
        // Registering the route again makes the next submit succeed, so the press ends on the
        // result view.
        f.server.onJson("POST", "/v1/class/test/t1/submit", 200, R"({"score":1,"maxScore":1})");
        click(f, f.find("submitButton"));
        QTRY_VERIFY(f.find("resultView") && f.find("resultView")->isVisible());
    }

    // The countdown stays where it is while the questions scroll under it, at any text scale.
    void theBannerStaysInView() {
        FakeCountdownClock::Installed clocks(kNow);
        // The scale is raised before the fixture and page are built, so the page lays out at 1.5.
        Theme::instance()->setSystemTextScale(1.5);
        ViewFixture f;
        // Thirty true/false questions make the list taller than the window, so it can scroll.
        Json questions = Json::array();
        for (int i = 0; i < 30; ++i)
            questions.push_back({{"id", i}, {"kind", "truefalse"}, {"prompt", "Câu " + std::to_string(i)}});
        // A deadline ten minutes out keeps the banner visible without ever reaching zero in this
        // test.
        f.server.onJson("GET", "/v1/class/test/t1", 200,
                        bytes({{"test", {{"deadline", kNow + 600'000}}}, {"questions", questions}}));
        QVERIFY(showPage(f, "TestTakePage.qml", {{"testId", "t1"}, {"title", "Bài KT"}}));
        QTRY_VERIFY(f.find("question_29"));
        QQuickItem *banner = f.find("timerBanner");
        QQuickItem *list = f.find("questionList");
        QCOMPARE(f.find("countdown")->property("font").value<QFont>().pixelSize(), 36);
        const QRectF before = sceneRect(banner);
        // Calls the list's positionViewAtEnd by name; contentY above 500 shows it really scrolled.
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_VERIFY(list->property("contentY").toReal() > 500);
        QVERIFY(banner->isVisible());
        // The banner keeps the same scene rectangle, and the list begins at or below its bottom
        // edge, so rows never pass over it.
        QCOMPARE(sceneRect(banner), before);
        QVERIFY(sceneRect(list).top() >= before.bottom());
        // The hand-in is at the bottom, under the last question.
        QVERIFY(sceneRect(f.find("submitButton")).bottom() <= f.window.height());
        f.shoot("class_test_scrolled");
        // Puts the scale back for the next test; init resets it as well.
        Theme::instance()->setSystemTextScale(1.0);
    }

    // No fake clock is installed, and a non-numeric deadline such as "soon" must leave the banner
    // hidden.
    void aTestWithoutDeadlineHasNoBanner() {
        ViewFixture f;
        f.server.onJson(
            "GET", "/v1/class/test/t1", 200,
            bytes({{"test", {{"deadline", "soon"}}},
                   {"questions", Json::array({{{"id", 1}, {"kind", "fill"}, {"prompt", "?"}}})}}));
        QVERIFY(showPage(f, "TestTakePage.qml", {{"testId", "t1"}, {"title", "Bài KT"}}));
        QTRY_VERIFY(f.find("question_0"));
        QVERIFY(!f.find("timerBanner")->isVisible());
    }

    // Join by code from the list, open the class, open a test, and come back.
    void joinOpenAndComeBack() {
        ViewFixture f;
        // Starts with no classes so the empty state shows before joining.
        f.server.onJson("GET", "/v1/class/mine", 200, R"({"learning":[]})");
        f.server.onJson("POST", "/v1/class/join", 200, R"({"class":{"id":42}})");
        f.server.onJson("GET", "/v1/class/42", 200,
                        bytes({{"class", {{"id", 42}, {"name", "<i>IELTS</i> 6.5"}}},
                               {"assignments", {{{"title", "Unit 1"}, {"termCount", 12}}}}}));
        f.server.onJson("GET", "/v1/class/42/materials", 200,
                        bytes({{"materials",
                                {{{"title", "Bài 1: <b>Thì quá khứ</b>"},
                                  {"body", "Đọc <img src='http://e.test/a.png'> trước giờ học."},
                                  {"url", "https://e.test/a"}}}}}));
        f.server.onJson("GET", "/v1/class/42/tests", 200,
                        bytes({{"tests",
                                {{{"id", 5},
                                  {"title", "Đầu vào"},
                                  {"type", "placement"},
                                  {"maxScore", 10},
                                  {"done", true},
                                  {"score", 7},
                                  {"myMax", 10}},
                                 {{"id", 6}, {"title", "Giữa kỳ"}, {"type", "quiz"}, {"maxScore", 20}}}}}));
        f.server.onJson("GET", "/v1/class/test/6", 200, R"({"questions":[]})");
        QVERIFY(f.show(kModule + "ClassScreen.qml"));
        // Declared after the fixture, so the host is destroyed first and deletes its pages while
        // the window still exists.
        PageHost host(f);
        host.listen(f.root.get());
        QTRY_VERIFY(f.find("noClasses") && f.find("noClasses")->isVisible());
        f.shoot("class_list_empty");

        QQuickItem *field = f.find("codeField");
        click(f, field);
        QTRY_VERIFY(field->hasActiveFocus());
        // With only " ab" typed, Return sends no join; the 100 ms wait leaves time for a request
        // that must not arrive.
        typeText(f.window, " ab");
        QTest::keyClick(&f.window, Qt::Key_Return);
        QTest::qWait(100);
        QCOMPARE(count(f.server, "POST", "/v1/class/join"), 0);

        // The list reply changes before the join succeeds, so the list reloaded after joining
        // shows class 42.
        f.server.onJson("GET", "/v1/class/mine", 200,
                        R"({"learning":[{"id":42,"name":"<i>IELTS</i> 6.5","teacher":"Cô Lan"}]})");
        typeText(f.window, "cd ");
        QTest::keyClick(&f.window, Qt::Key_Return);
        QTRY_COMPARE(host.pages.size(), 1);
        // Request 0 is the first list load and request 1 is the join. The code " abcd " goes out
        // trimmed and in upper case.
        QCOMPARE(QString::fromUtf8(f.server.requests().at(1).body), QStringLiteral(R"({"code":"ABCD"})"));
        QCOMPARE(field->property("text").toString(), QString());
        // The page title is the class name exactly as received; the card shows it as plain text.
        QCOMPARE(host.titles.at(0), QStringLiteral("<i>IELTS</i> 6.5"));
        QQuickItem *card = f.find("classCard_0");
        QVERIFY(card);
        QCOMPARE(f.findIn(card, "cardTitle")->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(nameOf(card), QStringLiteral("<i>IELTS</i> 6.5, GV: Cô Lan"));

        // The class page.
        QQuickItem *page = host.top();
        // test_1 exists only after the tests reply has loaded, so the class page is fully built.
        QTRY_VERIFY(ViewFixture::findIn(page, "test_1"));
        QCOMPARE(page->property("pageTitle").toString(), QStringLiteral("<i>IELTS</i> 6.5"));
        QQuickItem *material = ViewFixture::findIn(page, "material_0");
        QQuickItem *body = ViewFixture::findIn(material, "materialBody");
        // Materials start collapsed, and a click on the header shows the body as plain text.
        QVERIFY(!body->isVisible());
        click(f, ViewFixture::findIn(material, "materialHeader"));
        QTRY_VERIFY(body->isVisible());
        QCOMPARE(body->property("textFormat").toInt(), int(Qt::PlainText));
        QQuickItem *link = ViewFixture::findIn(material, "materialLink");
        // The link line is the prefix shown and the url, as plain text in a theme colour.
        QCOMPARE(link->property("text").toString(), QStringLiteral("🔗 https://e.test/a"));
        QCOMPARE(link->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(link->property("color").value<QColor>(), QColor(0xFF0D9488));
        QCOMPARE(ViewFixture::findIn(page, "assignment_0")->property("accessibleName").toString(),
                 QStringLiteral("Unit 1, 12 từ · đã vào Ôn tập"));
        f.shoot("class_detail");

        // A done test opens nothing; the other opens its page over the class.
        click(f, ViewFixture::findIn(page, "test_0"));
        QTest::qWait(100);
        QCOMPARE(host.pages.size(), 1);
        click(f, ViewFixture::findIn(page, "test_1"));
        QTRY_COMPARE(host.pages.size(), 2);
        QCOMPARE(host.titles.at(1), QStringLiteral("Giữa kỳ"));
        // The server's numeric id 6 reaches the test page as the string "6".
        QCOMPARE(host.top()->property("testId").toString(), QStringLiteral("6"));

        // Back from the test without a result: the class is not loaded again.
        host.back();
        QTest::qWait(100);
        QCOMPARE(count(f.server, "GET", "/v1/class/42"), 1);
        // Back from the class: the list is.
        const int lists = count(f.server, "GET", "/v1/class/mine");
        host.back();
        QTRY_COMPARE(count(f.server, "GET", "/v1/class/mine"), lists + 1);
    }

    void failedJoinShowsANotice() {
        ViewFixture f;
        // An archived class with no teacher gives a subtitle with an empty name, hence the double
        // space.
        f.server.onJson("GET", "/v1/class/mine", 200, R"({"learning":[{"id":1,"name":"A","archived":1}]})");
        f.server.onJson("POST", "/v1/class/join", 409, R"({"error":"class_full"})");
        QVERIFY(f.show(kModule + "ClassScreen.qml"));
        QTRY_VERIFY(f.find("classCard_0"));
        QCOMPARE(f.findIn(f.find("classCard_0"), "cardSubtitle")->property("text").toString(),
                 QStringLiteral("GV:  · đã đóng"));
        click(f, f.find("codeField"));
        typeText(f.window, "full1");
        click(f, f.find("joinButton"));
        QTRY_VERIFY(f.find("snackbar")->isVisible());
        // The snackbar carries a message for the 409 class_full reply. The code stays in the field
        // and the button is enabled again for another try.
        QCOMPARE(nameOf(f.find("snackbar")), QStringLiteral("Lớp đã đầy."));
        QCOMPARE(f.find("codeField")->property("text").toString(), QStringLiteral("full1"));
        QVERIFY(f.find("joinButton")->isEnabled());
    }

    void loadingErrorAndRetry() {
        ViewFixture f;
        // The 400 ms delay keeps the skeleton on screen long enough to be found before the error
        // arrives.
        FakeServer::Reply slow;
        slow.status = 500;
        slow.body = R"({"error":"internal"})";
        slow.delayMs = 400;
        f.server.on("GET", "/v1/class/mine", slow);
        QVERIFY(f.show(kModule + "ClassScreen.qml"));
        QVERIFY(f.find("skeletonList"));
        QTRY_VERIFY(f.find("errorView"));
        QVERIFY(!f.find("classList")->isVisible());
        QCOMPARE(f.findIn(f.find("errorView"), "emptyMessage")->property("text").toString(),
                 QStringLiteral("Không tải được lớp học."));
        // The route is swapped to a success reply before retrying, so the retry loads the empty
        // list.
        f.server.onJson("GET", "/v1/class/mine", 200, R"({"learning":[]})");
        click(f, f.find("retryButton"));
        QTRY_VERIFY(f.find("classList")->isVisible());
        // The error view is destroyed, not just hidden, once the list loads.
        QVERIFY(!f.find("errorView"));
    }

    void f5ReloadsOnlyOutsideTheField() {
        ViewFixture f;
        f.server.onJson("GET", "/v1/class/mine", 200, R"({"learning":[]})");
        QVERIFY(f.show(kModule + "ClassScreen.qml"));
        QTRY_VERIFY(f.find("classList")->isVisible());
        // With focus on the root, F5 sends a second list request.
        f.root->forceActiveFocus();
        QTest::keyClick(&f.window, Qt::Key_F5);
        QTRY_COMPARE(count(f.server, "GET", "/v1/class/mine"), 2);
        // The same key inside the code field sends nothing, so the count stays at 2.
        click(f, f.find("codeField"));
        QTRY_VERIFY(f.find("codeField")->hasActiveFocus());
        QTest::keyClick(&f.window, Qt::Key_F5);
        QTest::qWait(200);
        QCOMPARE(count(f.server, "GET", "/v1/class/mine"), 2);
        // Hidden (another tab shows): F5 rests too.
        f.root->forceActiveFocus();
        f.root->setVisible(false);
        QTest::keyClick(&f.window, Qt::Key_F5);
        QTest::qWait(200);
        QCOMPARE(count(f.server, "GET", "/v1/class/mine"), 2);
    }

    // segment_1 builds the courses view and segment_0 destroys it again. Coming back to the list
    // does not reload it, so there is a single GET.
    void coursesSegmentIsBuiltEachTime() {
        ViewFixture f;
        f.server.onJson("GET", "/v1/class/mine", 200, R"({"learning":[]})");
        QVERIFY(f.show(kModule + "ClassScreen.qml"));
        QTRY_VERIFY(f.find("classList")->isVisible());
        click(f, f.find("segment_1"));
        QTRY_VERIFY(f.find("coursesView"));
        QVERIFY(!f.find("managedSegment")->isVisible());
        click(f, f.find("segment_0"));
        QTRY_VERIFY(!f.find("coursesView"));
        QVERIFY(f.find("classList")->isVisible());
        QCOMPARE(count(f.server, "GET", "/v1/class/mine"), 1);
    }

    // Tab reaches every control of each view, and each has a name.
    void everyTabStopIsNamed_data() {
        // One row per view file; every row gets the same server routes.
        QTest::addColumn<QString>("file");
        QTest::newRow("class list") << "ClassScreen.qml";
        QTest::newRow("class page") << "ClassDetailPage.qml";
        QTest::newRow("test page") << "TestTakePage.qml";
    }
    void everyTabStopIsNamed() {
        QFETCH(QString, file);
        ViewFixture f;
        // The routes cover all three views, so whichever file a row loads finds its data.
        f.server.onJson("GET", "/v1/class/mine", 200, R"({"learning":[{"id":1,"name":"A","teacher":"B"}]})");
        f.server.onJson("GET", "/v1/class/1", 200, R"({"class":{"name":"A"},"assignments":[{"title":"S"}]})");
        f.server.onJson("GET", "/v1/class/1/materials", 200, R"({"materials":[{"title":"M","body":"b"}]})");
        f.server.onJson("GET", "/v1/class/1/tests", 200, R"({"tests":[{"id":2,"title":"T"}]})");
        f.server.onJson("GET", "/v1/class/test/2", 200,
                        R"({"questions":[{"id":1,"kind":"mcq","options":["a","b"]},{"id":2,"kind":"fill"},
                            {"id":3,"kind":"open"},{"id":4,"kind":"truefalse"}]})");
        // The class page needs a classId and the test page a testId and title; the list takes no
        // properties.
        const QVariantMap properties = file == u"ClassDetailPage.qml" ? QVariantMap{{"classId", "1"}}
                                       : file == u"TestTakePage.qml"
                                           ? QVariantMap{{"testId", "2"}, {"title", "T"}}
                                           : QVariantMap();
        QVERIFY(showPage(f, file, properties));
        // Waits for loading to end, shown by the skeleton being gone, so the focus chain holds the
        // real controls.
        QTest::qWait(300);
        QTRY_VERIFY(!f.find("skeletonList"));
        QStringList stops;
        QQuickItem *start = f.root.get();
        // Walks the forward tab chain from the root. It stops when the chain returns to the root,
        // ends, repeats an item or reaches 60 steps, so a cycle cannot loop forever.
        QQuickItem *item = start->nextItemInFocusChain(true);
        for (int i = 0; item && item != start && i < 60; ++i) {
            // Items are recorded by pointer value, so a cycle that skips the root still ends the
            // walk.
            if (stops.contains(QString::number(quintptr(item)))) break;
            stops << QString::number(quintptr(item));
            // Every stop must have an accessible name; the failure message names the item's class
            // and the file.
            QVERIFY2(!nameOf(item).isEmpty(),
                     qPrintable(QStringLiteral("unnamed tab stop %1 in %2")
                                    .arg(QString::fromLatin1(item->metaObject()->className()), file)));
            item = item->nextItemInFocusChain(true);
        }
        // Minimum tab stops each view must offer: 5 on the list, 2 on the class page and 7 on the
        // test page.
        const int expected = file == u"ClassScreen.qml" ? 5 : file == u"ClassDetailPage.qml" ? 2 : 7;
        QVERIFY2(stops.size() >= expected, qPrintable(QString::number(stops.size())));
    }
};

// QTEST_MAIN builds the application and runs init before each private test slot. The moc include
// is needed because both Q_OBJECT classes are declared in this file.
QTEST_MAIN(TestClassViews)
#include "tst_class_views.moc"
