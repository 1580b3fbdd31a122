/*
 * Backs the settings screen in QML by turning the view's actions into calls on the Api client and
 * on DesktopCapture. Each action starts a QCoro task that updates the fields and emits the single
 * changed() signal. A QPointer guard checks after each co_await that the object still exists
 * before any member is touched. A load fetches the settings first, then starts the device and
 * profile loads only when the settings arrived. The hot-key properties are read live from the
 * capture service, whose own changed signal is forwarded.
 */
#include "settings_screen_state.h"

#include "api.h"
#include "api_exception.h"
#include "desktop_capture.h"
#include "settings_json.h"

#include <QRegularExpression>
#include <QVariantMap>

namespace orvi {

using namespace settings;

namespace {

// The order here gives engineChoices its indices: "deepl" is 3, and an extra server value comes
// after the last entry, at 4.
const QList<std::pair<const char *, const char16_t *>> kEngines = {
    {"auto", u"⚡ Tự động (khuyến nghị)"},
    {"libretranslate", u"LibreTranslate (mã nguồn mở)"},
    {"google", u"Google Translate"},
    {"deepl", u"DeepL"},
};
// providerChoices puts the no-key entry first, so these shift by one: "deepl" is 1, "google" is 2
// and an extra value is 3.
const QList<std::pair<const char *, const char16_t *>> kProviders = {
    {"deepl", u"DeepL"},
    {"google", u"Google"},
};
const QString kNoProvider = QStringLiteral("— Không dùng key riêng —");

// The change reports through the service's own state; the returned reason is not needed here.
QCoro::Task<> runDetached(QCoro::Task<QString> task) {
    try {
        co_await std::move(task);
    } catch (...) {
    }
}
void detachTask(QCoro::Task<QString> task) {
    // Nothing awaits the returned task; any failure ends inside runDetached.
    runDetached(std::move(task));
}

// Matches against the table's values, not its labels; false means the value needs an extra choice
// of its own.
bool isFixed(const QList<std::pair<const char *, const char16_t *>> &table, const QString &value) {
    for (const auto &[v, label] : table)
        if (value == QLatin1String(v)) return true;
    return false;
}

} // namespace

SettingsScreenState::SettingsScreenState(QObject *parent)
    : QObject(parent), m_api(Api::instance()), m_capture(DesktopCapture::instance()) {
    // Forwarded so the hot-key and diagnostics properties refresh when the capture service
    // changes.
    if (m_capture) connect(m_capture, &DesktopCapture::changed, this, &SettingsScreenState::changed);
    // loading() stays true until either the settings or an error arrives.
    load();
}

SettingsScreenState::~SettingsScreenState() = default;

QVariantList SettingsScreenState::choicesOf(const QList<Choice> &fixed, const std::optional<QString> &extra) {
    QVariantList out;
    for (const Choice &c : fixed)
        out.append(QVariantMap{{QStringLiteral("value"), c.value}, {QStringLiteral("label"), c.label}});
    // The extra value also serves as its own label.
    if (extra) out.append(QVariantMap{{QStringLiteral("value"), *extra}, {QStringLiteral("label"), *extra}});
    return out;
}

QVariantList SettingsScreenState::engineChoices() const {
    QList<Choice> fixed;
    for (const auto &[value, label] : kEngines)
        fixed.append({QString::fromLatin1(value), QString::fromUtf16(label)});
    return choicesOf(fixed, m_extraEngine);
}

int SettingsScreenState::engineIndex() const {
    for (int i = 0; i < kEngines.size(); ++i)
        if (m_preferredEngine == QLatin1String(kEngines[i].first)) return i;
    // When neither the table nor the extra value matches, the result is -1.
    return m_extraEngine && *m_extraEngine == m_preferredEngine ? int(kEngines.size()) : -1;
}

void SettingsScreenState::setEngineIndex(int index) {
    const QVariantList choices = engineChoices();
    // An out-of-range index, such as -1 from a combo box with nothing selected, is ignored.
    if (index < 0 || index >= choices.size()) return;
    const QString value = choices[index].toMap().value(QStringLiteral("value")).toString();
    // Writing back the current value emits nothing, so a binding cannot loop through changed().
    if (value == m_preferredEngine) return;
    m_preferredEngine = value;
    emit changed();
}

QVariantList SettingsScreenState::providerChoices() const {
    QList<Choice> fixed{{QString(), kNoProvider}};
    for (const auto &[value, label] : kProviders)
        fixed.append({QString::fromLatin1(value), QString::fromUtf16(label)});
    return choicesOf(fixed, m_extraProvider);
}

int SettingsScreenState::providerIndex() const {
    if (!m_byoProvider) return 0;
    for (int i = 0; i < kProviders.size(); ++i)
        if (*m_byoProvider == QLatin1String(kProviders[i].first)) return i + 1;
    // A provider that is neither fixed nor the recorded extra falls back to 0, the no-key entry.
    return m_extraProvider && *m_extraProvider == *m_byoProvider ? int(kProviders.size()) + 1 : 0;
}

void SettingsScreenState::setProviderIndex(int index) {
    const QVariantList choices = providerChoices();
    if (index < 0 || index >= choices.size()) return;
    const QString value = choices[index].toMap().value(QStringLiteral("value")).toString();
    std::optional<QString> provider;
    // The no-key entry's empty value becomes none, so a save sends null for the provider.
    if (!value.isEmpty()) provider = value;
    if (provider == m_byoProvider) return;
    m_byoProvider = provider;
    emit changed();
}

QString SettingsScreenState::keyHint() const {
    // Shows the paste hint before the first successful load, or when the server has no settings
    // yet.
    if (!m_settings) return kNoKeyHint;
    return keyInUse(*m_settings).value_or(kNoKeyHint);
}

void SettingsScreenState::setField(QString &field, const QString &text, int which) {
    // The field is marked edited even when its text is unchanged, so the next profile reload
    // leaves it alone. Values 0 to 4 follow the order of the arrays in loadProfileAsync.
    m_edited.insert(which);
    if (field == text) return;
    field = text;
    emit changed();
}

void SettingsScreenState::setDeviceCode(const QString &text) {
    // The field holds at most kMaxCodeLength characters; longer text is refused when pairing.
    if (text == m_deviceCode) return;
    m_deviceCode = text;
    emit changed();
}

QString SettingsScreenState::clipboardKeys() const {
    return m_capture ? m_capture->clipboardKeysText()
                     : DesktopCapture::keysText(DesktopCapture::kDefaultClipboardKeys);
}

QString SettingsScreenState::screenKeys() const {
    return m_capture ? m_capture->screenKeysText()
                     : DesktopCapture::keysText(DesktopCapture::kDefaultScreenKeys);
}

bool SettingsScreenState::hotKeyWarning() const {
    // With no capture service the warning is shown.
    return !m_capture || !m_capture->hotKeysOk();
}

QString SettingsScreenState::diagnostics() const {
    // Without the capture service (a platform without it) the line says nothing works.
    if (m_capture) return m_capture->diagnostics();
    return QStringLiteral("Tổ hợp: Ctrl+Shift+T / Ctrl+Shift+S · T: ✗ · S: ✗ · Khay: ✗");
}

QString SettingsScreenState::hotKeyWarningText() const {
    const auto clipboard = m_capture ? m_capture->clipboardKeys() : DesktopCapture::kDefaultClipboardKeys;
    const auto screen = m_capture ? m_capture->screenKeys() : DesktopCapture::kDefaultScreenKeys;
    // The Part's own wording while the keys are the usual ones; the chosen ones otherwise.
    const QString keys =
        clipboard == DesktopCapture::kDefaultClipboardKeys && screen == DesktopCapture::kDefaultScreenKeys
            ? QStringLiteral("Ctrl+Shift+T/S")
            : DesktopCapture::comboText(clipboard) + QStringLiteral(" / ") +
                  DesktopCapture::comboText(screen);
    return QStringLiteral(
               "⚠️ Phím tắt có thể bị Unikey/EVKey hoặc phần mềm khác giành mất. Nếu "
               "ấn "
               "%1 "
               "không "
               "thấy gì, hãy dùng 2 nút trên (hoặc chuột phải icon Orvi ở khay hệ thống). Mẹo: tạm "
               "tắt bộ gõ tiếng Việt rồi ấn lại.")
        .arg(keys);
}

void SettingsScreenState::startRecording(int which) {
    // Only 0 or 1 is accepted; asking again for the cap already recording, or having no capture
    // service, changes nothing.
    if (!m_capture || (which != 0 && which != 1) || which == m_recording) return;
    m_recording = which;
    emit changed();
}

void SettingsScreenState::cancelRecording() {
    if (m_recording < 0) return;
    m_recording = -1;
    emit changed();
}

bool SettingsScreenState::recordKey(int key, int modifiers) {
    if (m_recording < 0 || !m_capture) return false;
    // Esc cancels instead of being recorded, so it can never become a hot key.
    if (key == Qt::Key_Escape) {
        cancelRecording();
        return true;
    }
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        // A modifier on its own returns false and recording goes on until a real key arrives with
        // it.
        return false;
    default:
        break;
    }
    const auto action = m_recording == 0 ? DesktopCapture::Action::Clipboard : DesktopCapture::Action::Screen;
    // Only Ctrl, Alt, Shift and Meta are kept; flags such as the keypad modifier are dropped.
    const DesktopCapture::KeyCombo combo{
        Qt::Key(key), Qt::KeyboardModifiers(modifiers) &
                          (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier)};
    // Recording ends before the change is requested, so the cap stops listening whether or not the
    // change succeeds.
    m_recording = -1;
    emit changed();
    // The capture service reports the result in its diagnostics, which this screen follows.
    detachTask(m_capture->changeKeys(action, combo));
    return true;
}

