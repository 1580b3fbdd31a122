// A class test's time fields as the service sends them: the deadline, and the seconds left to it
// on the device's clock.
#include "class_json.h"

#include <QTest>
#include <limits>

using namespace orvi;
using namespace orvi::classes;

namespace {
constexpr qint64 kNow = 1'760'000'000'000; // epoch milliseconds
constexpr qint64 kEarliest = std::numeric_limits<qint64>::min();
constexpr qint64 kLatest = std::numeric_limits<qint64>::max();
} // namespace

class TestClassJson : public QObject {
    Q_OBJECT

private slots:
    void deadlineOf_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("present");
        QTest::addColumn<qint64>("deadline");
        QTest::newRow("integer") << QByteArray("1760000061000") << true << qint64(1760000061000);
        QTest::newRow("real: its whole part")
            << QByteArray("1760000059000.9") << true << qint64(1760000059000);
        QTest::newRow("negative real toward zero") << QByteArray("-1.5") << true << qint64(-1);
        QTest::newRow("earliest integer") << QByteArray("-9223372036854775808") << true << kEarliest;
        QTest::newRow("latest integer") << QByteArray("9223372036854775807") << true << kLatest;
        // Read as an integer it wrapped round to -1, a deadline long passed: the test was
        // submitted, empty, the moment it opened.
        QTest::newRow("beyond a 64-bit integer") << QByteArray("18446744073709551615") << false << qint64(0);
        QTest::newRow("just beyond") << QByteArray("9223372036854775808") << false << qint64(0);
        QTest::newRow("real beyond") << QByteArray("1e19") << false << qint64(0);
        QTest::newRow("text") << QByteArray(R"("1760000003000")") << false << qint64(0);
        QTest::newRow("boolean") << QByteArray("true") << false << qint64(0);
        QTest::newRow("null") << QByteArray("null") << false << qint64(0);
    }
    void deadlineOf() {
        QFETCH(QByteArray, value);
        QFETCH(bool, present);
        QFETCH(qint64, deadline);
        const auto read = classes::deadlineOf(Json::parse(value.toStdString()));
        QCOMPARE(read.has_value(), present);
        if (present) QCOMPARE(*read, deadline);
    }

    void secondsLeft_data() {
        QTest::addColumn<qint64>("deadline");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("seconds");
        QTest::newRow("61 s") << kNow + 61'000 << kNow << 61;
        QTest::newRow("60.5 s is 61") << kNow + 60'500 << kNow << 61;
        QTest::newRow("1 ms is 1 s") << kNow + 1 << kNow << 1;
        QTest::newRow("now") << kNow << kNow << 0;
        QTest::newRow("passed") << kNow - 90'000 << kNow << 0;
        QTest::newRow("past an int of seconds")
            << kNow + 3'000'000'000'000 << kNow << std::numeric_limits<int>::max();
        // The difference of these overflowed a 64-bit integer: the earliest deadline came out as
        // the longest countdown, the latest as one long passed.
        QTest::newRow("earliest deadline") << kEarliest << kNow << 0;
        QTest::newRow("latest deadline, clock before the epoch")
            << kLatest << -kNow << std::numeric_limits<int>::max();
        QTest::newRow("earliest clock") << kNow << kEarliest << std::numeric_limits<int>::max();
    }
    void secondsLeft() {
        QFETCH(qint64, deadline);
        QFETCH(qint64, now);
        QFETCH(int, seconds);
        QCOMPARE(classes::secondsLeft(deadline, now), seconds);
    }
};

QTEST_GUILESS_MAIN(TestClassJson)
#include "tst_class_json.moc"
