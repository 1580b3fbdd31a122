// Holds the colour code to the reference library's answers, recorded in scheme_fixture.json.
#include "ui/color/contrast.h"
#include "ui/color/hct.h"
#include "ui/color/scheme.h"
#include "ui/color/tonal_palette.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include <cmath>

using namespace orvi::color;

namespace {

// Reads the fixture string as a base-16 number. An unparseable entry stops the whole run through
// qFatal, so a broken fixture cannot pass as colour 0.
uint32_t argbOf(const QJsonValue &value) {
    bool ok = false;
    const uint32_t argb = value.toString().toUInt(&ok, 16);
    if (!ok) qFatal("bad colour in fixture: %s", qPrintable(value.toString()));
    return argb;
}

// Pads to eight hex digits and upper-cases the whole string, the x included, so 0xFF00 prints as
// 0X0000FF00. Failures then show colours in a fixed width, and equal strings mean equal values.
QString hex(uint32_t argb) {
    return QStringLiteral("0x%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

// Shortest way round the circle, in degrees.
double hueDistance(double a, double b) {
    // fmod folds differences above one turn, and the min takes the shorter arc: 350 and 10 give
    // 340, then min(340, 20) = 20.
    const double d = std::fmod(std::abs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

} // namespace

// initTestCase loads the fixture once. Each *_data slot turns one of its tables into rows, and the
// matching test slot runs once per row.
class TestColorScheme : public QObject {
    Q_OBJECT

private:
    // Filled by initTestCase before any other slot runs. Every data slot reads its table from
    // here.
    QJsonObject m_fixture;

    // A missing or non-array key gives an empty array. Only "schemes" is checked for emptiness, so
    // any other table that is absent yields zero rows and no failure.
    QJsonArray table(const char *name) const { return m_fixture.value(QLatin1String(name)).toArray(); }

private slots:
    void initTestCase() {
        QFile file(QStringLiteral(ORVI_COLOR_FIXTURE));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
        // Invalid JSON gives a null document whose object() is empty, so the check below catches a
        // malformed file as well as an empty one.
        m_fixture = QJsonDocument::fromJson(file.readAll()).object();
        QVERIFY(!table("schemes").isEmpty());
    }

    // Our role set is the reference's: nothing missing, nothing extra, names spelled alike.
    void roleNamesMatchReference() {
        // Names are taken from the first scheme only. schemeRoles fails on any unknown key in the
        // other schemes.
        const QJsonObject roles = table("schemes").first().toObject().value("roles").toObject();
        QStringList unknown;
        // An empty optional means the reference lists a role that the code does not produce.
        for (const QString &name : roles.keys())
            if (!roleFromName(name.toStdString())) unknown << name;
        QVERIFY2(unknown.isEmpty(), qPrintable("not generated: " + unknown.join(", ")));

        QStringList missing;
        // The reverse direction: every role the code produces must appear in the reference, and
        // its name must map back to the same role.
        for (Role role : allRoles()) {
            // Built from data() and size() rather than a C string, so the name needs no
            // terminating zero.
            const QString name = QString::fromUtf8(roleName(role).data(), qsizetype(roleName(role).size()));
            if (!roles.contains(name)) missing << name;
            QCOMPARE(roleFromName(roleName(role)), std::optional<Role>(role));
        }
        QVERIFY2(missing.isEmpty(), qPrintable("not in the reference: " + missing.join(", ")));
        // A near-miss name must give nullopt rather than matching a role by prefix.
        QCOMPARE(roleFromName("primaryish"), std::nullopt);
    }

    void schemeRoles_data() {
        QTest::addColumn<uint>("seed");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QJsonObject>("expected");
        for (const QJsonValue &entry : table("schemes")) {
            const QJsonObject scheme = entry.toObject();
            const bool dark = scheme.value("dark").toBool();
            // Row tags look like "<seed as written in the fixture> dark" or "<seed> light".
            const QString tag = scheme.value("seed").toString() + (dark ? " dark" : " light");
            QTest::newRow(qPrintable(tag))
                << uint(argbOf(scheme.value("seed"))) << dark << scheme.value("roles").toObject();
        }
    }

    // Every role, exact ARGB: the theme's colours are the contract.
    void schemeRoles() {
        QFETCH(uint, seed);
        QFETCH(bool, dark);
        QFETCH(QJsonObject, expected);
        // Builds the full scheme from the row's seed and brightness, then compares it with the
        // fixture.
        const Scheme scheme = tonalSpot(seed, dark);
        QStringList wrong;
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            const auto role = roleFromName(it.key().toStdString());
            QVERIFY2(role, qPrintable(it.key()));
            const uint32_t want = argbOf(it.value());
            // Mismatches are collected rather than failing at the first one, so one message lists
            // every wrong role with the actual and expected values.
            if (scheme[*role] != want)
                wrong << QStringLiteral("%1 %2 != %3").arg(it.key(), hex(scheme[*role]), hex(want));
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
    }

    void hctFromArgb_data() {
        QTest::addColumn<uint>("argb");
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::addColumn<double>("tone");
        for (const QJsonValue &entry : table("hct_from_argb")) {
            const QJsonObject row = entry.toObject();
            QTest::newRow(qPrintable(row.value("argb").toString()))
                << uint(argbOf(row.value("argb"))) << row.value("hue").toDouble()
                << row.value("chroma").toDouble() << row.value("tone").toDouble();
        }
    }

    void hctFromArgb() {
        QFETCH(uint, argb);
        QFETCH(double, hue);
        QFETCH(double, chroma);
        QFETCH(double, tone);
        const Hct hct = Hct::fromArgb(argb);
        // The round trip must be exact, with no tolerance on the ARGB.
        QCOMPARE(hct.toArgb(), argb);
        // Hue means nothing without chroma, so it is only compared where there is some.
        if (chroma > 1e-6)
            QVERIFY2(hueDistance(hct.hue(), hue) < 1e-9, qPrintable(QString::number(hct.hue(), 'g', 17)));
        // Hue is compared above only when chroma exceeds 1e-6. Chroma and tone are always
        // compared. On failure the value is printed with 17 significant digits, enough to tell
        // apart any two doubles.
        QVERIFY2(std::abs(hct.chroma() - chroma) < 1e-9, qPrintable(QString::number(hct.chroma(), 'g', 17)));
        QVERIFY2(std::abs(hct.tone() - tone) < 1e-9, qPrintable(QString::number(hct.tone(), 'g', 17)));
    }

    void hctSolve_data() {
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::addColumn<double>("tone");
        QTest::addColumn<uint>("argb");
        for (const QJsonValue &entry : table("hct_solve")) {
            const QJsonObject row = entry.toObject();
            const double hue = row.value("hue").toDouble();
            const double chroma = row.value("chroma").toDouble();
            const double tone = row.value("tone").toDouble();
            QTest::newRow(qPrintable(QStringLiteral("h%1 c%2 t%3").arg(hue).arg(chroma).arg(tone)))
                << hue << chroma << tone << uint(argbOf(row.value("argb")));
        }
    }

    // Both of the solver's ways: the requested chroma where it fits, the gamut's edge where it does not.
    void hctSolve() {
        QFETCH(double, hue);
        QFETCH(double, chroma);
        QFETCH(double, tone);
        QFETCH(uint, argb);
        // Compared as hex strings, so a failure shows both colours readably. The match must be
        // exact.
        QCOMPARE(hex(Hct::from(hue, chroma, tone).toArgb()), hex(argb));
    }

    void keyColor_data() {
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::addColumn<uint>("argb");
        for (const QJsonValue &entry : table("key_colors")) {
            const QJsonObject row = entry.toObject();
            const double hue = row.value("hue").toDouble();
            const double chroma = row.value("chroma").toDouble();
            QTest::newRow(qPrintable(QStringLiteral("h%1 c%2").arg(hue).arg(chroma)))
                << hue << chroma << uint(argbOf(row.value("argb")));
        }
    }

    void keyColor() {
        QFETCH(double, hue);
        QFETCH(double, chroma);
        QFETCH(uint, argb);
        // Builds the palette from hue and chroma, then compares the ARGB of its key colour
        // exactly.
        QCOMPARE(hex(TonalPalette::fromHueAndChroma(hue, chroma).keyColor().toArgb()), hex(argb));
    }

    void contrast_data() {
        QTest::addColumn<double>("tone");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("lighter");
        QTest::addColumn<double>("darker");
        QTest::addColumn<double>("foreground");
        for (const QJsonValue &entry : table("contrast")) {
            const QJsonObject row = entry.toObject();
            const double tone = row.value("tone").toDouble();
            const double ratio = row.value("ratio").toDouble();
            QTest::newRow(qPrintable(QStringLiteral("t%1 r%2").arg(tone).arg(ratio)))
                << tone << ratio << row.value("lighter").toDouble() << row.value("darker").toDouble()
                << row.value("foreground").toDouble();
        }
    }

    void contrast() {
        QFETCH(double, tone);
        QFETCH(double, ratio);
        QFETCH(double, lighter);
        QFETCH(double, darker);
        QFETCH(double, foreground);
        // Each tone is compared to within 1e-9 of the fixture. The function is called a second
        // time only to print its value on failure.
        constexpr double kTolerance = 1e-9;
        QVERIFY2(std::abs(lighterTone(tone, ratio) - lighter) < kTolerance,
                 qPrintable(QString::number(lighterTone(tone, ratio), 'g', 17)));
        QVERIFY2(std::abs(darkerTone(tone, ratio) - darker) < kTolerance,
                 qPrintable(QString::number(darkerTone(tone, ratio), 'g', 17)));
        QVERIFY2(std::abs(foregroundTone(tone, ratio) - foreground) < kTolerance,
                 qPrintable(QString::number(foregroundTone(tone, ratio), 'g', 17)));
    }
};

QTEST_APPLESS_MAIN(TestColorScheme)
#include "tst_color_scheme.moc"