void SettingsScreenState::restoreDefaultKeys() {
    // Stops any recording first, so a key pressed afterwards is not taken as a new combination.
    cancelRecording();
    if (m_capture) detachTask(m_capture->restoreDefaultKeys());
}

// Examples: " 12 " gives 12; "2", "100", "12a" and "" each give none.
std::optional<int> SettingsScreenState::ageToSend(const QString &text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    bool ok = false;
    const int age = trimmed.toInt(&ok, 10);
    if (!ok || age < 3 || age > 99) return std::nullopt;
    return age;
}

bool SettingsScreenState::isPairingCode(const QString &trimmed) {
    // "123456" matches, while "123" and "12a4" do not; the expression is built once and reused.
    static const QRegularExpression rule(QStringLiteral("^[0-9]{4,8}$"));
    return rule.match(trimmed).hasMatch();
}

void SettingsScreenState::load() {
    loadAsync();
}

void SettingsScreenState::applySettings(const Json &answer) {
    // A ShapeError from readSettings reaches loadAsync's catch and is shown as the load error.
    SettingsRecord record = readSettings(answer);
    // With no stored settings the engine and provider keep their previous values; the pills below
    // are replaced either way.
    if (record.settings.is_null()) {
        m_settings.reset();
    } else {
        m_settings = std::move(record.settings);
        m_preferredEngine = record.preferredEngine;
        m_extraEngine.reset();
        if (!isFixed(kEngines, m_preferredEngine)) m_extraEngine = m_preferredEngine;
        m_byoProvider = record.byoProvider;
        m_extraProvider.reset();
        // For example, a provider "x" becomes an extra choice at index 3 until the next load.
        if (m_byoProvider && !isFixed(kProviders, *m_byoProvider)) m_extraProvider = m_byoProvider;
    }
    m_enginePills = std::move(record.enginePills);
}

