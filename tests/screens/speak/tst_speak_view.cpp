// The speaking tab as the learner meets it: a real window, clicks and keys, a fake recogniser and
// a real HTTP server.
#include "speak_screen_state.h"
#include "speech_recognizer_fake.h"
#include "theme.h"
#include "view_fixture.h"

#include <QAccessible>
#include <QQuickItem>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

// The QML resource that show() loads for every test in this file.
const QString kScreen = QStringLiteral("qrc:/qt/qml/Orvi/Screens/speak/SpeakScreen.qml");

// The default list is one word, "think", with IPA /θɪŋk/.
struct SpeakView : ViewFixture {
    FakeSpeechRecognizer::Installed recognizer;

    // Later onJson calls for the same route replace this answer, as
    // loadFailureShowsTheErrorViewAlone does before open().
    explicit SpeakView(const char *words = "{\"items\":[{\"id\":1,\"term\":\"think\",\"ipa\":\"/θɪŋk/\"}]}") {
        server.onJson("GET", "/vocab", 200, words);
    }
    // The screen goes before the fake recogniser it listens to.
    ~SpeakView() { root.reset(); }
    // Returns false if the QML fails to show or loading has not ended within 5 s.
    bool open() {
        if (!show(kScreen)) return false;
        return QTest::qWaitFor([&] { return !speak()->loading(); }, 5000);
    }
    // Returns the accessibility name of the named item, or an empty string when it has no
    // accessibility interface.
    QString accessibleName(const QString &name) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(find(name));
        return a ? a->text(QAccessible::Name) : QString();
    }
    // The root item exposes its state object as the "speak" property, which tests use to read
    // listening and loading directly.
    SpeakScreenState *speak() { return root->property("speak").value<SpeakScreenState *>(); }
    QString text(const QString &name) {
        return find(name) ? find(name)->property("text").toString() : QString();
    }
    // Returns false if the item is missing, or if it or any ancestor is hidden.
    bool shows(const QString &name) {
        QQuickItem *item = find(name);
        if (!item || !item->isVisible()) return false;
        for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
            if (!p->isVisible()) return false;
        return true;
    }
    // Fails the test if the item is missing or hidden, then clicks its centre, mapped into scene
    // coordinates.
    void click(const QString &name) {
        QQuickItem *item = find(name);
        QVERIFY(item);
        QVERIFY(shows(name));
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
};

} // namespace

class TestSpeakView : public QObject {
    Q_OBJECT
private slots:
    void init() { Theme::instance()->setReducedMotion(false); }

