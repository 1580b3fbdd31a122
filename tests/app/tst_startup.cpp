/*
 * Tests the startup helpers: waitAtMost, which waits on a coroutine task up to a limit and reports
 * whether it ended in time, counting a thrown exception as ended; the kStartupWait constant;
 * useApplicationLocale; and text-scale clamping in both clampTextScale and Theme. The three
 * coroutines at the top stand in for a step that hangs, one that finishes after a delay and sets a
 * flag, and one that throws at once.
 */
#include "startup.h"
#include "theme.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QLocale>
#include <QQmlEngine>
#include <QTest>
#include <QTimer>

using namespace orvi;
using namespace std::chrono_literals;

namespace {
// An hour-long timer, which never fires within a test run.
QCoro::Task<> never() {
    QTimer timer;
    timer.start(1h);
    co_await timer;
}
QCoro::Task<> after(std::chrono::milliseconds ms, bool *finished) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
    *finished = true;
}
QCoro::Task<> failing() {
    throw std::runtime_error("window manager gone");
    co_return;
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void waitsAreSixSeconds() { QCOMPARE(kStartupWait, 6000ms); }

    void hangingStepDelaysByTheLimitOnly() {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!waitAtMost(never(), 100ms));
        // A loose bound: the wait itself is 100 ms, and anything under 5 s shows that the hung
        // step was not awaited.
        QVERIFY(clock.elapsed() < 5000);
    }

    void lateStepIsNotCancelled() {
        bool finished = false;
        // Timing out returns false but leaves the task running, so it still sets the flag later
        // within QTRY_VERIFY's timeout.
        QVERIFY(!waitAtMost(after(150ms, &finished), 20ms));
        QVERIFY(!finished);
        QTRY_VERIFY(finished); // it goes on in the background
    }

    void quickAndFailingStepsEndTheWait() {
        bool finished = false;
        QVERIFY(waitAtMost(after(10ms, &finished), 5s));
        QVERIFY(finished);
        QVERIFY(waitAtMost(failing(), 5s));
    }

    void localeIsUsEnglishOnAVietnameseSystem() {
        // A Vietnamese default locale formats 5.0 with a comma. useApplicationLocale must switch
        // to US English number formats, for C++ and for QML's Qt.locale() alike.
        QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam));
        QCOMPARE(QLocale().toString(5.0, 'f', 1), QStringLiteral("5,0")); // the fault it prevents
        useApplicationLocale();
        QCOMPARE(QLocale().toString(5.0, 'f', 1), QStringLiteral("5.0"));
        QCOMPARE(QLocale().toString(12500), QStringLiteral("12,500"));
        // Views format through the same default.
        QQmlEngine js;
        QCOMPARE(js.evaluate(QStringLiteral("Number(5).toLocaleString(Qt.locale(), 'f', 1)")).toString(),
                 QStringLiteral("5.0"));
    }

    // The expected range is 1.0 to 1.8, with NaN treated as 1.0. Roles scale from base sizes of 14
    // and 32 px and are rounded: at 1.3 they become 18 (18.2) and 42 (41.6).
    void textScaleIsClamped_data() {
        QTest::addColumn<double>("system");
        QTest::addColumn<double>("applied");
        QTest::newRow("0.8 raised") << 0.8 << 1.0;
        QTest::newRow("2.0 lowered") << 2.0 << 1.8;
        QTest::newRow("1.3 kept") << 1.3 << 1.3;
        QTest::newRow("nan") << qQNaN() << 1.0;
    }
    void textScaleIsClamped() {
        QFETCH(double, system);
        QFETCH(double, applied);
        QCOMPARE(clampTextScale(system), applied);
        Theme theme(nullptr);
        theme.setSystemTextScale(system);
        QCOMPARE(theme.textScale(), applied);
        // Every role of the type scale follows it.
        QCOMPARE(theme.type()->value("bodyMedium").value<QFont>().pixelSize(), qRound(14 * applied));
        QCOMPARE(theme.type()->value("displaySmall").value<QFont>().pixelSize(), qRound(32 * applied));
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
