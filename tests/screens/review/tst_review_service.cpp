// The review against the real development service: the demo learner grades every card due today
// with the keys, sees the empty view and the confetti, and the service's schedule has moved them on.
#include "devserver_process.h"
#include "review_screen_state.h"
#include "task_helpers.h"
#include "theme.h"
#include "view_fixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace orvi;
using namespace orvi::test;

class TestReviewService : public QObject {
    Q_OBJECT
private slots:
    void everyDueCardGraded() {
        // Light theme with motion left on, so the later check that the confetti is running does
        // not depend on whatever theme or motion setting an earlier test left behind.
        Theme::instance()->setDark(false, false);
        Theme::instance()->setReducedMotion(false);
        QTemporaryDir dir;
        DevServerProcess service(dir.path());
        // The service starts at a fixed clock time with its demo data, so "due today" is measured
        // from that moment; if it fails to start, the message carries its stderr.
        QVERIFY2(service.start(QStringLiteral("2026-03-01T08:00:00Z"), {"--demo"}),
                 qPrintable(service.stderrText()));

        ViewFixture v;
        MemorySecureStore secure;
        MemoryPreferences prefs;
        Api real(QString::fromStdString(service.base()), &secure, &prefs);
        // The screen's state talks to whatever Api is installed as the instance, so the real one
        // must be set before the view is shown; it is cleared again at the end.
        Api::setInstance(&real);
        const auto signedIn =
            finish(real.login(QStringLiteral("demo@orvi.test"), QStringLiteral("orvi-demo"), QString()));
        QVERIFY(signedIn->done && !signedIn->error);
        const auto dueBefore = finish(real.dueCards());
        QVERIFY(dueBefore->value);
        // The count the service reports before the screen opens is what the header, the grading
        // loop and the ring are all checked against.
        const int due = int(dueBefore->value->size());
        QVERIFY2(due >= 3, "the demo learner has cards due today");

        QVERIFY(v.show(QStringLiteral("qrc:/qt/qml/Orvi/Screens/review/ReviewScreen.qml"), 900, 820));
        // The screen exposes its ReviewScreenState through its "review" property.
        auto *review = v.root->property("review").value<ReviewScreenState *>();
        QTRY_VERIFY(!review->loading());
        QCOMPARE(review->cardCount(), due);
        QCOMPARE(review->subtitle(), QStringLiteral("%1 thẻ cần ôn hôm nay").arg(due));
        v.shoot("review_service_first");

        // Space turns each card, 4 grades it "easy", which the scheduler sends days ahead.
        for (int i = 0; i < due; ++i) {
            QTRY_VERIFY(review->hasCard() && !review->revealed());
            QTest::keyClick(&v.window, Qt::Key_Space);
            QVERIFY(review->revealed());
            QTest::keyClick(&v.window, Qt::Key_4);
            // The grade is posted to the service, and the count only rises once that answer comes
            // back, so the next pass must wait for it.
            QTRY_COMPARE(review->reviewed(), i + 1);
        }
        QTRY_VERIFY(!review->loading());
        QVERIFY(review->error().isEmpty());
        QVERIFY(v.find("reviewEmpty") && v.find("reviewEmpty")->isVisible());
        QVERIFY(v.find("confetti")->property("running").toBool());
        QCOMPARE(review->subtitle(), QStringLiteral("Bạn đã ôn hết hôm nay 🎉"));
        // After the reload that follows the last grade, the goal is the cards reviewed plus the
        // zero still due, which equals the starting count.
        QCOMPARE(review->ringDone(), due);
        QCOMPARE(review->ringGoal(), due);
        // Gives the confetti time to appear before the screenshot.
        QTest::qWait(250);
        v.shoot("review_service_done");

        // The service is asked directly, so its own schedule confirms that every graded card left
        // today's queue and was counted as reviewed.
        const auto dueAfter = finish(real.dueCards());
        QVERIFY(dueAfter->value);
        QCOMPARE(int(dueAfter->value->size()), 0);
        const auto stats = finish(real.stats());
        QVERIFY(stats->value);
        QCOMPARE((*stats->value)["dueToday"].get<int>(), 0);
        QCOMPARE((*stats->value)["reviewedToday"].get<int>(), due);
        Api::setInstance(nullptr);
    }
};

QTEST_MAIN(TestReviewService)
#include "tst_review_service.moc"
