/*
 * Checks how appearance overrides are read from the environment and laid over the system's
 * appearance. The three ORVI_ variables parse into an AppearanceValues whose fields are each
 * optional. The wrapper from withAppearanceOverrides passes on the system's values except where an
 * override is set, and emits changed only when the merged result changes. init and cleanup unset
 * all three variables, so each test starts from a clean environment and leaves none behind.
 */
#include "appearance_fake.h"
#include "appearance_overrides.h"
#include "appearance_test_print.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvi;

namespace {

// The order matches the scheme, reduced and scale columns, which overridesFromEnvironment sets by
// index.
const char *const kVariables[] = {"ORVI_COLOR_SCHEME", "ORVI_REDUCED_MOTION", "ORVI_TEXT_SCALE"};

void clearOverrides() {
    for (const char *name : kVariables)
        qunsetenv(name);
}

} // namespace

class TestAppearance : public QObject {
    Q_OBJECT
private slots:
    void init() { clearOverrides(); }
    void cleanup() { clearOverrides(); }

    void overridesFromEnvironment_data() {
        // A null QByteArray leaves the variable unset.
        QTest::addColumn<QByteArray>("scheme");
        QTest::addColumn<QByteArray>("reduced");
        QTest::addColumn<QByteArray>("scale");
        QTest::addColumn<AppearanceValues>("expected");
        // A default QByteArray is null, while QByteArray("") is empty but not null, so only the
        // null one leaves a variable unset and the "empty values" row really sets empty strings.
        const QByteArray unset;
        QTest::newRow("nothing set") << unset << unset << unset << AppearanceValues{};
        QTest::newRow("dark, reduced, larger") << QByteArray("dark") << QByteArray("1") << QByteArray("1.3")
                                               << AppearanceValues{true, true, 1.3};
        QTest::newRow("light, animated, double") << QByteArray("light") << QByteArray("0") << QByteArray("2")
                                                 << AppearanceValues{false, false, 2.0};
        QTest::newRow("one variable alone")
            << unset << unset << QByteArray("1.5") << AppearanceValues{std::nullopt, std::nullopt, 1.5};
        // Letter case and surrounding whitespace, a newline included, are ignored.
        QTest::newRow("case and blanks") << QByteArray(" DARK ") << QByteArray(" 1\n") << QByteArray(" 1.25 ")
                                         << AppearanceValues{true, true, 1.25};
        // The theme clamps; the override reports what it was given.
        QTest::newRow("scale below the theme's range")
            << unset << unset << QByteArray("0.8") << AppearanceValues{std::nullopt, std::nullopt, 0.8};
        QTest::newRow("empty values")
            << QByteArray("") << QByteArray("") << QByteArray("") << AppearanceValues{};
        // A value that does not parse leaves its field unset; only dark or light, 1 or 0, and a
        // positive finite decimal written with a dot are taken.
        QTest::newRow("unknown words")
            << QByteArray("blue") << QByteArray("yes") << QByteArray("big") << AppearanceValues{};
        QTest::newRow("near misses") << QByteArray("darker") << QByteArray("true") << QByteArray("1.3x")
                                     << AppearanceValues{};
        QTest::newRow("other numbers for the switch")
            << unset << QByteArray("2") << unset << AppearanceValues{};
        QTest::newRow("decimal comma") << unset << unset << QByteArray("1,3") << AppearanceValues{};
        QTest::newRow("zero scale") << unset << unset << QByteArray("0") << AppearanceValues{};
        QTest::newRow("negative scale") << unset << unset << QByteArray("-1.2") << AppearanceValues{};
        QTest::newRow("not a number") << unset << unset << QByteArray("nan") << AppearanceValues{};
        QTest::newRow("infinite scale") << unset << unset << QByteArray("inf") << AppearanceValues{};
    }
    void overridesFromEnvironment() {
        QFETCH(QByteArray, scheme);
        QFETCH(QByteArray, reduced);
        QFETCH(QByteArray, scale);
        QFETCH(AppearanceValues, expected);
        const QByteArray values[] = {scheme, reduced, scale};
        for (int i = 0; i < 3; ++i)
            if (!values[i].isNull()) qputenv(kVariables[i], values[i]);
        QCOMPARE(appearanceOverridesFromEnvironment(), expected);
    }

    void overridesReplaceOnlyTheirFields() {
        auto system = std::make_unique<FakeAppearance>(AppearanceValues{false, false, 1.5});
        auto *fake = system.get();
        // fake still points at the system appearance after the unique_ptr is moved away, so the
        // test can keep driving it.
        auto appearance = withAppearanceOverrides(std::move(system), {true, std::nullopt, std::nullopt});
        QCOMPARE(appearance->current(), (AppearanceValues{true, false, 1.5}));

        QSignalSpy spy(appearance.get(), &SystemAppearance::changed);
        fake->setDark(true);
        fake->setDark(false); // hidden by the override: the application sees nothing change
        QCOMPARE(spy.count(), 0);

        fake->setReducedMotion(true);
        // Reduced motion has no override, so the system's change shows through and emits once.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(appearance->current(), (AppearanceValues{true, true, 1.5}));

        fake->setValues({std::nullopt, std::nullopt, std::nullopt}); // the system stops saying
        // Reduced motion and scale, which the system no longer gives, change the merged result, so
        // a second signal comes even though dark stays true from the override.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(appearance->current(), (AppearanceValues{true, std::nullopt, std::nullopt}));
    }

    void withoutOverridesChangesPassThrough() {
        auto system = std::make_unique<FakeAppearance>();
        auto *fake = system.get();
        auto appearance = withAppearanceOverrides(std::move(system), {});
        QSignalSpy spy(appearance.get(), &SystemAppearance::changed);
        fake->setTextScale(1.25);
        // Setting the same scale again emits nothing more.
        fake->setTextScale(1.25);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(appearance->current(), (AppearanceValues{std::nullopt, std::nullopt, 1.25}));
    }

    void factoryAppliesTheEnvironment() {
        // Whatever this machine's desktop says, the overrides win.
        qputenv("ORVI_COLOR_SCHEME", "dark");
        qputenv("ORVI_REDUCED_MOTION", "1");
        qputenv("ORVI_TEXT_SCALE", "1.4");
        QCOMPARE(makeSystemAppearance()->current(), (AppearanceValues{true, true, 1.4}));
        qputenv("ORVI_COLOR_SCHEME", "light");
        qputenv("ORVI_REDUCED_MOTION", "0");
        qputenv("ORVI_TEXT_SCALE", "0.9");
        // Each call reads the environment afresh, and 0.9 is reported as given even though it is
        // below the theme's range.
        QCOMPARE(makeSystemAppearance()->current(), (AppearanceValues{false, false, 0.9}));
    }
};

QTEST_GUILESS_MAIN(TestAppearance)
#include "tst_appearance.moc"
