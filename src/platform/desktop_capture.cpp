/*
 * Runs the translate-anywhere hot keys. It registers two global key combinations with the hot-key
 * service; each press reads the clipboard or a captured screen region, sends it to the Api,
 * publishes a CaptureResult to the popup slot and raises the window. Start-up calls init, which
 * readies the window manager, sets up the tray and registers both combinations through
 * registerBoth. changeKeys and restoreDefaultKeys run registerBoth again and keep the choice
 * through keepCombos, with m_registering turning them away while a registration runs. Every
 * coroutine holds a QPointer to itself and stops after an await once the object is gone.
 */
#include "desktop_capture.h"

#include "api.h"
#include "bounded_wait.h"
#include "capture_json.h"
#include "clipboard_reader.h"
#include "hot_key_service.h"
#include "orvi_tray.h"
#include "region_capturer.h"
#include "stores.h"
#include "window_manager.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QKeySequence>
#include <QUuid>
#include <cstdio>

namespace orvi {

namespace {
// Set by setInstance; the destructor clears it only while it still points at the object being
// destroyed, so an instance set later is not lost.
DesktopCapture *g_instance = nullptr;

const QString kTranslateFailed = QStringLiteral("Dịch thất bại. Kiểm tra máy chủ/đăng nhập.");
const QString kScreenFailed = QStringLiteral("Không chụp/OCR được màn hình.");
const QString kClipboard = QStringLiteral("clipboard");
const QString kScreen = QStringLiteral("screen");

// An error result has an empty translation, no IPA and isWord false, so it can never be saved;
// translateAndShow passes the text that failed as source, the other callers leave it empty.
CaptureResult failure(const QString &kind, const QString &error, QString source = {}) {
    return {std::move(source), QString(), std::nullopt, false, kind, error};
}

using Clock = std::chrono::steady_clock;
} // namespace

DesktopCapture::DesktopCapture(Services services, CapturePopupSlot *popup, QObject *parent)
    : QObject(parent), m_services(services), m_popup(popup), m_tempDir(QDir::tempPath()),
      m_epochMs([] { return QDateTime::currentMSecsSinceEpoch(); }) {
    // For the end-to-end test, which sees the application only from outside.
    if (qEnvironmentVariableIsSet("ORVI_CAPTURE_REPORT"))
        connect(this, &DesktopCapture::changed, this, [this] {
            // One JSON line per change, flushed at once so a program reading the piped output sees
            // it without waiting for the buffer to fill.
            const Json line{{"clipboardKeyOk", m_clipboardKeyOk},
                            {"screenKeyOk", m_screenKeyOk},
                            {"hotKeysOk", m_hotKeysOk},
                            {"trayOk", m_trayOk},
                            {"lastError", lastError().toStdString()},
                            {"clipboardKeys", comboText(m_clipboardKeys).toStdString()},
                            {"screenKeys", comboText(m_screenKeys).toStdString()}};
            std::printf("capture-diagnostics %s\n", line.dump().c_str());
            std::fflush(stdout);
        });
}

DesktopCapture::~DesktopCapture() {
    if (g_instance == this) g_instance = nullptr;
}

DesktopCapture *DesktopCapture::instance() {
    return g_instance;
}

void DesktopCapture::setInstance(DesktopCapture *capture) {
    g_instance = capture;
}

bool DesktopCapture::looksLikeWord(const QString &text) {
    return capture::looksLikeWord(text);
}

// Modifiers always come in the order Ctrl, Alt, Shift, then Win or Super, whatever order they were
// pressed in; Ctrl and Shift with T give "Ctrl+Shift+T".
QString DesktopCapture::comboText(const KeyCombo &combo) {
    QString text;
    if (combo.modifiers & Qt::ControlModifier) text += QStringLiteral("Ctrl+");
    if (combo.modifiers & Qt::AltModifier) text += QStringLiteral("Alt+");
    if (combo.modifiers & Qt::ShiftModifier) text += QStringLiteral("Shift+");
#ifdef Q_OS_WIN
    if (combo.modifiers & Qt::MetaModifier) text += QStringLiteral("Win+");
#else
    if (combo.modifiers & Qt::MetaModifier) text += QStringLiteral("Super+");
#endif
    return text + QKeySequence(combo.key).toString(QKeySequence::NativeText);
}

QString DesktopCapture::comboSetting(const KeyCombo &combo) {
    return QKeySequence(QKeyCombination(combo.modifiers, combo.key)).toString(QKeySequence::PortableText);
}

// Only a single chord is accepted: "Ctrl+Alt+T" gives T with Ctrl and Alt, while a two-chord text
// such as "Ctrl+A, B", or one that parses to no key, gives nothing.
std::optional<DesktopCapture::KeyCombo> DesktopCapture::comboFromSetting(const QString &text) {
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    if (sequence.count() != 1) return std::nullopt;
    const QKeyCombination combination = sequence[0];
    const KeyCombo combo{combination.key(), combination.keyboardModifiers()};
    if (combo.key == Qt::Key_unknown || combo.key == 0) return std::nullopt;
    return combo;
}

// The checks run in order and the first that fails gives the message: a bare modifier or no Ctrl,
// Alt or logo key held, then a key outside letters, digits and F1–F12, then Ctrl+N, Ctrl+1…9, and
// last a clash with other. Shift alone never counts as held, so Shift+T is refused while
// Ctrl+Shift+T passes.
std::optional<QString> DesktopCapture::refusal(const KeyCombo &combo, const KeyCombo &other) {
    const Qt::KeyboardModifiers held =
        combo.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    const bool modifierOnly = combo.key == Qt::Key_Control || combo.key == Qt::Key_Shift ||
                              combo.key == Qt::Key_Alt || combo.key == Qt::Key_Meta ||
                              combo.key == Qt::Key_AltGr || combo.key == Qt::Key_Super_L ||
                              combo.key == Qt::Key_Super_R || combo.key == Qt::Key_unknown || combo.key == 0;
#ifdef Q_OS_WIN
    const QString logo = QStringLiteral("Win");
#else
    const QString logo = QStringLiteral("Super");
#endif
    if (modifierOnly || !(held & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return QStringLiteral("Cần giữ Ctrl, Alt hoặc %1 cùng một phím khác.").arg(logo);
    // Letters, digits and F1–F12: keys that every keyboard layout gives alike.
    const bool usable = (combo.key >= Qt::Key_A && combo.key <= Qt::Key_Z) ||
                        (combo.key >= Qt::Key_0 && combo.key <= Qt::Key_9) ||
                        (combo.key >= Qt::Key_F1 && combo.key <= Qt::Key_F12);
    if (!usable) return QStringLiteral("Hãy chọn một chữ cái, chữ số hoặc F1–F12.");
    if (held == Qt::ControlModifier && combo.key == Qt::Key_N)
        return QStringLiteral("Ctrl+N là phím thêm từ của Orvi.");
    if (held == Qt::ControlModifier && combo.key >= Qt::Key_1 && combo.key <= Qt::Key_9)
        return QStringLiteral("Ctrl+1…9 là phím chuyển tab của Orvi.");
    // other's modifiers are masked the same way as held, so only the four named modifiers take
    // part; the same key with the same modifiers as the other action is refused.
    if (held == (other.modifiers &
                 (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier)) &&
        combo.key == other.key)
        return QStringLiteral("%1 đã dùng cho phím tắt còn lại.").arg(comboText(combo));
    return std::nullopt;
}

QString DesktopCapture::clipboardEmptyMessage() const {
    return QStringLiteral("Clipboard trống. Hãy copy (Ctrl+C) đoạn cần dịch rồi nhấn %1.")
        .arg(comboText(m_clipboardKeys));
}

void DesktopCapture::setPreferences(PreferencesStore *preferences) {
    m_preferences = preferences;
    if (!preferences) return;
    // A kept combination that is no longer acceptable falls back to the default.
    const auto read = [preferences](const QString &key) -> std::optional<KeyCombo> {
        if (!preferences->contains(key)) return std::nullopt;
        return comboFromSetting(preferences->value(key));
    };
    const KeyCombo clipboard = read(kClipboardSetting).value_or(kDefaultClipboardKeys);
    const KeyCombo screen = read(kScreenSetting).value_or(kDefaultScreenKeys);
    // If the kept pair is refused in either direction, for instance both stored as the same
    // combination, the current combinations stay and nothing changes.
    if (refusal(clipboard, screen) || refusal(screen, clipboard)) return;
    // Only the fields change here; the hot-key service receives the new combinations at the next
    // registerBoth, such as the one init runs.
    if (clipboard == m_clipboardKeys && screen == m_screenKeys) return;
    m_clipboardKeys = clipboard;
    m_screenKeys = screen;
    if (m_tray) m_tray->refreshMenu();
    emit changed();
}

void DesktopCapture::keepCombos() {
    if (!m_preferences) return;
    const auto keep = [this](const QString &key, const KeyCombo &combo, const KeyCombo &fallback) {
        // A combination equal to its default is removed rather than written, so the store holds an
        // entry only for a changed one, and reading a missing entry gives the default back.
        if (combo == fallback)
            m_preferences->remove(key);
        else
            m_preferences->setValue(key, comboSetting(combo));
    };
    keep(kClipboardSetting, m_clipboardKeys, kDefaultClipboardKeys);
    keep(kScreenSetting, m_screenKeys, kDefaultScreenKeys);
}

QString DesktopCapture::keysText(const KeyCombo &combo) {
    QStringList parts;
    if (combo.modifiers & Qt::ControlModifier) parts << QStringLiteral("Ctrl");
    if (combo.modifiers & Qt::AltModifier) parts << QStringLiteral("Alt");
    if (combo.modifiers & Qt::ShiftModifier) parts << QStringLiteral("Shift");
#ifdef Q_OS_WIN
    if (combo.modifiers & Qt::MetaModifier) parts << QStringLiteral("Win");
#else
    if (combo.modifiers & Qt::MetaModifier) parts << QStringLiteral("Super");
#endif
    parts << QKeySequence(combo.key).toString(QKeySequence::NativeText);
    return parts.join(QStringLiteral(" + "));
}

// Shows both combinations, then each key's plain name with ✓ or ✗ for its registration and the
// tray's state; the last error goes on a second line only when it is set and not empty.
QString DesktopCapture::diagnostics() const {
    const auto mark = [](bool ok) { return ok ? QStringLiteral("✓") : QStringLiteral("✗"); };
    const auto keyName = [](const KeyCombo &combo) { return QKeySequence(combo.key).toString(); };
    QString line =
        QStringLiteral("Tổ hợp: %1 / %2 · %3: %4 · %5: %6 · Khay: %7")
            .arg(comboText(m_clipboardKeys), comboText(m_screenKeys), keyName(m_clipboardKeys),
                 mark(m_clipboardKeyOk), keyName(m_screenKeys), mark(m_screenKeyOk), mark(m_trayOk));
    if (m_lastError && !m_lastError->isEmpty()) line += QStringLiteral("\nLỗi gần nhất: ") + *m_lastError;
    return line;
}

// The name changes with the clock's milliseconds; setTempDir and setClock let tests fix both
// parts, so "/tmp" and 1700 give "/tmp/ra_zididov_1700.png".
QString DesktopCapture::capturePath() const {
    return m_tempDir + QStringLiteral("/ra_zididov_") + QString::number(m_epochMs()) + QStringLiteral(".png");
}

void DesktopCapture::setTrayOk(bool ok) {
    if (ok == m_trayOk) return;
    m_trayOk = ok;
    emit changed();
}

void DesktopCapture::setLastError(const QString &text) {
    // m_lastError is optional, so the first call with an empty text still sets it and emits, while
    // repeating the same text emits nothing.
    if (m_lastError == text) return;
    m_lastError = text;
    emit changed();
}

void DesktopCapture::publish(CaptureResult result, CaptureTiming timing) {
    // Without a popup slot the result is dropped.
    if (m_popup) m_popup->publish(std::move(result), timing);
}

QCoro::Task<> DesktopCapture::init(Api *api) {
    QPointer self(this);
    m_api = api;

    WindowManager *windowManager = m_services.windowManager;
    // A missing window manager, or one not ready within m_limits.windowManager, is recorded in
    // lastError, and the tray and hot keys are still set up.
    try {
        if (!windowManager) throw std::runtime_error("no window manager on this platform");
        co_await within(windowManager->waitUntilReady(), m_limits.windowManager);
    } catch (...) {
        if (self) setLastError(QStringLiteral("windowManager: ") + describeFailure(std::current_exception()));
    }
    if (!self) co_return;

    // The tray is made only once, so a second init reuses it.
    if (!m_tray) m_tray = std::make_unique<OrviTray>(this, m_services.tray, windowManager);
    co_await m_tray->setup();
    if (!self) co_return;

    // Whatever this application still holds goes first, inside registerBoth.
    co_await registerBoth();
}

QCoro::Task<> DesktopCapture::registerBoth() {
    QPointer self(this);
    m_registering = true;
    // A failed or slow unregister is ignored: both registrations are tried anyway.
    try {
        if (m_services.hotKeys) co_await within(m_services.hotKeys->unregisterAll(), m_limits.unregister);
    } catch (...) {
    }
    if (!self) co_return;
    // Each handler its own statement: g++ 12 double-frees a lambda built inside a co_await.
    std::function<void()> onClipboardKey = [self] {
        if (self) self->translateClipboard();
    };
    std::function<void()> onScreenKey = [self] {
        if (self) self->translateScreen();
    };
    const bool clipboardKey = co_await tryRegister(m_clipboardKeys, std::move(onClipboardKey));
    if (!self) co_return;
    // The clipboard flag is published before the screen key is tried, so a view can show the first
    // outcome while the second registration is still running.
    m_clipboardKeyOk = clipboardKey;
    emit changed();

    const bool screenKey = co_await tryRegister(m_screenKeys, std::move(onScreenKey));
    if (!self) co_return;
    m_screenKeyOk = screenKey;
    // True when at least one key registered; a clipboard combination held by another program with
    // a free screen one gives false, true, true.
    m_hotKeysOk = m_clipboardKeyOk || m_screenKeyOk;
    m_registering = false;
    emit changed();
}

QCoro::Task<QString> DesktopCapture::changeKeys(Action action, KeyCombo combo) {
    QPointer self(this);
    // target refers to the chosen action's field, so assigning it changes what registerBoth
    // registers. A refusal returns before anything changes; a running registration returns a retry
    // message without touching lastError.
    KeyCombo &target = action == Action::Clipboard ? m_clipboardKeys : m_screenKeys;
    const KeyCombo other = action == Action::Clipboard ? m_screenKeys : m_clipboardKeys;
    if (const auto reason = refusal(combo, other)) {
        setLastError(QStringLiteral("hotkey ") + comboText(combo) + QStringLiteral(": ") + *reason);
        co_return *reason;
    }
    if (m_registering) co_return QStringLiteral("Đang đăng ký phím tắt, thử lại sau giây lát.");
    const KeyCombo old = target;
    target = combo;
    emit changed();
    co_await registerBoth();
    if (!self) co_return QString();
    // Only the changed action's flag decides; the other key failing rolls nothing back.
    const bool ok = action == Action::Clipboard ? m_clipboardKeyOk : m_screenKeyOk;
    if (!ok) {
        // Refused by the system (another program holds it): the old combination comes back.
        const QString reason = lastError();
        KeyCombo &again = action == Action::Clipboard ? m_clipboardKeys : m_screenKeys;
        again = old;
        emit changed();
        co_await registerBoth();
        if (!self) co_return reason;
        // Set again after the second registerBoth, which may have recorded its own failure, so
        // lastError names the refused combination.
        setLastError(reason);
        co_return reason;
    }
    keepCombos();
    if (m_tray) m_tray->refreshMenu();
    // The line tells how things stand now: an earlier hot-key failure no longer does.
    if (m_clipboardKeyOk && m_screenKeyOk && lastError().startsWith(QStringLiteral("hotkey "))) {
        m_lastError.reset();
        emit changed();
    }
    co_return QString();
}

// Defaults are not passed through refusal, and nothing rolls back: a default the system refuses
// leaves that action unregistered and its lastError text comes back.
QCoro::Task<QString> DesktopCapture::restoreDefaultKeys() {
    QPointer self(this);
    if (m_registering) co_return QStringLiteral("Đang đăng ký phím tắt, thử lại sau giây lát.");
    m_clipboardKeys = kDefaultClipboardKeys;
    m_screenKeys = kDefaultScreenKeys;
    emit changed();
    co_await registerBoth();
    if (!self) co_return QString();
    keepCombos();
    if (m_tray) m_tray->refreshMenu();
    co_return m_clipboardKeyOk &&m_screenKeyOk ? QString() : lastError();
}

QCoro::Task<bool> DesktopCapture::tryRegister(KeyCombo combo, std::function<void()> action) {
    QPointer self(this);
    // Each registration gets a fresh UUID; the error text names only the key, not the modifiers,
    // as in "hotkey T: …".
    const HotKey hotKey{combo.key, combo.modifiers, QUuid::createUuid()};
    const QString key = QKeySequence(combo.key).toString(QKeySequence::NativeText);
    try {
        if (!m_services.hotKeys) throw std::runtime_error("no hot-key service on this platform");
        // False comes back for a missing service, a rejection or a wait past m_limits.registerKey;
        // the reason goes to lastError.
        co_await within(m_services.hotKeys->registerKey(hotKey, std::move(action)), m_limits.registerKey);
        co_return true;
    } catch (...) {
        if (self)
            setLastError(QStringLiteral("hotkey ") + key + QStringLiteral(": ") +
                         describeFailure(std::current_exception()));
    }
    co_return false;
}

QCoro::Task<> DesktopCapture::translateClipboard() {
    // m_api is read before any await; with no Api the press does nothing, not even an
    // empty-clipboard popup.
    Api *api = m_api;
    if (!api) co_return;
    QPointer self(this);
    // Timing starts at the press, before the clipboard is read.
    const CaptureTiming timing{Clock::now()};
    std::optional<QString> clip;
    try {
        if (m_services.clipboard) clip = m_services.clipboard->text();
    } catch (...) {
        // An unreadable clipboard is an empty one to the learner.
    }
    // Trimmed first, so a clipboard holding only spaces or line breaks counts as empty and gets
    // the message naming the current clipboard combination.
    const QString text = clip.value_or(QString()).trimmed();
    if (!text.isEmpty()) {
        co_await translateAndShow(api, text, timing);
        co_return;
    }
    publish(failure(kClipboard, clipboardEmptyMessage()), timing);
    // A failure to raise the window is swallowed, keeping the hot-key handler from throwing.
    try {
        co_await surface();
    } catch (...) {
    }
}

QCoro::Task<> DesktopCapture::translateAndShow(Api *api, QString text, CaptureTiming timing) {
    QPointer self(this);
    // The word rule picks the mode: "hello" goes as "word", "hello world" as "sentence".
    const bool word = looksLikeWord(text);
    CaptureResult result;
    try {
        const auto sent = Clock::now();
        const Json answer =
            co_await api->translate(text, word ? QStringLiteral("word") : QStringLiteral("sentence"));
        // atService covers only the request, from sending to the answer; timing.started stays at
        // the press.
        timing.atService = Clock::now() - sent;
        result = capture::translationResult(text, word, answer);
    } catch (...) {
        // A failed request or an answer that cannot be read gives the clipboard failure with the
        // text kept as source.
        result = failure(kClipboard, kTranslateFailed, text);
    }
    if (!self) co_return;
    publish(std::move(result), timing);
    try {
        co_await surface();
    } catch (...) {
    }
}

QCoro::Task<> DesktopCapture::translateScreen() {
    Api *api = m_api;
    if (!api) co_return;
    QPointer self(this);
    // client watches the Api separately, since it can go away during the capture and is checked
    // before the OCR request.
    QPointer<Api> client(api);
    const QString path = capturePath();
    bool failed = false;
    try {
        if (!m_services.capturer) throw std::runtime_error("no screen capturer on this platform");
        const bool captured = co_await m_services.capturer->captureTo(path);
        // captureTo returning false, like an empty file below, means nothing was selected, and
        // nothing is shown.
        if (!self || !captured) co_return;
        QByteArray png;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) png = file.readAll();
        file.close();
        if (png.isEmpty()) co_return; // nothing selected
        if (!client) co_return;
        // The time the learner spent selecting is theirs, not ours: the clock starts here.
        CaptureTiming timing{Clock::now()};
        const Json answer = co_await client->ocr(QStringLiteral("data:image/png;base64,") +
                                                 QString::fromLatin1(png.toBase64()));
        // The clock starts just before the request, so atService here equals the whole time since
        // timing.started.
        timing.atService = Clock::now() - timing.started;
        if (!self) co_return;
        publish(capture::ocrResult(answer), timing);
        co_await surface();
        // The capture may hold private text: it goes as soon as it has been read.
        QFile::remove(path);
    } catch (...) {
        failed = true;
    }
    // Only an exception inside the try leads to the screen failure; a cancelled or empty capture
    // returns quietly.
    if (!failed || !self) co_return;
    publish(failure(kScreen, kScreenFailed));
    try {
        co_await surface();
    } catch (...) {
    }
}

// Always-on-top first, show only when hidden, then focus; errors reach the callers, which swallow
// them. showWindow differs by never setting always-on-top.
QCoro::Task<> DesktopCapture::surface() {
    WindowManager *windowManager = m_services.windowManager;
    if (!windowManager) co_return;
    co_await windowManager->setAlwaysOnTop(true);
    if (!windowManager->isVisible()) co_await windowManager->show();
    co_await windowManager->focus();
}

QCoro::Task<> DesktopCapture::showWindow() {
    WindowManager *windowManager = m_services.windowManager;
    if (!windowManager) co_return;
    try {
        co_await windowManager->show();
        co_await windowManager->focus();
    } catch (...) {
    }
}

void DesktopCapture::dismiss() {
    // detach starts the call without awaiting it, so the popup closes at once.
    if (m_services.windowManager) detach(m_services.windowManager->setAlwaysOnTop(false));
}

QCoro::Task<> platformStartupHook() {
    co_return;
}

} // namespace orvi
