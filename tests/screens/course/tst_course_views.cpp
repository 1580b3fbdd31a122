// The course views in a real window against a real HTTP server on loopback: the catalogue in the
// class tab, a course's page, a lesson's page and the certificate, opened through a page stack
// that stands in for the main window's.
#include "link_opener_fake.h"
#include "view_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlContext>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

const QString kClass = QStringLiteral("qrc:/qt/qml/Orvi/Screens/class/");
const QString kCourse = QStringLiteral("qrc:/qt/qml/Orvi/Screens/course/");

// Serialises a Json value to compact text so it can serve as a route's response body; the tests
// build bodies this way when they need nested data or long strings that raw literals would make
// unwieldy.
QByteArray bytes(const Json &json) {
    return QByteArray::fromStdString(json.dump());
}

// Counts the requests the server has recorded whose method and target both match exactly, adding
// each comparison's bool as 0 or 1; the tests read it before and after an action to prove that a
// reload or post really went out.
int count(const FakeServer &server, const QByteArray &method, const QByteArray &target) {
    int n = 0;
    for (const auto &r : server.requests())
        n += r.method == method && r.target == target;
    return n;
}

} // namespace

// Builds each page a view asks for, over everything else; back() drops the top one.
class PageHost : public QObject {
    Q_OBJECT
public:
    // Keeps a reference to the fixture, so a host must be declared after its ViewFixture and
    // therefore destroyed before it.
    explicit PageHost(ViewFixture &f) : m_f(f) {}
    // Pops and deletes every page on destruction, so no page built on the fixture's engine
    // outlives the test's stack frame.
    ~PageHost() override {
        while (!pages.isEmpty())
            back();
    }
    void listen(QObject *view) {
        // Uses the string form of connect because openPage is declared in QML and exists only in
        // the runtime meta-object; QVERIFY fails the running test if the view has no such signal.
        QVERIFY(connect(view, SIGNAL(openPage(QUrl, QString, QVariant)), this,
                        SLOT(open(QUrl, QString, QVariant))));
    }
    // The QPointer turns null if the item is destroyed elsewhere, so callers get nullptr rather
    // than a dangling pointer.
    QQuickItem *top() const { return pages.isEmpty() ? nullptr : pages.last().data(); }
    // Pages and urls are parallel lists: open() and back() always append or remove from both
    // together.
    QList<QPointer<QQuickItem>> pages;
    QStringList urls;

public slots:
    // The second argument is ignored; the page's properties map is handed over as initial
    // properties, so they are set before the component completes.
    void open(const QUrl &url, const QString &, const QVariant &properties) {
        QQmlComponent component(&m_f.engine, url);
        QObject *object = component.createWithInitialProperties(properties.toMap(), m_f.engine.rootContext());
        auto *item = qobject_cast<QQuickItem *>(object);
        // On a failed create, the QML errors are logged and nothing is pushed, so a test waiting
        // on urls times out instead of crashing.
        if (!item) {
            qWarning().noquote() << component.errorString();
            return;
        }
        // Pages are parented to the window's content item and sized to it, so they cover the view
        // that asked for them.
        item->setParentItem(m_f.window.contentItem());
        item->setSize(m_f.window.contentItem()->size());
        // A z of 10 plus the stack depth keeps each new page above the previous one and above the
        // root view, for example 10 for the first page and 11 for the second.
        item->setZ(10 + pages.size());
        // A pushed page that can itself open pages (the course page opens a lesson) is connected
        // too, using the normalised signature with no spaces that indexOfSignal expects.
        if (item->metaObject()->indexOfSignal("openPage(QUrl,QString,QVariant)") >= 0) listen(item);
        pages.append(item);
        // Only the file name is recorded, which is what the tests compare against, such as
        // "CourseDetailPage.qml".
        urls.append(url.fileName());
    }
    void back() {
        if (pages.isEmpty()) return;
        // The page is taken off the stack before it is deleted so the list never holds a page
        // being destroyed; deleting a null pointer is a no-op if the item has already gone.
        QPointer<QQuickItem> item = pages.takeLast();
        urls.removeLast();
        delete item.data();
    }

private:
    ViewFixture &m_f;
};

class TestCourseViews : public QObject {
    Q_OBJECT

