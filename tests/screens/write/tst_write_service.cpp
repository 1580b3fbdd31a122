// The writing assistant's view against the real development service: its checker's positions
// land under the words in the editor, and stay there through a fix.
#include "devserver_process.h"
#include "issue_underlay.h"
#include "task_helpers.h"
#include "theme.h"
#include "view_fixture.h"
#include "write_screen_state.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

namespace {

// Sums the absolute differences of the three channels and accepts a total of up to 40. For
// example, a pixel at (0xE0,0x50,0x50) against (0xEF,0x44,0x44) differs by 15+12+12 = 39 and still
// matches.
bool near(QRgb a, const QColor &b) {
    return qAbs(qRed(a) - b.red()) + qAbs(qGreen(a) - b.green()) + qAbs(qBlue(a) - b.blue()) <= 40;
}

// Builds the box from the caret rectangle at `start` to the caret at `end`, using the first
// caret's top and height, so both positions must lie on one line. It is then mapped to scene
// coordinates, which are the coordinates of the grabbed window image.
QRectF wordBox(QQuickItem *editor, int start, int end) {
    QRectF a, b;
    QMetaObject::invokeMethod(editor, "positionToRectangle", Q_RETURN_ARG(QRectF, a), Q_ARG(int, start));
    QMetaObject::invokeMethod(editor, "positionToRectangle", Q_RETURN_ARG(QRectF, b), Q_ARG(int, end));
    return editor->mapRectToScene(QRectF(a.x(), a.y(), b.x() - a.x(), a.height()));
}

// The share of the word's width with a pixel of `colour` near the bottom of its line.
double underlined(const QImage &shot, QQuickItem *editor, int start, int end, const QColor &colour) {
    const QRectF box = wordBox(editor, start, end);
    int hits = 0, columns = 0;
    // Each column skips one pixel at each edge and scans from 5 rows above the line's bottom to 2
    // below it. The break counts a column at most once, so the result is a share of columns, not
    // of pixels.
    for (int x = int(box.left()) + 1; x < int(box.right()) - 1; ++x, ++columns)
        for (int y = int(box.bottom()) - 5; y <= int(box.bottom()) + 2; ++y)
            if (shot.rect().contains(x, y) && near(shot.pixel(x, y), colour)) {
                ++hits;
                break;
            }
    // A box narrower than three pixels has no columns and reports 0 rather than dividing by zero.
    return columns ? double(hits) / columns : 0;
}

} // namespace

class TestWriteService : public QObject {
    Q_OBJECT
private slots:
    void threeMistakesUnderlinedAndOneFixed() {
        Theme::instance()->setDark(false, false);
        QTemporaryDir dir;
        // The development service runs from a throwaway directory at a fixed start time with
        // `--demo`, and its stderr becomes the failure message if it does not start.
        DevServerProcess service(dir.path());
        QVERIFY2(service.start(QStringLiteral("2026-03-01T08:00:00Z"), {"--demo"}),
                 qPrintable(service.stderrText()));

        ViewFixture v;
        MemorySecureStore secure;
        MemoryPreferences prefs;
        // The screen reaches the service through the Api instance set here, with its secure store
        // and preferences kept in memory.
        Api real(QString::fromStdString(service.base()), &secure, &prefs);
        Api::setInstance(&real);
        const auto signedIn =
            finish(real.login(QStringLiteral("demo@orvi.test"), QStringLiteral("orvi-demo"), QString()));
        // The sign-in must finish without error before the screen opens, so the check request is
        // made signed in.
        QVERIFY(signedIn->done && !signedIn->error);

        QVERIFY(v.show(QStringLiteral("qrc:/qt/qml/Orvi/Screens/write/WriteScreen.qml"), 1000, 800));
        auto *editor = v.find("editor");
        editor->forceActiveFocus();
        // Each key goes to the window and reaches the editor because it holds active focus.
        for (const char c : std::string("she go to scool every day."))
            QTest::keyClick(&v.window, c);
        QTest::mouseClick(&v.window, Qt::LeftButton, {},
                          v.find("checkButton")->mapToScene(QPointF(20, 20)).toPoint());
        // Waits for the third card and for three underlay fragments, then pauses briefly before
        // the window is grabbed.
        QTRY_VERIFY(v.find("issueCard_2"));
        QTRY_COMPARE(v.find<IssueUnderlay>("underlay")->fragments().size(), 3);
        QTest::qWait(50);

        // "she" [0,3) capital letter, "go" [4,6) verb, "scool" [10,15) spelling.
        const QColor capital = QColor::fromRgba(0xFF10B981), grammar = QColor::fromRgba(0xFF14B8A6),
                     spelling = QColor::fromRgba(0xFFEF4444);
        QImage shot = v.window.grabWindow();
        v.shoot("write_service_three");
        QVERIFY(underlined(shot, editor, 0, 3, capital) > 0.8);
        QVERIFY(underlined(shot, editor, 4, 6, grammar) > 0.8);
        QVERIFY(underlined(shot, editor, 10, 15, spelling) > 0.8);
        // The "to" between the verb and the misspelling must carry no grammar colour, so the
        // verb's underline stops at its word.
        QCOMPARE(underlined(shot, editor, 7, 9, grammar), 0.0); // "to"

        // Card 1 is the verb issue. Its fix turns "go" into "goes", which lengthens the text by
        // two.
        QTest::mouseClick(&v.window, Qt::LeftButton, {},
                          ViewFixture::findIn<QQuickItem>(v.find("issueCard_1"), "fixButton")
                              ->mapToScene(QPointF(10, 10))
                              .toPoint());
        QTRY_COMPARE(editor->property("text").toString(), QStringLiteral("she goes to scool every day."));
        QTRY_COMPARE(v.find<IssueUnderlay>("underlay")->fragments().size(), 2);
        QTest::qWait(50);
        shot = v.window.grabWindow();
        v.shoot("write_service_fixed");
        QVERIFY(underlined(shot, editor, 0, 3, capital) > 0.8);
        QVERIFY(underlined(shot, editor, 12, 17, spelling) > 0.8); // moved two to the right
        // The fixed verb, now "goes" at [4,8), loses its underline together with its issue.
        QCOMPARE(underlined(shot, editor, 4, 8, grammar), 0.0);

        // Checking the fixed text again finds the same two where they now are.
        QTest::mouseClick(&v.window, Qt::LeftButton, {},
                          v.find("checkButton")->mapToScene(QPointF(20, 20)).toPoint());
        // Waits for the second check to end before reading its issue count and error.
        QTRY_VERIFY(!v.root->property("assistant").value<WriteScreenState *>()->checking());
        auto *state = v.root->property("assistant").value<WriteScreenState *>();
        QCOMPARE(state->issueCount(), 2);
        QCOMPARE(state->error(), QString());
        // Locals are destroyed in reverse order, so the Api would go before the fixture. Releasing
        // the root here ends the screen while the Api it was given still exists.
        v.root.reset();
    }
};

QTEST_MAIN(TestWriteService)
#include "tst_write_service.moc"
