// The two algorithms the service must get exactly right, checked against published numbers.
#include "database.h"
#include "fsrs.h"
#include "glossary.h"
#include "http_util.h"
#include "speech.h"
#include "text_fold.h"
#include "totp.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <limits>
#include <set>

using namespace orvi::devserver;

// Registers HmacAlg with Qt's meta-type system, which QTest::addColumn and QFETCH need in order to
// carry it as a data column.
Q_DECLARE_METATYPE(HmacAlg)

class TestDevserverUnits : public QObject {
    Q_OBJECT

private slots:
    void totpMatchesRfc6238Vectors_data();
    void totpMatchesRfc6238Vectors();
    void totpWindowIsOneStepEachSide();
    void fsrsFollowsReferenceImplementation();
    void forgottenCardReturnsWithinTenMinutes();
    void intervalIsClampedBeforeConversion_data();
    void intervalIsClampedBeforeConversion();
    void glossaryFileIsWellFormed();
    void termKeysFoldUnicodeCase_data();
    void termKeysFoldUnicodeCase();
    void utf8CheckAgreesWithTheJsonWriter_data();
    void utf8CheckAgreesWithTheJsonWriter();
    void migrationRekeysWordsAndKeepsThemAll();
    void fullDatabaseSaysSo();
    void speechChildGetsNoDescriptors();
    void speechChildHasADeadline();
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
    // Each time gives three rows, one per hash, so the six times make eighteen cases named by hash
    // and time.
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
    // Each hash gets the ASCII digits repeated to its own output length: 20 bytes for SHA-1, 32
    // for SHA-256 and 64 for SHA-512.
    const std::string seed = alg == HmacAlg::Sha1 ? "12345678901234567890"
                             : alg == HmacAlg::Sha256
                                 ? "12345678901234567890123456789012"
                                 : "1234567890123456789012345678901234567890123456789012345678901234";
    QCOMPARE(QString::fromStdString(totpAt(seed, time, 8, 30, alg)), expected);
}

void TestDevserverUnits::totpWindowIsOneStepEachSide() {
    const std::string key = "12345678901234567890";
    // 1710208800 is 30 × 57006960, so codes made at now ± 30 and now ± 60 fall wholly inside
    // neighbouring steps instead of straddling an edge.
    const std::int64_t now = 1710208800; // on a step boundary
    const std::int64_t step = totpStep(now);
    // matchTotp returns the step that a code belongs to, not just a yes or no, so each accepted
    // neighbour is checked against its own step number.
    QCOMPARE(matchTotp(key, totpAt(key, now), now), std::optional<std::int64_t>(step));
    QCOMPARE(matchTotp(key, totpAt(key, now - 30), now), std::optional<std::int64_t>(step - 1));
    QCOMPARE(matchTotp(key, totpAt(key, now + 30), now), std::optional<std::int64_t>(step + 1));
    // A code two steps away on either side is outside the window and gives no match.
    QVERIFY(!matchTotp(key, totpAt(key, now - 60), now));
    QVERIFY(!matchTotp(key, totpAt(key, now + 60), now));
    // A code of the wrong length, or one with a non-digit, is refused rather than compared.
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
    // The card's clock only moves forward, and each gap is added before its review, so the reviews
    // fall on days 0, 5, 15, 45 and 105.
    std::int64_t t = 1710208800;
    for (const auto &s : steps) {
        t += s.gapDays * 86400;
        // Each review takes the previous memory state as input, so an error early in the sequence
        // carries into every later row.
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
        // A Good review five days before t puts the card through its first review, so the Again at
        // t lapses a card that has already graduated.
        if (state == CardState::Review) card = fsrs.review(card, Grade::Good, t - 5 * 86400);
        // Both grades start from the same card, so each outcome is measured from the same prior
        // state.
        const CardMemory next = fsrs.review(card, Grade::Again, t);
        QVERIFY(next.due > t);
        // 600 seconds is the ten-minute bound: a forgotten card comes back strictly after now and
        // within that time.
        QVERIFY(next.due < t + 600);
        const CardMemory passed = fsrs.review(card, Grade::Good, t);
        QVERIFY(passed.due >= t + 86400);
    }
}

