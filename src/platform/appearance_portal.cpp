/*
 * Reads the desktop portal's settings over D-Bus without blocking and stores raw values in
 * m_settings, keyed by settingId. fromSettings() turns those values into AppearanceValues. The
 * constructor subscribes to SettingChanged and to portal registration. readAll() starts one async
 * read for each watched setting. When every reply of the current round has arrived, finishRead()
 * updates the values and emits settled(). Rounds are numbered, so replies from a superseded round
 * are dropped. Qt's own colour scheme, when known, has the last word on dark.
 */
#include "appearance_portal.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QGuiApplication>
#include <QStyleHints>

#include <cmath>

namespace orvi {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kAppearance = QStringLiteral("org.freedesktop.appearance");
const QString kGnome = QStringLiteral("org.gnome.desktop.interface");

// group refers to the constants above, which come earlier in this file, so they are initialised
// before kSettings.
struct Setting {
    const QString &group;
    QString key;
};
const Setting kSettings[] = {
    {kAppearance, QStringLiteral("color-scheme")},   // uint32: 0 no preference, 1 dark, 2 light
    {kGnome, QStringLiteral("color-scheme")},        // "default", "prefer-dark", "prefer-light"
    {kGnome, QStringLiteral("enable-animations")},   // bool
    {kGnome, QStringLiteral("text-scaling-factor")}, // double
};

QString settingId(const QString &group, const QString &key) {
    // The newline separator keeps group and key from running together into the same id.
    return group + QLatin1Char('\n') + key;
}

bool isWatched(const QString &group, const QString &key) {
    for (const Setting &setting : kSettings)
        if (setting.group == group && setting.key == key) return true;
    return false;
}

// Read answers a variant inside a variant; ReadOne and SettingChanged carry a single one.
QVariant unwrap(QVariant value) {
    // The loop unwraps any depth: Read's variant-in-variant becomes a plain value after two
    // passes.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// These errors mean that nobody answered. Any other error is an answer from the portal.
bool portalUnreachable(const QDBusError &error) {
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::NoReply:
    case QDBusError::Timeout:
    case QDBusError::TimedOut:
    case QDBusError::Disconnected:
    case QDBusError::NoServer:
    case QDBusError::NoNetwork:
        return true;
    default:
        return false;
    }
}

// Qt's reading of the colour scheme. An unknown scheme gives nullopt, so the portal decides.
std::optional<bool> styleHintDark() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // qGuiApp is a blind cast: a QCoreApplication would pass for one.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        switch (QGuiApplication::styleHints()->colorScheme()) {
        case Qt::ColorScheme::Dark:
            return true;
        case Qt::ColorScheme::Light:
            return false;
        default:
            break;
        }
    }
#endif
    return std::nullopt;
}

} // namespace

PortalAppearance::PortalAppearance(QDBusConnection bus) : m_bus(std::move(bus)) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // The style hints are connected even without a bus, so dark can still follow Qt.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app->styleHints(), &QStyleHints::colorSchemeChanged, this, &PortalAppearance::update);
#endif
    if (m_bus.isConnected()) {
        m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        // A portal that starts after us, or restarts, is read afresh.
        m_watcher = new QDBusServiceWatcher(kService, m_bus, QDBusServiceWatcher::WatchForRegistration, this);
        connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &PortalAppearance::readAll);
        readAll();
    }
    // Replies have not arrived yet, so the first value comes from the style hints alone, and no
    // changed() is emitted for it.
    m_current = fromSettings();
}

void PortalAppearance::readAll() {
    // A new round supersedes one still waiting: the portal that registered last is the one to ask.
    ++m_round;
    // Resetting m_pending lets a new round finish even if the old round's replies never return.
    m_pending = 0;
    for (const Setting &setting : kSettings)
        read(setting.group, setting.key);
}