QCoro::Task<> SettingsScreenState::loadAsync() {
    // The settings stay, so that a reload keeps the content on screen.
    if (!m_error.isEmpty()) {
        // With no settings held yet, clearing the error turns loading() back on.
        m_error.clear();
        emit changed();
    }
    QPointer self(this);
    bool failed = false;
    try {
        // A missing client is handled like a failed request.
        if (!m_api) throw TransportError("no client");
        const Json answer = co_await m_api->getSettings();
        if (!self) co_return;
        applySettings(answer);
    } catch (...) {
        failed = true;
    }
    if (!self) co_return;
    // After a failure neither the devices nor the profile are fetched, and any earlier settings
    // stay.
    if (failed) {
        m_error = kLoadFailed;
        emit changed();
        co_return;
    }
    emit changed();
    // These two run on their own; a failure in either leaves its fields as they were.
    loadDevicesAsync();
    loadProfileAsync();
}

QCoro::Task<> SettingsScreenState::loadProfileAsync() {
    QPointer self(this);
    try {
        if (!m_api) co_return;
        const Json profile = co_await m_api->getProfile();
        if (!self) co_return;
        // Paired by index with each other and with setField's numbers 0 to 4.
        QString *fields[] = {&m_fullName, &m_age, &m_phone, &m_parentName, &m_parentPhone};
        const char *keys[] = {"fullName", "age", "phone", "parentName", "parentPhone"};
        for (int i = 0; i < 5; ++i) {
            // Typing the learner has not saved yet outlives a reload.
            if (m_edited.contains(i)) continue;
            *fields[i] = textAt(profile, keys[i]);
        }
        emit changed();
    } catch (...) {
        // The fields stay as they are.
    }
}