void TestDevserverUnits::intervalIsClampedBeforeConversion_data() {
    QTest::addColumn<double>("stability");
    QTest::addColumn<int>("days");
    QTest::newRow("ordinary") << 10.0 << 10;
    QTest::newRow("just past a century") << 36600.0 << 36500;
    // 3e9 is beyond int's maximum of 2147483647, and converting an out-of-range double to int is
    // undefined behaviour, so the clamp must come first.
    QTest::newRow("past the range of int") << 3e9 << 36500;
    QTest::newRow("huge") << 1e300 << 36500;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 36500;
    // NaN fails every comparison, and this row requires it to land on the lower bound of 1 day,
    // not the upper one.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1;
    QTest::newRow("tiny") << 0.01 << 1;
}

void TestDevserverUnits::intervalIsClampedBeforeConversion() {
    QFETCH(double, stability);
    QFETCH(int, days);
    QCOMPARE(Fsrs().intervalDays(stability), days);
}

void TestDevserverUnits::glossaryFileIsWellFormed() {
    // A typo in the data file (a missing tab, an unknown part of speech, a repeated line)
    // silently loses a word, so every line is checked here.
    const std::set<std::string> codes = {"n", "v", "adj", "adv", "prep", "pron", "conj", "det", "int", "phr"};
    std::set<std::string> seen;
    const std::string_view tsv = embeddedGlossaryTsv();
    size_t pos = 0;
    int lineNo = 0;
    while (pos < tsv.size()) {
        // A last line with no newline is still read: npos becomes the end, and pos then steps past
        // it so the loop stops.
        size_t end = tsv.find('\n', pos);
        if (end == std::string_view::npos) end = tsv.size();
        const std::string line(tsv.substr(pos, end - pos));
        pos = end + 1;
        // lineNo also counts skipped lines, so messages give each line's position in the file.
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        const QStringList fields = QString::fromStdString(line).split('\t');
        QVERIFY2(fields.size() == 3, qPrintable(QString("line %1: %2").arg(lineNo).arg(line.c_str())));
        const std::string term = fields[0].toStdString();
        // The stored term must already be in normalized form, so a lookup that normalizes its
        // input finds it unchanged.
        QVERIFY2(Glossary::normalize(term) == term,
                 qPrintable(QString("line %1: term not normalized").arg(lineNo)));
        QVERIFY2(codes.count(fields[1].toStdString()),
                 qPrintable(QString("line %1: pos %2").arg(lineNo).arg(fields[1])));
        QVERIFY2(!fields[2].trimmed().isEmpty() && isValidUtf8(fields[2].toStdString()),
                 qPrintable(QString("line %1: meaning").arg(lineNo)));
        // Uniqueness is on term and part of speech together, so a word may appear once as a noun
        // and once as a verb, but never twice as either.
        QVERIFY2(seen.insert(term + "\t" + fields[1].toStdString()).second,
                 qPrintable(QString("line %1: repeated %2").arg(lineNo).arg(fields[0])));
    }
    QVERIFY(Glossary::embedded().size() >= 1500);
    QCOMPARE(QString::fromStdString(Glossary::embedded().meaningFor("water", "n")), QString("nước"));
}

void TestDevserverUnits::termKeysFoldUnicodeCase_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("key");
    QTest::newRow("ASCII") << " Apple  PIE "
                           << "apple pie";
    QTest::newRow("Vietnamese capitals") << "ĐƯỜNG Phố"
                                         << "đường phố";
    // A base letter followed by a combining accent must give the same key as the precomposed
    // letter.
    QTest::newRow("decomposed") << "E\u0301cole"
                                << "école";
    QTest::newRow("sharp s") << "STRASSE"
                             << "strasse";
    QTest::newRow("sharp s, lower") << "straße"
                                    << "strasse";
    QTest::newRow("soft hyphen dropped") << "co\u00adoperate"
                                         << "cooperate";
    // Folding rather than lower-casing: the final capital sigma becomes σ, not the word-final ς.
    QTest::newRow("Greek final sigma") << "ΣΟΦΟΣ"
                                       << "σοφοσ";
}

