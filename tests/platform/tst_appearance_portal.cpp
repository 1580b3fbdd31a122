/*
 * Runs PortalAppearance against a fake desktop settings portal, served on a second session-bus
 * connection from its own thread, so calls cross the bus as they would to another process.
 * FakePortal owns that connection and thread and registers a FakePortalSettings object under the
 * portal's path and service name. Tests seed its settings, push SettingChanged signals through
 * change(), or hold every read until letGo() answers them. Each test builds the portal before or
 * after the PortalAppearance under test. It then waits for settled, changed or a polled value
 * before comparing current().
 */
#include "appearance.h"
#include "appearance_portal.h"
#include "appearance_test_print.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace orvi;

namespace {

// The service, object path and interface the reader is expected to call; the fake registers under
// exactly these so the reader finds it on the session bus.
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kGnome = QStringLiteral("org.gnome.desktop.interface");
// Error name and text sent back for a setting the map lacks, both from lookup and when letGo
// answers held calls.
const QString kNotFound = QStringLiteral("org.freedesktop.portal.Error.NotFound");
const QString kNotFoundText = QStringLiteral("Requested setting not found");

// Settings as "group key" -> value.
using Settings = QMap<QString, QVariant>;
// Builds the map key by joining group and key with one space, e.g. at(kGnome, "color-scheme")
// gives "org.gnome.desktop.interface color-scheme"; set, lookup and letGo all use it, so stored
// and looked-up keys agree.
QString at(const QString &group, const QString &key) {
    return group + QLatin1Char(' ') + key;
}

// Held: the portal keeps every answer back until it is let go (a desktop still starting, or hung).
enum class PortalVersion { WithReadOne, ReadOnly, Held };

} // namespace

// Registered so PortalVersion can be a QTest data column in initialRead_data.
Q_DECLARE_METATYPE(PortalVersion)

// The portal's Settings interface as xdg-desktop-portal answers it: Read wraps the value in a
// second variant, ReadOne (version 2) does not, an unknown setting is an error.
class FakePortalSettings : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    // The version and settings are read and changed under m_mutex, because the slots run on the
    // portal thread while tests call set, heldCount and letGo from the test thread.
    FakePortalSettings(Settings settings, PortalVersion version) : m_settings(settings), m_version(version) {}
    void set(const QString &group, const QString &key, const QVariant &value) {
        QMutexLocker lock(&m_mutex);
        m_settings.insert(at(group, key), value);
    }
    // slowPortalDoesNotHoldUpStartUp polls this to know the reader's calls have reached the portal
    // before it releases them.
    int heldCount() {
        QMutexLocker lock(&m_mutex);
        return int(m_held.size());
    }
    // Answers what was held back, and everything after at once (as ReadOne: a held portal has it).
    void letGo(const QDBusConnection &bus) {
        QMutexLocker lock(&m_mutex);
        // Switching to WithReadOne first means calls that arrive after the release are answered at
        // once, and ReadOne is accepted, instead of being held again.
        m_version = PortalVersion::WithReadOne;
        for (const QDBusMessage &call : std::as_const(m_held)) {
            // Each held call is answered from the map as it is now, so a set made while calls were
            // held shows in the reply; group and key are the call's first two arguments.
            const QVariant value = m_settings.value(
                at(call.arguments().value(0).toString(), call.arguments().value(1).toString()));
            // The value goes out in a single QDBusVariant, as ReadOne answers, whichever method
            // was held; a missing key gets the NotFound error instead.
            bus.send(value.isValid() ? call.createReply(QVariant::fromValue(QDBusVariant(value)))
                                     : call.createErrorReply(kNotFound, kNotFoundText));
        }
        // Emptied after replying, so a second letGo sends nothing twice.
        m_held.clear();
    }

public slots:
    // Read nests the value in a second variant, so the reader has to unwrap twice. When lookup has
    // already sent an error or parked the call, QtDBus does not send this empty return value as a
    // reply.
    QDBusVariant Read(const QString &group, const QString &key) {
        const QVariant value = lookup(group, key);
        return value.isValid() ? QDBusVariant(QVariant::fromValue(QDBusVariant(value))) : QDBusVariant();
    }
    QDBusVariant ReadOne(const QString &group, const QString &key) {
        // In ReadOnly mode ReadOne fails as an unknown method, so the reader must fall back to
        // Read. The lock lives only for the if statement, which matters because lookup locks the
        // same non-recursive mutex next.
        if (QMutexLocker lock(&m_mutex); m_version == PortalVersion::ReadOnly) {
            sendErrorReply(QDBusError::UnknownMethod, QStringLiteral("No such method 'ReadOne'"));
            return {};
        }
        return QDBusVariant(lookup(group, key));
    }