QCoro::Task<> SettingsScreenState::loadDevicesAsync() {
    QPointer self(this);
    try {
        if (!m_api) co_return;
        const Json devices = co_await m_api->devicesMine();
        if (!self) co_return;
        // The list is replaced whole, so a removed board disappears.
        m_devices = deviceRows(devices);
        emit changed();
    } catch (...) {
    }
}

void SettingsScreenState::save(const QString &key) {
    saveAsync(key);
}

QCoro::Task<> SettingsScreenState::saveAsync(QString key) {
    QPointer self(this);
    // Both keys are always sent; a null provider clears the own-key provider on the server.
    Json body = {{"preferredEngine", m_preferredEngine.toStdString()},
                 {"byoProvider", m_byoProvider ? Json(m_byoProvider->toStdString()) : Json(nullptr)}};
    const QString trimmed = key.trimmed();
    // byoKey is sent only when the field has text after trimming, so an empty field keeps the
    // stored key.
    if (!trimmed.isEmpty()) body["byoKey"] = trimmed.toStdString();
    // Drops the task's own copy of the key before the request is awaited.
    key.clear();
    bool ok = false;
    try {
        if (!m_api) throw TransportError("no client");
        co_await m_api->patchSettings(std::move(body));
        ok = true;
    } catch (...) {
    }
    if (!self) co_return;
    m_engineMsg = ok ? kSaved : kSaveFailed;
    emit changed();
    if (!ok) co_return;
    // Sent only after success, so a failed save keeps the typed key for a retry.
    emit keyCleared();
    // Reloads so the pills and the key hint reflect the saved values.
    loadAsync();
}

void SettingsScreenState::saveProfile() {
    saveProfileAsync();
}

QCoro::Task<> SettingsScreenState::saveProfileAsync() {
    QPointer self(this);
    // Each save takes a new number; only the newest one writes the final message.
    const quint64 serial = ++m_profileSerial;
    m_profileMsg = kProfileSaving;
    emit changed();
    // An age outside 3 to 99, or one that is not a number, is sent as null.
    const auto age = ageToSend(m_age);
    Json body = {{"fullName", m_fullName.trimmed().toStdString()},
                 {"phone", m_phone.trimmed().toStdString()},
                 {"parentName", m_parentName.trimmed().toStdString()},
                 {"parentPhone", m_parentPhone.trimmed().toStdString()},
                 {"age", age ? Json(*age) : Json(nullptr)}};
    // What this save carries; typing during the save stays the learner's own.
    const QString sent[] = {m_fullName, m_age, m_phone, m_parentName, m_parentPhone};
    bool ok = false;
    try {
        if (!m_api) throw TransportError("no client");
        co_await m_api->saveProfile(std::move(body));
        ok = true;
    } catch (...) {
    }
    if (!self) co_return;
    if (ok) {
        // A field still equal to what was sent is no longer edited; if the phone was retyped
        // during the save, it stays edited and a reload keeps it.
        const QString now[] = {m_fullName, m_age, m_phone, m_parentName, m_parentPhone};
        for (int i = 0; i < 5; ++i)
            if (now[i] == sent[i]) m_edited.remove(i);
    }
    if (serial != m_profileSerial) co_return; // a later save reports instead
    m_profileMsg = ok ? kProfileSaved : kProfileFailed;
    emit changed();
}

