// The two algorithms the service must get exactly right, checked against published numbers.
#include "fsrs.h"
#include "totp.h"

#include <QtTest>

using namespace orvi::devserver;

Q_DECLARE_METATYPE(HmacAlg)

class TestDevserverUnits : public QObject {
    Q_OBJECT

private slots:
    void totpMatchesRfc6238Vectors_data();
    void totpMatchesRfc6238Vectors();
    void totpWindowIsOneStepEachSide();
    void fsrsFollowsReferenceImplementation();
    void forgottenCardReturnsWithinTenMinutes();
};

void TestDevserverUnits::totpMatchesRfc6238Vectors_data() {
    QTest::addColumn<qint64>("time");
    QTest::addColumn<HmacAlg>("alg");
    QTest::addColumn<QString>("expected");
    // RFC 6238 appendix B: 8-digit codes, one seed per hash.
    const struct {
        qint64 t;
        const char *sha1, *sha256, *sha512;
    } rows[] = {
        {59, "94287082", "46119246", "90693936"},         {1111111109, "07081804", "68084774", "25091201"},
        {1111111111, "14050471", "67062674", "99943326"}, {1234567890, "89005924", "91819424", "93441116"},
        {2000000000, "69279037", "90698825", "38618901"}, {20000000000, "65353130", "77737706", "47863826"},
    };
    for (const auto &r : rows) {
        QTest::addRow("sha1 %lld", r.t) << r.t << HmacAlg::Sha1 << r.sha1;
        QTest::addRow("sha256 %lld", r.t) << r.t << HmacAlg::Sha256 << r.sha256;
        QTest::addRow("sha512 %lld", r.t) << r.t << HmacAlg::Sha512 << r.sha512;
    }
}

void TestDevserverUnits::totpMatchesRfc6238Vectors() {
    QFETCH(qint64, time);
    QFETCH(HmacAlg, alg);
    QFETCH(QString, expected);
    const std::string seed = alg == HmacAlg::Sha1 ? "12345678901234567890"
                             : alg == HmacAlg::Sha256
                                 ? "12345678901234567890123456789012"
                                 : "1234567890123456789012345678901234567890123456789012345678901234";
    QCOMPARE(QString::fromStdString(totpAt(seed, time, 8, 30, alg)), expected);
}

void TestDevserverUnits::totpWindowIsOneStepEachSide() {
    const std::string key = "12345678901234567890";
    const std::int64_t now = 1710208800; // on a step boundary
    const std::int64_t step = totpStep(now);
    QCOMPARE(matchTotp(key, totpAt(key, now), now), std::optional<std::int64_t>(step));
    QCOMPARE(matchTotp(key, totpAt(key, now - 30), now), std::optional<std::int64_t>(step - 1));
    QCOMPARE(matchTotp(key, totpAt(key, now + 30), now), std::optional<std::int64_t>(step + 1));
    QVERIFY(!matchTotp(key, totpAt(key, now - 60), now));
    QVERIFY(!matchTotp(key, totpAt(key, now + 60), now));
    QVERIFY(!matchTotp(key, "12345", now));
    QVERIFY(!matchTotp(key, "12a456", now));
}

void TestDevserverUnits::fsrsFollowsReferenceImplementation() {
    // Memory states from the ts-fsrs 4.7 reference scheduler (FSRS-5 defaults, no fuzz) for
    // one card graded at whole-day gaps. The sequence stays in states where the reference
    // and this scheduler agree on the rule to apply (the reference keeps "ok" on a new card
    // in learning steps; here it graduates at once).
    const struct {
        int gapDays;
        Grade grade;
        double stability, difficulty;
    } steps[] = {
        {0, Grade::Easy, 15.691050, 3.224502},  {5, Grade::Good, 30.837657, 3.224502},
        {10, Grade::Hard, 37.303857, 4.318882}, {30, Grade::Good, 104.169636, 4.313848},
        {60, Grade::Again, 5.634485, 6.145694},
    };
    Fsrs fsrs;
    CardMemory card;
    std::int64_t t = 1710208800;
    for (const auto &s : steps) {
        t += s.gapDays * 86400;
        card = fsrs.review(card, s.grade, t);
        QVERIFY2(std::abs(card.stability - s.stability) < 1e-4,
                 qPrintable(QString("stability %1, expected %2").arg(card.stability).arg(s.stability)));
        QVERIFY2(std::abs(card.difficulty - s.difficulty) < 1e-4,
                 qPrintable(QString("difficulty %1, expected %2").arg(card.difficulty).arg(s.difficulty)));
    }
}

void TestDevserverUnits::forgottenCardReturnsWithinTenMinutes() {
    Fsrs fsrs;
    const std::int64_t t = 1710208800;
    for (CardState state : {CardState::New, CardState::Review}) {
        CardMemory card;
        if (state == CardState::Review) card = fsrs.review(card, Grade::Good, t - 5 * 86400);
        const CardMemory next = fsrs.review(card, Grade::Again, t);
        QVERIFY(next.due > t);
        QVERIFY(next.due < t + 600);
        const CardMemory passed = fsrs.review(card, Grade::Good, t);
        QVERIFY(passed.due >= t + 86400);
    }
}

QTEST_APPLESS_MAIN(TestDevserverUnits)
#include "tst_devserver_units.moc"