    static void click(ViewFixture &f, QQuickItem *item) {
        // Refuses to click a missing or hidden item, so the test fails at the click rather than
        // later on an unexplained timeout.
        QVERIFY(item);
        QVERIFY(item->isVisible());
        // The item's centre is mapped to scene coordinates, which for the window's content item
        // are the coordinates the window's mouse event uses.
        QTest::mouseClick(&f.window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    static QString textIn(QQuickItem *root, const QString &name) {
        QQuickItem *item = ViewFixture::findIn<QQuickItem>(root, name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

private slots:
    void initTestCase() {
        // Forcing UTC and calling tzset before any test runs makes the times and dates the views
        // render from timestamps the same on every machine.
        qputenv("TZ", "UTC");
        tzset();
    }

    void emptyCatalogue() {
        ViewFixture f;
        // The class screen loads its own list as well as the catalogue, so both routes are
        // answered, here with empty arrays.
        f.server.onJson("GET", "/v1/class/mine", 200, R"({"learning":[]})");
        f.server.onJson("GET", "/v1/course/catalog", 200, R"({"courses":[]})");
        QVERIFY(f.show(kClass + "ClassScreen.qml"));
        // Setting the classes state's segment to 1 brings up the course catalogue, which is what
        // the assertions below read.
        f.root->property("classes").value<QObject *>()->setProperty("segment", 1);
        QTRY_VERIFY(f.find("noCourses") && f.find("noCourses")->isVisible());
        QCOMPARE(textIn(f.find("coursesView"), "heading"), QStringLiteral("Khóa tự học 📕"));
        QCOMPARE(textIn(f.find("coursesView"), "note"),
                 QStringLiteral("Giáo trình dựng sẵn — học theo tiến độ của bạn."));
        QCOMPARE(textIn(f.root.get(), "noCourses"), QStringLiteral("Chưa có khóa học nào."));
        // Shown again, the segment asks for the catalogue again.
        QObject *state = f.root->property("classes").value<QObject *>();
        // Switching to segment 0 and back to 1 makes the catalogue ask again, so the count reaches
        // 2; QTRY is needed because the request is asynchronous.
        state->setProperty("segment", 0);
        state->setProperty("segment", 1);
        QTRY_COMPARE(count(f.server, "GET", "/v1/course/catalog"), 2);
    }

    // Enrol from the catalogue, see the course, open a lesson, post a comment, go back.
    void enrolOpenLessonAndComment() {
        ViewFixture f;
        FakeLinkOpener links;
        PageHost host(f);
        f.server.onJson("GET", "/v1/class/mine", 200, R"({"learning":[]})");
        // The title carries markup so the card can be checked to show it literally as plain text.
        f.server.onJson("GET", "/v1/course/catalog", 200,
                        bytes({{"courses",
                                {{{"id", "c1"},
                                  {"title", "<b>Giao tiếp</b>"},
                                  {"subtitle", "Chào hỏi"},
                                  {"items", 5},
                                  {"level", "beginner"},
                                  {"rating", 4.7},
                                  {"enrolled", false}}}}}));
        f.server.onJson("POST", "/v1/course/c1/enroll", 200, R"({"enrolled":true})");
        // The second module is locked with unlockAt 0 and has no counts, so the page must render a
        // locked chapter from minimal data.
        f.server.onJson(
            "GET", "/v1/course/c1", 200,
            bytes({{"course",
                    {{"title", "<b>Giao tiếp</b>"}, {"outcomes", {"Chào hỏi"}}, {"description", "Ngắn"}}},
                   {"progress", {{"done", 1}, {"total", 4}, {"percent", 25}}},
                   {"certificate", {{"eligible", false}}},
                   {"modules",
                    {{{"title", "Mở"},
                      {"doneCount", 0},
                      {"itemCount", 1},
                      {"items", {{{"id", "l1"}, {"title", "Xem video"}, {"type", "video"}}}}},
                     {{"title", "Khoá"}, {"locked", true}, {"unlockAt", 0}, {"items", {{{"id", "l9"}}}}}}}}));
        f.server.onJson("GET", "/v1/course/lesson/l1", 200,
                        bytes({{"lesson",
                                {{"title", "Xem video"},
                                 {"type", "video"},
                                 {"url", "https://learn.example/v"},
                                 {"body", "Dòng một\nDòng hai"}}}}));
        // Both the comment author and body contain markup, and the page is expected to show them
        // as plain text.
        f.server.onJson("GET", "/v1/course/lesson/l1/comments", 200,
                        R"({"comments":[{"name":"<i>Hoa</i>","createdAt":0,"body":"<img src=x>"}]})");
        f.server.onJson("POST", "/v1/course/lesson/l1/comments", 201, "{}");

        // A 900 by 760 window keeps the card and its buttons in view, so the clicks land on them.
        QVERIFY(f.show(kClass + "ClassScreen.qml", 900, 760));
        // The host connects to the class screen so its openPage pushes the course page onto the
        // stack.
        host.listen(f.root.get());
        f.root->property("classes").value<QObject *>()->setProperty("segment", 1);
        QTRY_VERIFY(f.find("courseCard_0"));
        QQuickItem *card = f.find("courseCard_0");
        QCOMPARE(textIn(card, "courseTitle"), QStringLiteral("<b>Giao tiếp</b>"));
        QCOMPARE(ViewFixture::findIn<QQuickItem>(card, "courseTitle")->property("textFormat").toInt(),
                 int(Qt::PlainText));
        QCOMPARE(textIn(card, "courseFacts"), QStringLiteral("⭐ 4.7 · 5 mục · Cơ bản"));
        // With enrolled false the card hides its open button and offers enrolment; clicking it
        // posts the enrol request and then opens the course page.
        QVERIFY(!ViewFixture::findIn<QQuickItem>(card, "openButton")->isVisible());
        f.shoot("course_catalogue");
        click(f, ViewFixture::findIn<QQuickItem>(card, "enrollButton"));
        QTRY_COMPARE(host.urls, QStringList({"CourseDetailPage.qml"}));

        QQuickItem *detail = host.top();
        // The locked chapter_1 appears only after the course GET has been answered and laid out,
        // so waiting for it waits for the load.
        QTRY_VERIFY(ViewFixture::findIn<QQuickItem>(detail, "chapter_1"));
        QCOMPARE(detail->property("pageTitle").toString(), QStringLiteral("<b>Giao tiếp</b>"));
        QCOMPARE(textIn(detail, "progressLine"), QStringLiteral("Hoàn thành 1/4 mục · 25%"));
        // No rating in the response hides the rating line, and eligible false hides the
        // certificate button.
        QVERIFY(!ViewFixture::findIn<QQuickItem>(detail, "ratingLine")->isVisible());
        QVERIFY(!ViewFixture::findIn<QQuickItem>(detail, "certificateButton")->isVisible());
        QQuickItem *locked = ViewFixture::findIn<QQuickItem>(detail, "chapter_1");
        QCOMPARE(textIn(locked, "chapterHeading"), QStringLiteral("🔒 Chương 2: Khoá"));
        QCOMPARE(textIn(locked, "unlockLine"), QStringLiteral("Mở khoá vào 1/1/1970"));
        // The locked chapter lists no lessons even though the response gives it one item.
        QVERIFY(!ViewFixture::findIn<QQuickItem>(locked, "lesson_0"));
        f.shoot("course_detail");

        click(f, ViewFixture::findIn<QQuickItem>(ViewFixture::findIn<QQuickItem>(detail, "chapter_0"),
                                                 "lesson_0"));
        QTRY_COMPARE(host.urls, QStringList({"CourseDetailPage.qml", "CourseLessonPage.qml"}));
        QQuickItem *lesson = host.top();
        // Before the lesson loads, the page title is the course title handed over by the course
        // page; once the comments appear, it has been replaced by the lesson's own title.
        QCOMPARE(lesson->property("pageTitle").toString(), QStringLiteral("<b>Giao tiếp</b>"));
        QTRY_VERIFY(ViewFixture::findIn<QQuickItem>(lesson, "comment_0"));
        QCOMPARE(lesson->property("pageTitle").toString(), QStringLiteral("Xem video"));
        QCOMPARE(textIn(lesson, "lessonBody"), QStringLiteral("Dòng một\nDòng hai"));
        QCOMPARE(textIn(lesson, "commentHeader"), QStringLiteral("<i>Hoa</i> · 00:00 1/1/1970"));
        QCOMPARE(ViewFixture::findIn<QQuickItem>(lesson, "commentBody")->property("textFormat").toInt(),
                 int(Qt::PlainText));
        QVERIFY(!ViewFixture::findIn<QQuickItem>(lesson, "quizzes")->isVisible());
        click(f, ViewFixture::findIn<QQuickItem>(lesson, "videoButton"));
        // The opener records the address synchronously, so no QTRY is needed.
        QCOMPARE(links.opened, QList<QUrl>{QUrl("https://learn.example/v")});

        QQuickItem *field = ViewFixture::findIn<QQuickItem>(lesson, "commentField");
        click(f, field);
        // Characters are typed one key event at a time, including surrounding spaces, into the
        // focused comment field.
        for (const char *c = "  Hay qua "; *c; ++c)
            QTest::keyClick(&f.window, *c);
        // The comments route is replaced before Return, so the reload that follows the post
        // returns the new comment.
        f.server.onJson("GET", "/v1/course/lesson/l1/comments", 200,
                        R"({"comments":[{"name":"demo","createdAt":0,"body":"Hay qua"}]})");
        QTest::keyClick(&f.window, Qt::Key_Return);
        QTRY_COMPARE(count(f.server, "POST", "/v1/course/lesson/l1/comments"), 1);
        QTRY_COMPARE(textIn(lesson, "commentBody"), QStringLiteral("Hay qua"));
        // After a successful post the field is expected to be emptied.
        QCOMPARE(field->property("text").toString(), QString());
        f.shoot("course_lesson");

        // Closing the lesson reloads the course; closing the course reloads the catalogue.
        const int courseLoads = count(f.server, "GET", "/v1/course/c1");
        host.back();
        QTRY_COMPARE(count(f.server, "GET", "/v1/course/c1"), courseLoads + 1);
        const int catalogueLoads = count(f.server, "GET", "/v1/course/catalog");
        host.back();
        QTRY_COMPARE(count(f.server, "GET", "/v1/course/catalog"), catalogueLoads + 1);
    }

    void lockedLessonShowsItsLine() {
        ViewFixture f;
        // Status 423 is what the lesson page turns into its locked message.
        f.server.onJson("GET", "/v1/course/lesson/l9", 423, R"({"error":"locked"})");
        QQmlComponent component(&f.engine, QUrl(kCourse + "CourseLessonPage.qml"));
        QObject *object = component.createWithInitialProperties({{"lessonId", "l9"}, {"title", "Ngữ pháp"}},
                                                                f.engine.rootContext());
        QVERIFY2(object, qPrintable(component.errorString()));
        // The page is built directly with no host; the fixture's root takes ownership, so it is
        // destroyed with the fixture.
        f.root.reset(qobject_cast<QQuickItem *>(object));
        f.root->setParentItem(f.window.contentItem());
        f.resize(800, 600);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTRY_VERIFY(f.find("errorLine")->isVisible());
        QCOMPARE(textIn(f.root.get(), "errorLine"), QStringLiteral("🔒 Mục này chưa tới lịch mở."));
        QCOMPARE(f.root->property("pageTitle").toString(), QStringLiteral("Ngữ pháp"));
        // On this error the lesson list stays hidden and only the error line shows, while the
        // title from the initial properties remains.
        QVERIFY(!f.find("lessonList")->isVisible());
        f.shoot("course_lesson_locked");
    }

    // Records far larger than any course: the page lays them out and scrolls through them without
    // a warning (a line's height once fed back through the list's own hiding of rows).
    void outsizedDetailScrolls_data() {
        QTest::addColumn<QByteArray>("body");
        // The loop stops at the first length of at least 60,000 characters, well beyond any real
        // record.
        std::string longText;
        while (longText.size() < 60'000)
            longText += "Listen to the conversation between two colleagues. ";
        Json modules = Json::array();
        // Two thousand chapters with empty item lists stress the list's row count rather than any
        // one row's height.
        for (int i = 0; i < 2000; ++i)
            modules.push_back({{"title", "Chương"}, {"items", Json::array()}});
        QTest::newRow("long subtitle") << bytes({{"course", {{"title", "Giao tiếp"}, {"subtitle", longText}}},
                                                 {"rating", {{"avg", 4.5}, {"count", 3}}}});
        QTest::newRow("long title, subtitle and description")
            << bytes({{"course", {{"title", longText}, {"subtitle", longText}, {"description", longText}}}});
        QTest::newRow("many chapters")
            << bytes({{"course", {{"title", "T"}, {"subtitle", "S"}}}, {"modules", modules}});
    }
    void outsizedDetailScrolls() {
        QFETCH(QByteArray, body);
        ViewFixture f;
        f.server.onJson("GET", "/v1/course/c1", 200, body);
        QQmlComponent component(&f.engine, QUrl(kCourse + "CourseDetailPage.qml"));
        QObject *object = component.createWithInitialProperties({{"courseId", "c1"}}, f.engine.rootContext());
        QVERIFY2(object, qPrintable(component.errorString()));
        f.root.reset(qobject_cast<QQuickItem *>(object));
        f.root->setParentItem(f.window.contentItem());
        f.resize(800, 600);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        auto *list = f.find("detailList");
        QTRY_VERIFY(list->isVisible());
        // Scrolls to the middle, the end, then back to the top. The end is contentHeight minus the
        // view height, clamped at 0 when the content is shorter: with 5000 and 600, contentY goes
        // to 2200, 4400 and 0.
        for (const double at : {0.5, 1.0, 0.0}) {
            const double end = list->property("contentHeight").toDouble() - list->height();
            list->setProperty("contentY", std::max(0.0, end * at));
            // The short wait lets the list create, lay out and hide delegates after each move
            // before the next one.
            QTest::qWait(50);
        }
        // Back at the top, the subtitle row must be shown again after being scrolled out of view.
        QVERIFY(ViewFixture::findIn<QQuickItem>(list, "subtitle")->isVisible());
    }

    // The same for a lesson: its optional lines and blocks keep their height to their data while
    // the list lays out a long page and hides what is out of view.
    void outsizedLessonScrolls_data() {
        QTest::addColumn<QByteArray>("lesson");
        QTest::addColumn<QByteArray>("comments");
        std::string longText;
        while (longText.size() < 60'000)
            longText += "Listen to the conversation between two colleagues. ";
        Json quizzes = Json::array(), comments = Json::array();
        for (int i = 0; i < 300; ++i) {
            // Three hundred quizzes and comments; quiz ids are strings built from the loop index.
            quizzes.push_back({{"id", std::to_string(i)}, {"title", "Quiz"}, {"maxScore", 10}});
            comments.push_back({{"name", "Hoa"}, {"createdAt", 0}, {"body", "Hay"}});
        }
        const Json video = {{"title", "Xem"}, {"type", "video"}, {"url", "https://learn.example/v"}};
        // The long-body row copies the video lesson and adds a long body and a term count.
        Json longBody = video;
        longBody["body"] = longText;
        longBody["termCount"] = 12;
        QTest::newRow("long body") << bytes({{"lesson", longBody}}) << bytes({{"comments", Json::array()}});
        QTest::newRow("many quizzes and comments")
            << bytes({{"lesson", video}, {"tests", quizzes}}) << bytes({{"comments", comments}});
        QTest::newRow("long heading, body and comment")
            << bytes({{"lesson", {{"title", longText}, {"body", longText}, {"termCount", 3}}},
                      {"tests", quizzes}})
            << bytes({{"comments", {{{"name", longText}, {"body", longText}}}}});
    }
    void outsizedLessonScrolls() {
        QFETCH(QByteArray, lesson);
        QFETCH(QByteArray, comments);
        ViewFixture f;
        f.server.onJson("GET", "/v1/course/lesson/l1", 200, lesson);
        f.server.onJson("GET", "/v1/course/lesson/l1/comments", 200, comments);
        QQmlComponent component(&f.engine, QUrl(kCourse + "CourseLessonPage.qml"));
        QObject *object = component.createWithInitialProperties({{"lessonId", "l1"}, {"title", "Bài"}},
                                                                f.engine.rootContext());
        QVERIFY2(object, qPrintable(component.errorString()));
        f.root.reset(qobject_cast<QQuickItem *>(object));
        f.root->setParentItem(f.window.contentItem());
        f.resize(800, 600);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        auto *list = f.find("lessonList");
        QTRY_VERIFY(list->isVisible());
        // An extra stop at a quarter tests a position between the middle and the top.
        for (const double at : {0.5, 1.0, 0.25, 0.0}) {
            const double end = list->property("contentHeight").toDouble() - list->height();
            list->setProperty("contentY", std::max(0.0, end * at));
            QTest::qWait(50);
        }
        // The heading must be visible again once the list is scrolled back to the top.
        QVERIFY(ViewFixture::findIn<QQuickItem>(list, "lessonHeading")->isVisible());
    }

    // A long video address stays inside its button in a compact window at text scale 1.0, and a
    // desktop that opens no browser says so and offers the address instead.
    void theVideoButtonFitsAndANoBrowserIsSaid() {
        ViewFixture f;
        FakeLinkOpener links;
        // With fails set, the opener reports that no browser could be opened.
        links.fails = true;
        const std::string url =
            "https://www.youtube.com/watch?v=dQw4w9WgXcQ&list=PLx0sYbCqOb8TBPRdmBHs5Iftvv9TPboYG";
        f.server.onJson("GET", "/v1/course/lesson/l1", 200,
                        bytes({{"lesson", {{"title", "Xem video"}, {"type", "video"}, {"url", url}}}}));
        f.server.onJson("GET", "/v1/course/lesson/l1/comments", 200, R"({"comments":[]})");
        QQmlComponent component(&f.engine, QUrl(kCourse + "CourseLessonPage.qml"));
        QObject *object = component.createWithInitialProperties({{"lessonId", "l1"}, {"title", "Bài"}},
                                                                f.engine.rootContext());
        QVERIFY2(object, qPrintable(component.errorString()));
        f.root.reset(qobject_cast<QQuickItem *>(object));
        f.root->setParentItem(f.window.contentItem());
        // 560 pixels wide gives the compact layout the button must fit in.
        f.resize(560, 800);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QTRY_VERIFY(f.find("videoButton") && f.find("videoButton")->isVisible());
        QQuickItem *button = f.find("videoButton");
        // The button's box in scene coordinates must lie within the window's 560-pixel width.
        const QRectF box(button->mapToScene(QPointF(0, 0)), button->size());
        QVERIFY(box.left() >= 0 && box.right() <= 560);
        QQuickItem *label = ViewFixture::findIn<QQuickItem>(button, "videoLabel");
        const QRectF text(label->mapToScene(QPointF(0, 0)), label->size());
        // The label's box must sit inside the button's box; the message prints both left and right
        // edges to show any overflow.
        QVERIFY2(box.contains(text), qPrintable(QStringLiteral("label %1..%2 in button %3..%4")
                                                    .arg(text.left())
                                                    .arg(text.right())
                                                    .arg(box.left())
                                                    .arg(box.right())));
        QCOMPARE(label->property("text").toString(),
                 QStringLiteral("Mở video: ") + QString::fromStdString(url));
        // Before any click, the no-browser row is hidden.
        QVERIFY(!f.find("noBrowserRow")->isVisible());
        f.shoot("course_lesson_video_compact");

        click(f, button);
        // The open is attempted exactly once even though it fails; the failure then shows the
        // no-browser row.
        QCOMPARE(links.opened.size(), 1);
        QTRY_VERIFY(f.find("noBrowserRow")->isVisible());
        QCOMPARE(textIn(f.root.get(), "noBrowser"), QStringLiteral("Không mở được trình duyệt."));
        // Clearing the clipboard first means the comparison proves that the copy button wrote the
        // address.
        QGuiApplication::clipboard()->clear();
        click(f, f.find("copyLinkButton"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(url));
        QTRY_VERIFY(f.find("snackbar")->isVisible());
        f.shoot("course_lesson_no_browser");
        // A browser that opens next time clears the line.
        links.fails = false;
        click(f, button);
        QTRY_VERIFY(!f.find("noBrowserRow")->isVisible());
    }

    void certificatePanel() {
        ViewFixture f;
        QQmlComponent component(&f.engine, QUrl(kCourse + "CertificatePage.qml"));
        // The certificate is passed as a JSON string rather than a map, so the page parses it
        // itself.
        QObject *object = component.createWithInitialProperties(
            {{"certificate",
              R"({"courseTitle":"Tiếng Anh giao tiếp cơ bản","studentEmail":"demo@orvi.test","grade":92,"code":"ORVI-AB12","issuedAt":1741132800000})"}},
            f.engine.rootContext());
        QVERIFY2(object, qPrintable(component.errorString()));
        f.root.reset(qobject_cast<QQuickItem *>(object));
        f.root->setParentItem(f.window.contentItem());
        f.resize(800, 640);
        f.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QCOMPARE(textIn(f.root.get(), "certificateCourse"), QStringLiteral("Tiếng Anh giao tiếp cơ bản"));
        // The holder line shows only the part of the email before the at sign.
        QCOMPARE(textIn(f.root.get(), "certificateHolder"), QStringLiteral("Cấp cho: demo"));
        QCOMPARE(textIn(f.root.get(), "certificateGrade"), QStringLiteral("Điểm tổng: 92%"));
        // The footer's date is formatted from issuedAt and depends on the UTC zone set in
        // initTestCase.
        QCOMPARE(textIn(f.root.get(), "certificateFooter"), QStringLiteral("Ngày 5/3/2025 · Mã: ORVI-AB12"));
        f.shoot("course_certificate");
    }
};

// QTEST_MAIN creates the application and runs the private slots in declaration order, initTestCase
// first; data functions feed their rows to the matching tests.
QTEST_MAIN(TestCourseViews)
#include "tst_course_views.moc"