void SettingsScreenState::bindDevice() {
    bindDeviceAsync();
}

QCoro::Task<> SettingsScreenState::bindDeviceAsync() {
    QPointer self(this);
    const QString code = m_deviceCode.trimmed();
    // A code that fails the check sends no request.
    if (!isPairingCode(code)) {
        m_deviceMsg = kCodeInvalid;
        emit changed();
        co_return;
    }
    QString message;
    bool ok = false;
    try {
        if (!m_api) throw TransportError("no client");
        co_await m_api->deviceBind(code);
        ok = true;
    } catch (const ApiException &e) {
        // A 400 status means the code was rejected; any other status is reported as a plain
        // failure.
        message = e.status() == 400 ? kCodeRejected : kPairFailed;
    } catch (...) {
        message = kPairFailed;
    }
    if (!self) co_return;
    if (ok) {
        // The code is cleared only after a successful pairing.
        m_deviceCode.clear();
        message = kPaired;
    }
    m_deviceMsg = message;
    emit changed();
    // Reloads so the new board appears in the list.
    if (ok) loadDevicesAsync();
}

void SettingsScreenState::unbindDevice(const QString &deviceId) {
    unbindDeviceAsync(deviceId);
}

QString SettingsScreenState::toneOf(const QString &message) {
    if (message == kSaveFailed || message == kProfileFailed || message == kCodeInvalid ||
        message == kCodeRejected || message == kPairFailed)
        return QStringLiteral("error");
    if (message == kProfileSaving) return QStringLiteral("neutral");
    return QStringLiteral("success");
}

void SettingsScreenState::askUnbind(const QString &deviceId) {
    if (deviceId == m_unbindAsked) return;
    m_unbindAsked = deviceId;
    emit changed();
}

void SettingsScreenState::cancelUnbind() {
    askUnbind(QString());
}

QCoro::Task<> SettingsScreenState::unbindDeviceAsync(QString deviceId) {
    QPointer self(this);
    // Closes the confirmation only when it was asked for this device.
    if (m_unbindAsked == deviceId) {
        m_unbindAsked.clear();
        emit changed();
    }
    try {
        // Without a client nothing happens and no message is set.
        if (!m_api) co_return;
        co_await m_api->deviceUnbind(deviceId);
        if (!self) co_return;
        // "✓ Đã liên kết! …" spoke of a board that may be the one just removed.
        if (!m_deviceMsg.isEmpty()) {
            m_deviceMsg.clear();
            emit changed();
        }
        // A failed unbind leaves both the list and the message unchanged.
        loadDevicesAsync();
    } catch (...) {
    }
}

void SettingsScreenState::signOut() {
    signOutAsync();
}

QCoro::Task<> SettingsScreenState::signOutAsync() {
    // A second sign-out while one is already running is ignored.
    if (m_signingOut) co_return;
    QPointer self(this);
    m_signingOut = true;
    emit changed();
    try {
        if (m_api) co_await m_api->signOut();
    } catch (...) {
        // The token is gone from memory and the plain preferences even when the secure store
        // failed; the sign-in view follows either way.
    }
    if (!self) co_return;
    // Reset before signedOut, so whatever handles that signal sees a finished state.
    m_signingOut = false;
    emit changed();
    emit signedOut();
}

void SettingsScreenState::translateClipboard() {
    // Does nothing without a capture service.
    if (m_capture) m_capture->startClipboardTranslation();
}

void SettingsScreenState::translateScreen() {
    if (m_capture) m_capture->startScreenTranslation();
}

} // namespace orvi
