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
    QCoro::Task<bool> tryRegister(QChar key, std::function<void()> action);
    void publish(CaptureResult result, CaptureTiming timing = {});

    Services m_services;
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