private:
    // In Held mode it marks the reply as delayed and keeps the incoming message so letGo can
    // answer it later. Otherwise it returns the stored value and sends NotFound when there is
    // none. In both the held and the missing case the caller gets an invalid QVariant.
    QVariant lookup(const QString &group, const QString &key) {
        QMutexLocker lock(&m_mutex);
        if (m_version == PortalVersion::Held) {
            setDelayedReply(true);
            m_held.append(message());
            return {};
        }
        const QVariant value = m_settings.value(at(group, key));
        if (!value.isValid()) sendErrorReply(kNotFound, kNotFoundText);
        return value;
    }

    // Guards the three fields below, which are reached from both the portal thread and the test
    // thread.
    QMutex m_mutex;
    // Calls parked while in Held mode, in arrival order.
    QList<QDBusMessage> m_held;
    Settings m_settings;
    PortalVersion m_version;
};

// A portal on its own bus connection and thread, as a separate process would be.
class FakePortal {
public:
    // A separate named connection gives the portal its own unique bus name, apart from the
    // reader's default session connection.
    explicit FakePortal(Settings settings = {}, PortalVersion version = PortalVersion::WithReadOne)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"))),
          m_settings(new FakePortalSettings(settings, version)) {
        // The settings object has no parent, which moveToThread requires. After the move, incoming
        // calls to it are handled on m_thread rather than on the test thread.
        m_thread.start();
        m_settings->moveToThread(&m_thread);
        // Stays false if either the object path or the service name cannot be claimed; every test
        // checks it before relying on the fake.
        m_registered = m_bus.registerObject(kPath, m_settings, QDBusConnection::ExportAllSlots) &&
                       m_bus.registerService(kService);
    }
    ~FakePortal() {
        // The name and object are released before disconnecting. The thread is then stopped and
        // joined before the settings object is deleted, so no call is still running on it.
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        m_thread.quit();
        m_thread.wait();
        delete m_settings;
    }
    bool registered() const { return m_registered; }
    int heldCount() const { return m_settings->heldCount(); }
    void letGo() { m_settings->letGo(m_bus); }

    // Stores the value before emitting SettingChanged, so a reader that re-reads after the signal
    // sees the new value. A failing QVERIFY here returns only from this helper, not from the
    // calling test.
    void change(const QString &group, const QString &key, const QVariant &value) {
        m_settings->set(group, key, value);
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        QVERIFY(m_bus.send(signal));
    }

private:
    QDBusConnection m_bus;
    QThread m_thread;
    FakePortalSettings *m_settings;
    bool m_registered = false;
};

// Waits for the reader's round of reads to end.
bool settles(PortalAppearance &appearance) {
    // Runs the event loop until settled arrives or the spy's default wait runs out, and returns
    // false on timeout.
    QSignalSpy spy(&appearance, &PortalAppearance::settled);
    return spy.wait();
}

