/*
 * Drives the tutor screen's QML with real key presses and mouse clicks against a fake server and
 * fake speech engines, then checks what the window shows. The TutorView fixture loads the screen,
 * takes its TutorScreenState from the root's "tutor" property and sets the replies for POST
 * /ai/tutor. Every helper looks items up by object name in the shown scene, so open() must succeed
 * first. Layout checks compare scene rectangles, so all positions are in window pixels.
 */
#include "speech_recognizer_fake.h"
#include "tutor_fakes.h"
#include "tutor_screen_state.h"
#include "view_fixture.h"

#include <QImage>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

struct TutorView : ViewFixture {
    // Keep the fake text-to-speech and speech-recognition engines installed for as long as the
    // fixture lives.
    EndingSpeech::Installed speech;
    FakeSpeechRecognizer::Installed stt;
    TutorScreenState *state = nullptr;

    // Returns false if the QML fails to show, the root has no "tutor" state, or there is no
    // inputField, so a test can QVERIFY it before touching state.
    bool open(int width = 1000, int height = 700) {
        if (!show(QStringLiteral("qrc:/qt/qml/Orvi/Screens/tutor/TutorScreen.qml"), width, height))
            return false;
        state = root->property("tutor").value<TutorScreenState *>();
        return state && find("inputField");
    }
    // Sets the body the fake server returns for POST /ai/tutor; a delay keeps the screen busy long
    // enough to check its pending look.
    void answer(const Json &body, int delayMs = 0) {
        FakeServer::Reply reply;
        reply.body = QByteArray::fromStdString(body.dump());
        reply.delayMs = delayMs;
        server.on("POST", "/ai/tutor", reply);
    }
    // Sends one key click per character with its code cast to char, so the texts typed here are
    // plain ASCII.
    void type(const QString &text) {
        find("inputField")->forceActiveFocus();
        for (const QChar c : text)
            QTest::keyClick(&window, char(c.unicode()));
    }
    // Clicks the centre of the named item, mapped to scene coordinates because the mouse event
    // goes to the window.
    void click(const QString &name) {
        QQuickItem *item = find(name);
        QTest::mouseClick(&window, Qt::LeftButton, {},
                          item->mapToScene({item->width() / 2, item->height() / 2}).toPoint());
    }
    QString fieldText() { return find("inputField")->property("text").toString(); }
    QQuickItem *list() { return find("messageList"); }
    // The bubbles and correction boxes shown, in the list's order.
    QList<QQuickItem *> all(const QString &name) {
        QList<QQuickItem *> out;
        collect(list(), name, out);
        // The tree walk's order need not be the order on screen, so items are sorted by their top
        // edge in the scene.
        std::sort(out.begin(), out.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
        });
        return out;
    }
    // Depth-first search of the whole subtree; an item counts only when its own name matches and
    // it is visible.
    static void collect(QQuickItem *from, const QString &name, QList<QQuickItem *> &out) {
        for (QQuickItem *child : from->childItems()) {
            if (child->objectName() == name && child->isVisible()) out << child;
            collect(child, name, out);
        }
    }
    QRectF box(QQuickItem *item) { return item->mapRectToScene({0, 0, item->width(), item->height()}); }
};

} // namespace