void TestDevserverUnits::termKeysFoldUnicodeCase() {
    QFETCH(QString, term);
    QFETCH(QString, key);
    QCOMPARE(QString::fromStdString(termKey(term.toStdString())), key);
}

void TestDevserverUnits::utf8CheckAgreesWithTheJsonWriter_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ASCII") << QByteArray("word") << true;
    QTest::newRow("Vietnamese") << QByteArray("Ti\xE1\xBA\xBFng") << true;
    QTest::newRow("U+0800, the first of three bytes") << QByteArray("\xE0\xA0\x80") << true;
    QTest::newRow("U+10FFFF, the last") << QByteArray("\xF4\x8F\xBF\xBF") << true;
    QTest::newRow("emoji") << QByteArray("\xF0\x9F\x98\x80") << true;
    // Found by the writing checker's fuzzer: U+0650 written in three bytes.
    QTest::newRow("overlong, three bytes") << QByteArray("Ca\xE0\x99\x90"
                                                         "A")
                                           << false;
    // Overlong forms, UTF-16 surrogates, code points past U+10FFFF, sequences cut short and stray
    // continuation bytes all fall outside UTF-8 and must be refused.
    QTest::newRow("overlong, two bytes") << QByteArray("\xC0\xAE") << false;
    QTest::newRow("overlong, four bytes") << QByteArray("\xF0\x8F\xBF\xBF") << false;
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80") << false;
    QTest::newRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << false;
    QTest::newRow("cut short") << QByteArray("\xE2\x82") << false;
    QTest::newRow("lone continuation") << QByteArray("\x80") << false;
}

void TestDevserverUnits::utf8CheckAgreesWithTheJsonWriter() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    const std::string text = bytes.toStdString();
    QCOMPARE(isValidUtf8(text), valid);
    // What the check lets through must be writable into an answer, and the reverse.
    bool writable = true;
    // dump() throws a nlohmann::json exception when a string is not valid UTF-8, so a failed dump
    // marks the bytes as unwritable.
    try {
        Json(text).dump();
    } catch (const nlohmann::json::exception &) {
        writable = false;
    }
    // Because both answers must match, the check neither refuses text the writer accepts nor lets
    // through text that would break serializing an answer.
    QCOMPARE(writable, valid);
}

void TestDevserverUnits::fullDatabaseSaysSo() {
    // A page limit stands in for a full disk: SQLite reports both as SQLITE_FULL.
    QTemporaryDir dir;
    Database db((dir.path() + "/orvi.sqlite3").toStdString());
    db.migrate();
    auto c = db.acquire();
    c->exec("CREATE TABLE filler(x BLOB)");
    // At SQLite's default 4096-byte page size, 64 pages hold 256 KiB, far less than the thousand
    // 4096-byte blobs inserted below.
    c->exec("PRAGMA max_page_count = 64");
    bool full = false;
    // The loop ends through the throw; reaching a thousand rows without one leaves full false and
    // fails the check.
    try {
        for (int i = 0; i < 1000; ++i)
            c->prepare("INSERT INTO filler VALUES (?)").bindBlob(1, std::string(4096, 'x')).run();
    } catch (const StorageFull &) {
        full = true;
    }
    QVERIFY(full);
    // Statements run through exec() say so too.
    full = false;
    try {
        // The table is already full, so copying its rows into itself needs more pages than remain.
        c->exec("INSERT INTO filler SELECT x FROM filler");
    } catch (const StorageFull &) {
        full = true;
    }
    QVERIFY(full);
    // 507 is HTTP Insufficient Storage, and the error code sent with it must name the same
    // condition.
    QCOMPARE(QString::fromStdString(errorCodeForStatus(507)), QStringLiteral("storage_full"));
}

