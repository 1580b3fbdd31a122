#pragma once

#include "capture_popup_slot.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace orvi {

class Api;
class ClipboardReader;
class PreferencesStore;
class HotKeyService;
class OrviTray;
class RegionCapturer;
class TrayService;
class WindowManager;

// Translate anywhere: two system-wide hot keys (Ctrl+Shift+T for the clipboard, Ctrl+Shift+S for
// a screen region read by OCR), the tray, and bringing the window to the front with the capture
// popup. One instance, made by start-up with the platform's pieces (tests give it fakes).
class DesktopCapture : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool clipboardKeyOk READ clipboardKeyOk NOTIFY changed)
    Q_PROPERTY(bool screenKeyOk READ screenKeyOk NOTIFY changed)
    Q_PROPERTY(bool hotKeysOk READ hotKeysOk NOTIFY changed)
    Q_PROPERTY(bool trayOk READ trayOk NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastError NOTIFY changed)
    Q_PROPERTY(QString diagnostics READ diagnostics NOTIFY changed)
public:
    // A combination of the hot keys: one key with its modifiers.
    struct KeyCombo {
        Qt::Key key = Qt::Key_unknown;
        Qt::KeyboardModifiers modifiers;
        bool operator==(const KeyCombo &) const = default;
    };
    static inline const KeyCombo kDefaultClipboardKeys{Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier};
    static inline const KeyCombo kDefaultScreenKeys{Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier};
    // "Ctrl+Shift+T", as the tray and the messages name it.
    static QString comboText(const KeyCombo &combo);
    // "Ctrl + Shift + T", as a key cap shows it.
    static QString keysText(const KeyCombo &combo);
    // Why a combination cannot be a hot key next to `other` (the other action's), or nothing.
    static std::optional<QString> refusal(const KeyCombo &combo, const KeyCombo &other);
    // The preferences' form ("Ctrl+Alt+T") and back; nothing for a text that is no combination.
    static QString comboSetting(const KeyCombo &combo);
    static std::optional<KeyCombo> comboFromSetting(const QString &text);
    // Where the chosen combinations are kept: a setting of this desktop, not of the account.
    static inline const QString kClipboardSetting = QStringLiteral("hotKeys/clipboard");
    static inline const QString kScreenSetting = QStringLiteral("hotKeys/screen");
    enum class Action { Clipboard, Screen };

    struct Services {
        WindowManager *windowManager = nullptr;
        HotKeyService *hotKeys = nullptr;
        ClipboardReader *clipboard = nullptr;
        RegionCapturer *capturer = nullptr;
        TrayService *tray = nullptr;
    };
    // How long init waits for each platform call.
    struct Limits {
        std::chrono::milliseconds windowManager{4000};
        std::chrono::milliseconds unregister{2000};
        std::chrono::milliseconds registerKey{3000};
    };

    explicit DesktopCapture(Services services, CapturePopupSlot *popup = &capturePopup(),
                            QObject *parent = nullptr);
    ~DesktopCapture() override;

    // The instance start-up made, for the settings screen (none before start-up).
    static DesktopCapture *instance();
    static void setInstance(DesktopCapture *capture);

    bool clipboardKeyOk() const { return m_clipboardKeyOk; }
    bool screenKeyOk() const { return m_screenKeyOk; }
    bool hotKeysOk() const { return m_hotKeysOk; }
    bool trayOk() const { return m_trayOk; }
    QString lastError() const { return m_lastError.value_or(QString()); }
    QString diagnostics() const;
    KeyCombo clipboardKeys() const { return m_clipboardKeys; }
    KeyCombo screenKeys() const { return m_screenKeys; }
    QString clipboardKeysText() const { return keysText(m_clipboardKeys); }
    QString screenKeysText() const { return keysText(m_screenKeys); }
    // The clipboard-empty message, naming the clipboard's combination.
    QString clipboardEmptyMessage() const;

    // Takes the combinations kept there (read now) and keeps the learner's changes there.
    void setPreferences(PreferencesStore *preferences);
    // Registers `combo` for `action` at once, the other hot key staying as it is. A refused or
    // taken combination keeps the old one; the reason comes back and shows in lastError. Gives
    // an empty text on success.
    QCoro::Task<QString> changeKeys(Action action, KeyCombo combo);
    // Ctrl+Shift+T and Ctrl+Shift+S again.
    QCoro::Task<QString> restoreDefaultKeys();

    // Window manager, tray, then the two hot keys, each within its limit; never throws.
    QCoro::Task<> init(Api *api);
    // The two actions of the hot keys, the tray menu and the settings screen; they never throw.
    QCoro::Task<> translateClipboard();
    QCoro::Task<> translateScreen();
    // Shows the window and gives it the focus, without keeping it on top.
    QCoro::Task<> showWindow();
    // The popup's close action: always-on-top off, without waiting for the window manager.
    void dismiss();

    // The word rule: one token of at most 40 characters once surrounding white space is gone.
    static bool looksLikeWord(const QString &text);

    // The temporary file of a capture: "{temp}/ra_zididov_{ms}.png".
    QString capturePath() const;
    void setTempDir(QString dir) { m_tempDir = std::move(dir); }
    void setClock(std::function<qint64()> epochMs) { m_epochMs = std::move(epochMs); }
    void setLimits(Limits limits) { m_limits = limits; }

    // Written by the tray's setup.
    void setTrayOk(bool ok);
    void setLastError(const QString &text);

    // Q_INVOKABLE forms for views.
    Q_INVOKABLE void startClipboardTranslation() { translateClipboard(); }
    Q_INVOKABLE void startScreenTranslation() { translateScreen(); }

signals:
    void changed();

private:
    QCoro::Task<> translateAndShow(Api *api, QString text, CaptureTiming timing);
    QCoro::Task<> surface();
    QCoro::Task<bool> tryRegister(KeyCombo combo, std::function<void()> action);
    // Frees both hot keys and registers the current two again, setting their flags.
    QCoro::Task<> registerBoth();
    void keepCombos();
    void publish(CaptureResult result, CaptureTiming timing = {});

    Services m_services;
    KeyCombo m_clipboardKeys = kDefaultClipboardKeys;
    KeyCombo m_screenKeys = kDefaultScreenKeys;
    PreferencesStore *m_preferences = nullptr;
    bool m_registering = false;
    CapturePopupSlot *m_popup;
    QPointer<Api> m_api;
    std::unique_ptr<OrviTray> m_tray;
    bool m_clipboardKeyOk = false;
    bool m_screenKeyOk = false;
    bool m_hotKeysOk = false;
    bool m_trayOk = false;
    std::optional<QString> m_lastError;
    QString m_tempDir;
    std::function<qint64()> m_epochMs;
    Limits m_limits;
};

// The platform's start-up hook; on the desktop it has nothing to do.
QCoro::Task<> platformStartupHook();

} // namespace orvi