class TestTutorView : public QObject {
    Q_OBJECT
private slots:
    // Typed turns: Enter sends, the bubbles stand on their speaker's side no wider than 78 % of
    // the window, and the corrections show in their boxes.
    void typedChat() {
        TutorView v;
        QVERIFY(v.open());
        QVERIFY(v.find("emptyState")->isVisible());
        QVERIFY(!v.list()->isVisible());
        // The reply is held for 300 ms so the busy state can be checked between sending and the
        // answer.
        v.answer(
            {{"reply", "Nice! Where does she go every morning?"},
             {"corrections", Json::array({{{"wrong", "go"}, {"right", "goes"}, {"why", "Chủ ngữ số ít."}}})}},
            300);
        v.type(QStringLiteral("She go home."));
        QTest::keyClick(&v.window, Qt::Key_Return);
        // Enter sends and empties the field at once, before the reply comes.
        QCOMPARE(v.fieldText(), QString());
        QTRY_VERIFY(v.find("busyBar")->isVisible());
        QVERIFY(!v.find("sendButton")->isEnabled());
        QVERIFY(!v.find("micButton")->isEnabled());
        // Enter while the reply is pending keeps the new draft.
        v.type(QStringLiteral("Wait"));
        QTest::keyClick(&v.window, Qt::Key_Return);
        QCOMPARE(v.fieldText(), QStringLiteral("Wait"));
        QTRY_VERIFY(!v.state->busy());
        QVERIFY(!v.find("busyBar")->isVisible());
        QVERIFY(!v.find("emptyState")->isVisible());

        // One learner bubble and one tutor bubble.
        QTRY_COMPARE(v.all("bubble").size(), 2);
        const auto bubbles = v.all("bubble");
        const QRectF listBox = v.box(v.list());
        // Learner bubbles sit flush with the list's right edge and tutor bubbles with its left,
        // within 2 px.
        QVERIFY(qAbs(v.box(bubbles[0]).right() - listBox.right()) < 2);
        QVERIFY(qAbs(v.box(bubbles[1]).left() - listBox.left()) < 2);
        const auto corrections = v.all("correctionText");
        QCOMPARE(corrections.size(), 1);
        // A correction reads as wrong → right, then the reason after a colon.
        QCOMPARE(corrections[0]->property("text").toString(),
                 QStringLiteral("✏️ go → goes: Chủ ngữ số ít."));
        // The correction box sits below the tutor's bubble, not beside it.
        QVERIFY(v.box(corrections[0]).top() > v.box(bubbles[1]).bottom());

        // The learner's bubble is on the brand gradient: teal, with white text.
        const QImage shot = v.window.grabWindow();
        // Adding half the height minus 3 to the centre lands 3 px above the bubble's bottom edge,
        // away from the text; for a bubble 40 px high that is 17 px below the centre.
        const QPoint inside =
            v.box(bubbles[0]).center().toPoint() + QPoint(0, v.box(bubbles[0]).height() / 2 - 3);
        const QColor fill = shot.pixelColor(inside);
        // Teal means green beats red by more than 60 and blue beats red by more than 40; the
        // colour's name is printed on failure.
        QVERIFY2(fill.green() > fill.red() + 60 && fill.blue() > fill.red() + 40, qPrintable(fill.name()));
        v.shoot(QStringLiteral("tutor_chat"));

        // A long message wraps within 78 % of the window; after many turns the newest is in view.
        for (int i = 0; i < 6; ++i) {
            // Each reply ends in " ok i", so the newest one can be recognised; the 300 letters
            // make it long.
            v.answer({{"reply", std::string(300, 'a') + " ok " + std::to_string(i)}});
            v.state->setInput(
                QStringLiteral("Message number %1 is a rather long one, so that it needs more than "
                               "one line in its bubble at this width of the window.")
                    .arg(i));
            // Sends through the state directly, skipping the keyboard, to pile up turns quickly.
            v.state->send();
            QTRY_VERIFY(!v.state->busy());
        }
        QTest::qWait(300);
        for (QQuickItem *b : v.all("bubble"))
            QVERIFY(b->width() <= 0.78 * 1000 + 0.5);
        // The list settles at its end with the whole of the newest reply in view.
        const auto newestInView = [&] {
            const auto texts = v.all("bubbleText");
            if (texts.isEmpty() || !texts.last()->property("text").toString().endsWith(" ok 5")) return false;
            const QRectF shown = v.box(v.list()), last = v.box(texts.last());
            // Both the list's own end flag and the geometry must agree, with 1 px of slack on each
            // edge.
            return v.list()->property("atYEnd").toBool() && last.bottom() <= shown.bottom() + 1 &&
                   last.top() >= shown.top() - 1;
        };
        QTRY_VERIFY(newestInView());
        v.shoot(QStringLiteral("tutor_long"));
    }

    // The voice chip and the listening marker; a listening ended by silence gives the
    // microphone back and hides the marker.
    void voiceChip() {
        TutorView v;
        QVERIFY(v.open());
        QQuickItem *chip = v.find("voiceChip");
        QCOMPARE(chip->property("text").toString(), QStringLiteral("Chế độ Voice: Tắt"));
        // Turning voice on starts listening by itself: the marker shows and the microphone button
        // is disabled meanwhile.
        v.click("voiceChip");
        QVERIFY(v.state->voice());
        QCOMPARE(chip->property("text").toString(), QStringLiteral("Chế độ Voice: Bật"));
        QTRY_VERIFY(v.find("listeningMarker")->isVisible());
        QVERIFY(!v.find("micButton")->isEnabled());
        v.shoot(QStringLiteral("tutor_listening"));
        // The fake recognizer reports that it heard nothing.
        v.stt->hearSilence();
        QTRY_VERIFY(!v.find("listeningMarker")->isVisible());
        QVERIFY(v.find("micButton")->isEnabled());
        v.click("voiceChip");
        QVERIFY(!v.state->voice());
    }

    // Narrow windows give the chat their whole width; wide ones at most 760, centred.
    void width_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 500;
        QTest::newRow("wide") << 1400;
    }
    void width() {
        QFETCH(int, width);
        TutorView v;
        QVERIFY(v.open(width, 700));
        // One turn first, because the list stays hidden while the chat is empty.
        v.answer({{"reply", "Hi"}});
        v.state->setInput(QStringLiteral("Hello"));
        v.state->send();
        QTRY_VERIFY(!v.state->busy());
        const QRectF listBox = v.box(v.list());
        // For 500 px the list takes all 500; for 1400 px it is 760 wide with its centre at 700.
        QCOMPARE(listBox.width(), qMin<qreal>(width, 760));
        QCOMPARE(listBox.center().x(), width / 2.0);
    }
};

QTEST_MAIN(TestTutorView)
#include "tst_tutor_view.moc"