class TestAppearancePortal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Both the fake portal and the reader connect to the session bus, so without one every
        // test would fail.
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under with_session_bus.sh");
    }

    // In expected, the second value is true when animations are disabled: prefer-dark with
    // animations off and scale 1.25 gives {true, true, 1.25}.
    void initialRead_data() {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<PortalVersion>("version");
        QTest::addColumn<AppearanceValues>("expected");
        const QString scheme = QStringLiteral("color-scheme");
        const QString animations = QStringLiteral("enable-animations");
        const QString scale = QStringLiteral("text-scaling-factor");
        // The portal's own color-scheme number wins over GNOME's string: 1 is dark, 2 light, and 0
        // defers to GNOME, reading light when alone. Any other number leaves the scheme unset.
        // Values of the wrong type, and a scale at or below zero, are dropped rather than
        // converted.
        const struct {
            const char *name;
            Settings settings;
            AppearanceValues expected;
        } rows[] = {
            {"GNOME dark, no animations, larger text",
             {{at(kGnome, scheme), "prefer-dark"},
              {at(kGnome, animations), false},
              {at(kGnome, scale), 1.25}},
             {true, true, 1.25}},
            {"GNOME defaults",
             {{at(kGnome, scheme), "default"}, {at(kGnome, animations), true}, {at(kGnome, scale), 1.0}},
             {false, false, 1.0}},
            {"GNOME prefers light",
             {{at(kGnome, scheme), "prefer-light"}},
             {false, std::nullopt, std::nullopt}},
            {"scale below the theme's range is reported as it is",
             {{at(kGnome, scale), 0.8}},
             {std::nullopt, std::nullopt, 0.8}},
            {"the portal's own key says dark over GNOME's default",
             {{at(kAppearance, scheme), 1u}, {at(kGnome, scheme), "default"}},
             {true, std::nullopt, std::nullopt}},
            {"the portal's own key says light over GNOME's dark",
             {{at(kAppearance, scheme), 2u}, {at(kGnome, scheme), "prefer-dark"}},
             {false, std::nullopt, std::nullopt}},
            {"no preference leaves it to GNOME",
             {{at(kAppearance, scheme), 0u}, {at(kGnome, scheme), "prefer-dark"}},
             {true, std::nullopt, std::nullopt}},
            {"no preference alone is light",
             {{at(kAppearance, scheme), 0u}},
             {false, std::nullopt, std::nullopt}},
            {"the portal's key alone", {{at(kAppearance, scheme), 1u}}, {true, std::nullopt, std::nullopt}},
            {"an unknown scheme number", {{at(kAppearance, scheme), 7u}}, {}},
            {"nothing published", {}, {}},
            {"values of the wrong type",
             {{at(kAppearance, scheme), "1"},
              {at(kGnome, scheme), 1},
              {at(kGnome, animations), "false"},
              {at(kGnome, scale), "1.5"}},
             {}},
            {"scales that make no sense", {{at(kGnome, scale), 0.0}}, {}},
            {"negative scale", {{at(kGnome, scale), -1.5}}, {}},
        };
        // Each case runs against both portal versions with the same data and expectations, so the
        // ReadOne path and the Read fallback must agree.
        for (const auto &row : rows) {
            QTest::addRow("%s (ReadOne)", row.name)
                << row.settings << PortalVersion::WithReadOne << row.expected;
            QTest::addRow("%s (Read only)", row.name)
                << row.settings << PortalVersion::ReadOnly << row.expected;
        }
    }
    void initialRead() {
        QFETCH(Settings, settings);
        QFETCH(PortalVersion, version);
        QFETCH(AppearanceValues, expected);
        // The portal exists before PortalAppearance is built, so the first round of reads finds
        // it, and settles waits for that round to end.
        FakePortal portal(settings, version);
        QVERIFY(portal.registered());
        PortalAppearance appearance;
        QVERIFY(settles(appearance));
        QCOMPARE(appearance.current(), expected);
    }

    void followsSettingChanged() {
        FakePortal portal({{at(kGnome, "color-scheme"), "default"},
                           {at(kGnome, "enable-animations"), true},
                           {at(kGnome, "text-scaling-factor"), 1.0}});
        QVERIFY(portal.registered());
        PortalAppearance appearance;
        QVERIFY(settles(appearance));
        QCOMPARE(appearance.current(), (AppearanceValues{false, false, 1.0}));
        QSignalSpy spy(&appearance, &SystemAppearance::changed);

        // Number 1 overrides GNOME's default and turns dark on, giving one changed signal.
        portal.change(kAppearance, "color-scheme", 1u);
        QVERIFY(spy.wait());
        QCOMPARE(appearance.current(), (AppearanceValues{true, false, 1.0}));

        // Animations off sets the second value to true.
        portal.change(kGnome, "enable-animations", false);
        QVERIFY(spy.wait());
        QCOMPARE(appearance.current(), (AppearanceValues{true, true, 1.0}));

        // None of these changes what the application sees: a setting we do not use, a repeat,
        // and GNOME's scheme while the portal's own key decides. The bus keeps one sender's
        // signals in order, so the next real change proves they caused no signal.
        portal.change(kGnome, "clock-format", "24h");
        portal.change(kAppearance, "color-scheme", 1u);
        portal.change(kGnome, "color-scheme", "prefer-light");
        portal.change(kGnome, "text-scaling-factor", 1.5);
        QVERIFY(spy.wait());
        QCOMPARE(appearance.current(), (AppearanceValues{true, true, 1.5}));
        // Three in total: the two earlier ones plus the scale change, so the three ignored changes
        // added none.
        QCOMPARE(spy.count(), 3);

        // Back to no preference: GNOME's last word counts again.
        portal.change(kAppearance, "color-scheme", 0u);
        // With 0, GNOME's last scheme counts again: prefer-light, stored by the ignored change
        // above, now gives light.
        QVERIFY(spy.wait());
        QCOMPARE(appearance.current(), (AppearanceValues{false, true, 1.5}));
    }

    void portalThatStartsLater() {
        // No portal is on the bus yet, so the reader starts with empty values and has to notice
        // the portal when it appears.
        PortalAppearance appearance;
        QCOMPARE(appearance.current(), AppearanceValues{});
        QSignalSpy spy(&appearance, &SystemAppearance::changed);

        FakePortal portal(
            {{at(kGnome, "color-scheme"), "prefer-dark"}, {at(kGnome, "text-scaling-factor"), 1.3}});
        QVERIFY(portal.registered());
        // Polls, because the new service is noticed asynchronously; the one changed signal carries
        // both dark and the 1.3 scale.
        QTRY_COMPARE(appearance.current(), (AppearanceValues{true, std::nullopt, 1.3}));
        QCOMPARE(spy.count(), 1);

        portal.change(kGnome, "enable-animations", false);
        QVERIFY(spy.wait());
        QCOMPARE(appearance.current(), (AppearanceValues{true, true, 1.3}));
    }

    void portalThatComesBackIsReadAgain() {
        // The first portal's name leaves the bus when its scope ends. The reader must then read
        // the second portal, which answers only Read, and drop values it no longer publishes
        // instead of keeping dark and 1.3.
        PortalAppearance appearance;
        {
            FakePortal portal(
                {{at(kGnome, "color-scheme"), "prefer-dark"}, {at(kGnome, "text-scaling-factor"), 1.3}});
            QVERIFY(portal.registered());
            QTRY_COMPARE(appearance.current(), (AppearanceValues{true, std::nullopt, 1.3}));
        }
        // The desktop restarts its portal, an older one with other settings: what it no longer
        // has is dropped.
        FakePortal portal({{at(kGnome, "enable-animations"), false}}, PortalVersion::ReadOnly);
        QVERIFY(portal.registered());
        QTRY_COMPARE(appearance.current(), (AppearanceValues{std::nullopt, true, std::nullopt}));
    }

    void slowPortalDoesNotHoldUpStartUp() {
        // Every call is parked, so this checks that the constructor does not wait for a reply.
        FakePortal portal({{at(kGnome, "color-scheme"), "prefer-dark"}}, PortalVersion::Held);
        QVERIFY(portal.registered());
        PortalAppearance appearance;
        // Back from the constructor with the defaults while the portal still holds the reads.
        QCOMPARE(appearance.current(), AppearanceValues{});
        // Waits until the reader's calls have reached the portal, so letGo has something to answer
        // and the change must come from those replies.
        QTRY_VERIFY(portal.heldCount() > 0);
        QSignalSpy spy(&appearance, &SystemAppearance::changed);
        portal.letGo();
        QVERIFY(spy.wait());
        // Only the scheme was seeded; animations and scale get NotFound and stay unset.
        QCOMPARE(appearance.current(), (AppearanceValues{true, std::nullopt, std::nullopt}));
    }

    void noPortalOrNoBusReportsNothing() {
        PortalAppearance noPortal;
        // With no portal registered, the round still ends, and every value is empty.
        QVERIFY(settles(noPortal));
        QCOMPARE(noPortal.current(), AppearanceValues{});

        const QDBusConnection nowhere = QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/orvi-bus"), QStringLiteral("none"));
        // The address points at no bus, so this connection is not connected, and a reader built on
        // it must return defaults straight from its constructor.
        QVERIFY(!nowhere.isConnected());
        PortalAppearance noBus(nowhere);
        QCOMPARE(noBus.current(), AppearanceValues{});
    }

    void factoryReadsThePortal() {
        qunsetenv("ORVI_COLOR_SCHEME");
        qunsetenv("ORVI_REDUCED_MOTION");
        // ORVI_TEXT_SCALE at 1.6 outranks the portal's 1.2. With the scheme and motion variables
        // unset, the portal's dark and its later animations change still come through.
        qputenv("ORVI_TEXT_SCALE", "1.6");
        FakePortal portal(
            {{at(kGnome, "color-scheme"), "prefer-dark"}, {at(kGnome, "text-scaling-factor"), 1.2}});
        QVERIFY(portal.registered());
        const auto appearance = makeSystemAppearance();
        QTRY_COMPARE(appearance->current(), (AppearanceValues{true, std::nullopt, 1.6}));
        QSignalSpy spy(appearance.get(), &SystemAppearance::changed);
        portal.change(kGnome, "enable-animations", false);
        QVERIFY(spy.wait());
        QCOMPARE(appearance->current(), (AppearanceValues{true, true, 1.6}));
        // Cleared so later tests do not inherit the scale.
        qunsetenv("ORVI_TEXT_SCALE");
    }
};

// Uses a core application with no GUI; the reader needs only the event loop and the bus.
QTEST_GUILESS_MAIN(TestAppearancePortal)
#include "tst_appearance_portal.moc"