void PortalAppearance::read(const QString &group, const QString &key) {
    // The method is chosen per call: after one UnknownMethod, every later read uses Read.
    const bool readOne = !m_readOneMissing;
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, kInterface, readOne ? QStringLiteral("ReadOne") : QStringLiteral("Read"));
    call << group << key;
    // Never a blocking call: the bus may have to start the portal first, and this runs on the
    // GUI thread, at start-up and whenever the portal comes back.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    ++m_pending;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, group, key, readOne, round = m_round](QDBusPendingCallWatcher *finished) {
                onReadFinished(finished, group, key, readOne, round);
            });
}

void PortalAppearance::onReadFinished(QDBusPendingCallWatcher *call, const QString &group, const QString &key,
                                      bool readOne, quint64 round) {
    call->deleteLater();
    // A stale reply has already been excluded from m_pending by the reset, so it is not counted
    // down.
    if (round != m_round) return;
    --m_pending;
    const QDBusMessage reply = call->reply();
    const QString id = settingId(group, key);
    if (reply.type() == QDBusMessage::ReplyMessage) {
        const QVariant value =
            reply.arguments().isEmpty() ? QVariant() : unwrap(reply.arguments().constFirst());
        if (value.isValid())
            m_settings.insert(id, value);
        else
            m_settings.remove(id);
    } else if (const QDBusError error = call->error(); portalUnreachable(error)) {
        // Nobody answers: keep what we knew.
    } else if (readOne && error.type() == QDBusError::UnknownMethod) {
        // A portal before version 2: this key and every later one through Read.
        m_readOneMissing = true;
        // The retry counts itself up again. With 4 pending, the failed reply drops the count to 3
        // and the retry raises it back to 4, so finishRead cannot fire early.
        read(group, key);
    } else {
        m_settings.remove(id); // the portal has no such setting, or will not tell
    }
    // Values update once per complete round, not once per key.
    if (m_pending == 0) finishRead();
}

void PortalAppearance::finishRead() {
    update();
    // settled() is emitted after every complete round, even when the values did not change.
    emit settled();
}

void PortalAppearance::onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value) {
    // Unrelated settings are ignored, so m_settings holds only the watched keys.
    if (!isWatched(group, key)) return;
    m_settings.insert(settingId(group, key), unwrap(value.variant()));
    update();
}

void PortalAppearance::update() {
    const AppearanceValues next = fromSettings();
    if (next == m_current) return;
    m_current = next;
    emit changed();
}

AppearanceValues PortalAppearance::fromSettings() const {
    AppearanceValues values;

    const QVariant scheme = m_settings.value(settingId(kAppearance, QStringLiteral("color-scheme")));
    // Both Int and UInt are accepted. 1 gives dark, 2 gives light.
    const bool schemeKnown = scheme.typeId() == QMetaType::UInt || scheme.typeId() == QMetaType::Int;
    if (schemeKnown && scheme.toUInt() == 1)
        values.dark = true;
    else if (schemeKnown && scheme.toUInt() == 2)
        values.dark = false;
    else {
        const QVariant gnome = m_settings.value(settingId(kGnome, QStringLiteral("color-scheme")));
        // The GNOME string is used only when the freedesktop value is 0, missing or of another
        // type. "prefer-light" and "default" both give light.
        if (gnome.typeId() == QMetaType::QString)
            values.dark = gnome.toString() == QLatin1String("prefer-dark");
        else if (schemeKnown && scheme.toUInt() == 0)
            values.dark = false; // "no preference" is light
    }
    // The style hint comes last, so it overrides both portal keys.
    if (const std::optional<bool> hint = styleHintDark()) values.dark = hint;

    const QVariant animations = m_settings.value(settingId(kGnome, QStringLiteral("enable-animations")));
    // Reduced motion is the inverse of enable-animations.
    if (animations.typeId() == QMetaType::Bool) values.reducedMotion = !animations.toBool();

    const QVariant scale = m_settings.value(settingId(kGnome, QStringLiteral("text-scaling-factor")));
    // Only a double counts. Zero, negative and non-finite values leave textScale unset.
    if (scale.typeId() == QMetaType::Double && std::isfinite(scale.toDouble()) && scale.toDouble() > 0)
        values.textScale = scale.toDouble();
    return values;
}

} // namespace orvi