void TestDevserverUnits::migrationRekeysWordsAndKeepsThemAll() {
    // Before Unicode folding, "école" and "École" could be saved as two words; the new keys
    // would collide, and the migration must keep both.
    QTemporaryDir dir;
    const std::string file = (dir.path() + "/orvi.sqlite3").toStdString();
    {
        Database db(file);
        // The schema is brought only to version 2, so the rows below can be written with their
        // keys as typed.
        db.migrate(2);
        auto c = db.acquire();
        c->exec("INSERT INTO users(id, email, password_hash, created_at) VALUES (1, 'a@orvi.test', 'x', 0)");
        c->exec("INSERT INTO tokens(hash, user_id, created_at) VALUES (x'01', 1, 1700000000)");
        // 'école' and 'École' both fold to 'école', so re-keying every row would make these two
        // collide.
        c->exec("INSERT INTO vocab(user_id, term, term_key, source_type, created_at) VALUES "
                "(1, 'école', 'école', 'manual', 0), (1, 'École', 'École', 'manual', 0), "
                "(1, 'ĐƯỜNG', 'ĐƯỜNG', 'manual', 0)");
    }
    Database db(file);
    db.migrate();
    auto c = db.acquire();
    auto st = c->prepare("SELECT term, term_key FROM vocab ORDER BY id");
    QStringList rows;
    while (st.step())
        rows << QString::fromStdString(st.text(0) + "=" + st.text(1));
    // The colliding row keeps its old key, so no word is dropped or merged, while ĐƯỜNG, which
    // clashes with nothing, gets its folded key.
    QCOMPARE(rows, (QStringList{"école=école", "École=École", "ĐƯỜNG=đường"}));
    auto tokens = c->prepare("SELECT last_used_at FROM tokens");
    QVERIFY(tokens.step());
    QCOMPARE(tokens.int64(0), 1700000000); // counted from its issue
}

namespace {

// A stand-in for the service binary in the speech child's place: `script` runs with the
// child's arguments (speak --out FILE -- TEXT).
QString fakeSpeaker(const QTemporaryDir &dir, const QByteArray &script) {
    const QString path = dir.path() + "/speaker.sh";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write("#!/bin/sh\n" + script);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

void TestDevserverUnits::speechChildGetsNoDescriptors() {
    QTemporaryDir dir;
    // A descriptor without close-on-exec, as the library's accepted sockets are.
    const int inherited = ::open("/dev/null", O_RDONLY);
    // A number above 2 is not stdin, stdout or stderr, which the child gets in any case.
    QVERIFY(inherited > 2);
    qputenv("ORVI_TEST_FD", QByteArray::number(inherited));
    const QString speaker =
        fakeSpeaker(dir, R"(if [ -e /proc/$$/fd/$ORVI_TEST_FD ]; then r=inherited; else r=closed; fi
if [ -t 0 ] || ! [ -c /proc/$$/fd/0 ]; then r="$r, odd stdin"; fi
echo "$r" > "$3"
)");
    const std::filesystem::path out = (dir.path() + "/clip.wav").toStdString();
    const bool ok = synthesizeInChild(speaker.toStdString(), "book", out);
    ::close(inherited);
    QVERIFY(ok);
    QFile result(QString::fromStdString(out.string()));
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll().trimmed(), QByteArray("closed"));
}

void TestDevserverUnits::speechChildHasADeadline() {
    QTemporaryDir dir;
    const QString pidFile = dir.path() + "/child.pid";
    // exec keeps the shell's process id, so the pid written out belongs to the sleep that the
    // deadline must stop.
    const QString speaker = fakeSpeaker(dir, "echo $$ > " + pidFile.toUtf8() + "\nexec sleep 60\n");
    const std::filesystem::path out = (dir.path() + "/clip.wav").toStdString();
    QVERIFY(!synthesizeInChild(speaker.toStdString(), "book", out, std::chrono::milliseconds(300)));
    QFile f(pidFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const pid_t child = f.readAll().trimmed().toInt();
    QVERIFY(child > 0);
    // kill with signal 0 only checks whether the process exists; -1 means it is gone, whereas an
    // unreaped zombie would still count as existing.
    QCOMPARE(::kill(child, 0), -1); // killed and reaped, not left running
    QVERIFY(!std::filesystem::exists(out));
    QCOMPARE(QDir(dir.path()).entryList({"clip.wav*"}, QDir::Files), QStringList());
}

QTEST_APPLESS_MAIN(TestDevserverUnits)
#include "tst_devserver_units.moc"
