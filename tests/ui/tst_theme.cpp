/*
 * Tests the theme layer. buildTheme must give the same ThemeData for the same brightness, with
 * brand colours replacing the generated roles. ZqColors blends between light and dark and keeps
 * its own colours when its partner is of another type or null. The zq and motion lookups return
 * colours and timings even for an empty ThemeData or a null pointer. reduced() zeroes durations
 * when motion is reduced, and glow() builds one shadow. A live Theme blends colours over several
 * frames when switching brightness, and switches at once under reduced motion.
 */
#include "theme.h"
#include "theme_data.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvi;
using namespace std::chrono_literals;

namespace {
class OtherExtension : public ThemeExtension {
public:
    // Always returns a new OtherExtension, whatever the arguments. Its only use is as a partner of
    // a foreign type.
    std::shared_ptr<const ThemeExtension> lerp(const ThemeExtension *, double) const override {
        return std::make_shared<OtherExtension>();
    }
};

QRgb role(const ThemeData &t, const char *name) {
    return t.scheme.value(QString::fromLatin1(name));
}
} // namespace

class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void brandRolesReplaceGenerated_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("argb");
        // Each brand role with its light and dark ARGB. Rows are tagged like "light primary".
        const struct {
            const char *name;
            QRgb light, dark;
        } rows[] = {{"primary", 0xFF14B8A6, 0xFFA5B4FC},
                    {"secondary", 0xFF0D9488, 0xFFC4B5FD},
                    {"tertiary", 0xFF06B6D4, 0xFFF0ABFC},
                    {"surface", 0xFFFFFFFF, 0xFF15152A},
                    {"error", 0xFFEF4444, 0xFFFB7185}};
        for (const auto &r : rows) {
            QTest::addRow("light %s", r.name) << false << QString(r.name) << uint(r.light);
            QTest::addRow("dark %s", r.name) << true << QString(r.name) << uint(r.dark);
        }
    }
    void brandRolesReplaceGenerated() {
        QFETCH(bool, dark);
        QFETCH(QString, name);
        QFETCH(uint, argb);
        const ThemeData t = buildTheme(dark ? Brightness::Dark : Brightness::Light);
        QCOMPARE(uint(t.scheme.value(name)), argb);
    }

    void themeIsPureAndComplete() {
        // Two separate builds must compare equal, so building depends only on the brightness.
        const ThemeData a = buildTheme(Brightness::Dark), b = buildTheme(Brightness::Dark);
        QCOMPARE(a.scheme, b.scheme);
        QCOMPARE(zq(&a).colors, zq(&b).colors);
        QCOMPARE(a.windowBackground, 0xFF0B0B14u);
        QCOMPARE(buildTheme(Brightness::Light).windowBackground, 0xFFF6F6FBu);
        // Generated roles are there and differ by brightness.
        QVERIFY(role(a, "surfaceContainerHighest") != 0);
        QVERIFY(role(a, "onSurface") != role(buildTheme(Brightness::Light), "onSurface"));
        // The motion timings come with the built theme, whose fast duration is 150 ms.
        QCOMPARE(motion(&a).fast, 150ms);
    }

    void zqLerp() {
        const ZqColors &light = ZqColors::light();
        const ZqColors &dark = ZqColors::dark();
        // lerp returns the base extension type. The cast checks that the result is a ZqColors. At
        // 0 it gives the light set and at 1 the dark set.
        auto at0 = std::dynamic_pointer_cast<const ZqColors>(light.lerp(&dark, 0));
        auto at1 = std::dynamic_pointer_cast<const ZqColors>(light.lerp(&dark, 1));
        QVERIFY(at0 && at1);
        QCOMPARE(at0->colors, light.colors);
        QCOMPARE(at1->colors, dark.colors);
        // Alpha blends too: hairline 0x1A282859 → 0x33FFFFFF.
        const QRgb half = light.blended(dark, 0.5).colors[ZqColors::Hairline];
        // Each channel blends with rounding half up: alpha (26 + 51 + 1) / 2 = 39 and red (40 +
        // 255 + 1) / 2 = 148.
        QCOMPARE(qAlpha(half), (0x1A + 0x33 + 1) / 2);
        QCOMPARE(qRed(half), (0x28 + 0xFF + 1) / 2);
        OtherExtension other;
        // A partner of another type leaves the light colours unchanged, and so does a null
        // partner.
        auto same = std::dynamic_pointer_cast<const ZqColors>(light.lerp(&other, 0.7));
        QCOMPARE(same->colors, light.colors);
        auto none = std::dynamic_pointer_cast<const ZqColors>(light.lerp(nullptr, 0.7));
        QCOMPARE(none->colors, light.colors);
    }

    void lookupsNeverEmpty() {
        ThemeData bare;
        // An empty ThemeData and a null pointer both give the same brand colour, 0xFF0D9488. The
        // dark theme gives its own.
        QCOMPARE(zq(&bare)[ZqColors::Brand], QColor::fromRgba(0xFF0D9488));
        QCOMPARE(zq(nullptr)[ZqColors::Brand], QColor::fromRgba(0xFF0D9488));
        QCOMPARE(motion(&bare).fast, 150ms);
        const ThemeData dark = buildTheme(Brightness::Dark);
        QCOMPARE(zq(&dark)[ZqColors::Brand], QColor::fromRgba(0xFFA5B4FC));
    }

    void reducedRule() {
        const MediaInfo on{true}, off{false};
        // MediaInfo carries the reduce-motion flag. When it is set, any duration becomes 0. A null
        // MediaInfo keeps the duration.
        QCOMPARE(reduced(460ms, &on), 0ms);
        QCOMPARE(reduced(460ms, &off), 460ms);
        QCOMPARE(reduced(900ms, nullptr), 900ms);
        Theme theme(nullptr);
        // The Theme object applies the same rule to a duration given in plain milliseconds.
        QCOMPARE(theme.reduced(150), 150);
        theme.setReducedMotion(true);
        QCOMPARE(theme.reduced(150), 0);
    }

    void glowShadow() {
        const auto g = glow(0.12);
        QCOMPARE(g.size(), size_t(1));
        QCOMPARE(g[0].color.rgb(), QColor::fromRgba(0xFF14B8A6).rgb());
        // Alpha is stored in 8 bits: 0.12 times 255 rounds to 31, and 31/255 is about 0.1216, so
        // the value is rounded before comparing to 12.
        QCOMPARE(qRound(g[0].color.alphaF() * 100), 12);
        QCOMPARE(g[0].dx, 0.0);
        QCOMPARE(g[0].dy, 10.0);
        QCOMPARE(g[0].blur, 30.0);
    }

    void switchAnimatesUnlessReduced() {
        Theme theme(nullptr);
        const QColor lightSurface = QColor::fromRgba(0xFFFFFFFF);
        const QColor darkSurface = QColor::fromRgba(0xFF15152A);
        auto surface = [&] { return theme.colors()->value("surface").value<QColor>(); };
        QCOMPARE(surface(), lightSurface);
        theme.setDark(true);
        // dark() changes at once, but the colours still show the light theme until the first
        // animation frame.
        QVERIFY(theme.dark());
        QCOMPARE(surface(), lightSurface); // nothing jumps before the first frame
        // Frames in between show blended colours, neither theme's own.
        QTRY_VERIFY_WITH_TIMEOUT(surface() != lightSurface && surface() != darkSurface, 1000);
        QTRY_COMPARE(surface(), darkSurface);
        QCOMPARE(theme.windowBackground(), QColor::fromRgba(0xFF0B0B14));
        QCOMPARE(theme.zq()->value("brand").value<QColor>(), QColor::fromRgba(0xFFA5B4FC));

        theme.setReducedMotion(true);
        // With reduced motion the switch completes within the setter, so the colours can be
        // checked with no wait.
        theme.setDark(false);
        // At once: no frame in between.
        QCOMPARE(surface(), lightSurface);
        QCOMPARE(theme.windowBackground(), QColor::fromRgba(0xFFF6F6FB));
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