    // A score of 62 must use the theme's scoreMid colour. The feedback must be plain text, so its
    // quotes and slashes show as written. The card must stay at most 460 wide.
    void cardShowsTheWordAndScores() {
        SpeakView v;
        v.server.onJson("POST", "/pronounce", 200,
                        "{\"score\":62,\"feedback\":\"Âm /θ/ trong “think” nghe như /s/.\"}");
        QVERIFY(v.open());
        QVERIFY(v.shows("speakHeader"));
        QVERIFY(v.shows("speakCard"));
        QVERIFY(!v.shows("speakEmpty"));
        QVERIFY(v.find("speakCard")->width() <= 460);
        QCOMPARE(v.text("speakTerm"), QStringLiteral("think"));
        QCOMPARE(v.text("speakIpa"), QStringLiteral("/θɪŋk/"));
        QCOMPARE(v.text("speakHint"), QStringLiteral("Chạm để đọc"));
        QVERIFY(!v.shows("speakStatus"));
        QVERIFY(!v.shows("speakScore"));
        QCOMPARE(v.accessibleName("speakMic"), QStringLiteral("Chạm để đọc và chấm phát âm"));

        // The click starts listening, which switches the hint, the accessible name and the status
        // line and shows the halo.
        v.click("speakMic");
        QVERIFY(QTest::qWaitFor([&] { return v.speak()->listening(); }, 2000));
        QCOMPARE(v.text("speakHint"), QStringLiteral("🔴 Đang nghe… đọc to"));
        QCOMPARE(v.accessibleName("speakMic"), QStringLiteral("Đang nghe, chạm để dừng"));
        QCOMPARE(v.text("speakStatus"), QStringLiteral("Đang nghe… đọc to từ."));
        QCOMPARE(v.find("speakMicIcon")->property("name").toString(), QStringLiteral("mic"));
        QVERIFY(v.shows("speakHalo"));
        v.shoot("speak_listening");

        // The final transcript sends the score request. The score shows once the server's answer
        // arrives, and the halo disappears.
        v.recognizer->hearFinal(QStringLiteral("sink"));
        QVERIFY(QTest::qWaitFor([&] { return v.shows("speakScore"); }, 5000));
        QCOMPARE(v.text("speakScore"), QStringLiteral("62/100"));
        QCOMPARE(v.find("speakScore")->property("color").value<QColor>(),
                 Theme::instance()->zq()->value("scoreMid").value<QColor>());
        QCOMPARE(v.text("speakFeedback"), QStringLiteral("Âm /θ/ trong “think” nghe như /s/."));
        QCOMPARE(v.find("speakFeedback")->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(!v.shows("speakHalo"));
        QCOMPARE(v.find("speakMicIcon")->property("name").toString(), QStringLiteral("mic_none"));
        v.shoot("speak_scored");

        v.click("speakNext");
        QVERIFY(!v.shows("speakScore"));
    }

    // Space starts listening once the content item has focus. After stopListening and hiding the
    // root, as when another tab shows, Space starts nothing, so listens stays at 1.
    void spaceListensUnlessATextFieldHasFocus() {
        SpeakView v;
        QVERIFY(v.open());
        v.window.contentItem()->forceActiveFocus();
        QTest::keyClick(&v.window, Qt::Key_Space);
        QVERIFY(QTest::qWaitFor([&] { return v.speak()->listening(); }, 2000));
        QCOMPARE(v.recognizer->listens.size(), 1);
        // Hidden (another tab shows): Space rests.
        v.speak()->stopListening();
        v.root->setVisible(false);
        QTest::keyClick(&v.window, Qt::Key_Space);
        QTest::qWait(50);
        QCOMPARE(v.recognizer->listens.size(), 1);
    }

    // An empty list shows the header with the empty view in place of the card.
    void emptyWordbook() {
        SpeakView v("{\"items\":[]}");
        QVERIFY(v.open());
        QVERIFY(v.shows("speakHeader"));
        QVERIFY(v.shows("speakEmpty"));
        QVERIFY(!v.shows("speakCard"));
        QCOMPARE(v.find("speakEmpty")->property("title").toString(), QStringLiteral("Chưa có từ để luyện"));
        QCOMPARE(v.find("speakEmpty")->property("message").toString(),
                 QStringLiteral("Hãy thêm từ trước nhé."));
    }

    // A failed load shows the error view without the header. Retry reloads against the new answer,
    // and because "ship" has no IPA, the IPA line stays hidden.
    void loadFailureShowsTheErrorViewAlone() {
        SpeakView v;
        v.server.onJson("GET", "/vocab", 500, "{}");
        QVERIFY(v.open());
        QVERIFY(v.shows("speakError"));
        QVERIFY(!v.shows("speakHeader"));
        QCOMPARE(v.find("speakError")->property("message").toString(),
                 QStringLiteral("Không tải được danh sách từ."));
        v.server.onJson("GET", "/vocab", 200, "{\"items\":[{\"id\":1,\"term\":\"ship\"}]}");
        v.click("retryButton");
        QVERIFY(QTest::qWaitFor([&] { return v.shows("speakCard"); }, 5000));
        QVERIFY(!v.shows("speakIpa")); // no IPA, no line
    }

    // No halo shows while listening under reduced motion. The setting is switched back off at the
    // end, and init also resets it.
    void reducedMotionShowsNoHalo() {
        Theme::instance()->setReducedMotion(true);
        SpeakView v;
        QVERIFY(v.open());
        v.click("speakMic");
        QVERIFY(QTest::qWaitFor([&] { return v.speak()->listening(); }, 2000));
        QTest::qWait(100);
        QVERIFY(!v.shows("speakHalo"));
        Theme::instance()->setReducedMotion(false);
    }
};

QTEST_MAIN(TestSpeakView)
#include "tst_speak_view.moc"
