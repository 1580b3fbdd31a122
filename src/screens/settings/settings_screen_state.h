#pragma once

#include "json.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace orvi {

class Api;
class DesktopCapture;

// The settings tab: the translation engine and the learner's own key, the learner's profile, the
// desktop actions with the state of their hot keys, the speaking board, and sign-out. Everything
// but the hot keys lives on the server.
//
// The own key is never held here: the view's masked field keeps it until save() carries it, and
// keyCleared() tells the field to forget it.
class SettingsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    // {value, label} maps; a server value outside the fixed ones is an extra choice of its own.
    Q_PROPERTY(QVariantList engineChoices READ engineChoices NOTIFY changed)
    Q_PROPERTY(int engineIndex READ engineIndex WRITE setEngineIndex NOTIFY changed)
    Q_PROPERTY(QString preferredEngine READ preferredEngine NOTIFY changed)
    Q_PROPERTY(QVariantList providerChoices READ providerChoices NOTIFY changed)
    Q_PROPERTY(int providerIndex READ providerIndex WRITE setProviderIndex NOTIFY changed)
    // {label, available} per engine record, in the server's order.
    Q_PROPERTY(QVariantList enginePills READ enginePills NOTIFY changed)
    Q_PROPERTY(QString keyHint READ keyHint NOTIFY changed)
    Q_PROPERTY(QString engineMsg READ engineMsg NOTIFY changed)
    // How each status line is drawn: "error" for a failure, "neutral" while under way, else
    // "success".
    Q_PROPERTY(QString engineTone READ engineTone NOTIFY changed)
    Q_PROPERTY(QString profileTone READ profileTone NOTIFY changed)
    Q_PROPERTY(QString deviceTone READ deviceTone NOTIFY changed)
    Q_PROPERTY(QString fullName READ fullName WRITE setFullName NOTIFY changed)
    Q_PROPERTY(QString age READ age WRITE setAge NOTIFY changed)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY changed)
    Q_PROPERTY(QString parentName READ parentName WRITE setParentName NOTIFY changed)
    Q_PROPERTY(QString parentPhone READ parentPhone WRITE setParentPhone NOTIFY changed)
    Q_PROPERTY(QString profileMsg READ profileMsg NOTIFY changed)
    Q_PROPERTY(QString deviceCode READ deviceCode WRITE setDeviceCode NOTIFY changed)
    Q_PROPERTY(QString deviceMsg READ deviceMsg NOTIFY changed)
    // {deviceId, label} per paired board.
    Q_PROPERTY(QVariantList devices READ devices NOTIFY changed)
    // The board whose "Gỡ" waits for the learner's confirmation; empty when none does.
    Q_PROPERTY(QString unbindAsked READ unbindAsked NOTIFY changed)
    Q_PROPERTY(bool signingOut READ signingOut NOTIFY changed)
    // The desktop section, following the capture service as its hot keys change.
    Q_PROPERTY(QString clipboardKeys READ clipboardKeys NOTIFY changed)
    Q_PROPERTY(QString screenKeys READ screenKeys NOTIFY changed)
    Q_PROPERTY(bool hotKeyWarning READ hotKeyWarning NOTIFY changed)
    Q_PROPERTY(QString diagnostics READ diagnostics NOTIFY changed)
    Q_PROPERTY(QString hotKeyWarningText READ hotKeyWarningText NOTIFY changed)
    // Which key cap records the next combination: 0 the clipboard's, 1 the screen's, -1 none.
    Q_PROPERTY(int recording READ recording NOTIFY changed)
    Q_PROPERTY(bool canChangeKeys READ canChangeKeys NOTIFY changed)
public:
    static inline const QString kLoadFailed = QStringLiteral("Không tải được cài đặt.");
    static inline const QString kSaved = QStringLiteral("✓ Đã lưu cài đặt engine.");
    static inline const QString kSaveFailed = QStringLiteral("⚠️ Lưu thất bại, thử lại.");
    static inline const QString kProfileSaving = QStringLiteral("Đang lưu…");
    static inline const QString kProfileSaved = QStringLiteral("✓ Đã lưu");
    static inline const QString kProfileFailed = QStringLiteral("Lỗi, thử lại");
    static inline const QString kCodeInvalid = QStringLiteral("⚠️ Nhập mã 6 số board đọc.");
    static inline const QString kPaired =
        QStringLiteral("✓ Đã liên kết! Tắt/bật board — Orvi sẽ chào đúng tên bạn.");
    static inline const QString kCodeRejected =
        QStringLiteral("⚠️ Mã không đúng hoặc đã hết hạn.");
    static inline const QString kPairFailed = QStringLiteral("⚠️ Liên kết thất bại, thử lại.");
    static inline const QString kNoKeyHint = QStringLiteral("Dán API key riêng…");
    static constexpr int kMaxCodeLength = 8;

    // Takes the process's client and capture service, and starts loading at once.
    explicit SettingsScreenState(QObject *parent = nullptr);
    ~SettingsScreenState() override;

    bool loading() const { return !m_settings && m_error.isEmpty(); }
    QString error() const { return m_error; }
    QVariantList engineChoices() const;
    int engineIndex() const;
    void setEngineIndex(int index);
    QString preferredEngine() const { return m_preferredEngine; }
    QVariantList providerChoices() const;
    int providerIndex() const;
    void setProviderIndex(int index);
    // The provider sent with a save; none means no own key.
    std::optional<QString> byoProvider() const { return m_byoProvider; }
    QVariantList enginePills() const { return m_enginePills; }
    QString keyHint() const;
    QString engineMsg() const { return m_engineMsg; }

    QString fullName() const { return m_fullName; }
    void setFullName(const QString &text) { setField(m_fullName, text, 0); }
    QString age() const { return m_age; }
    void setAge(const QString &text) { setField(m_age, text, 1); }
    QString phone() const { return m_phone; }
    void setPhone(const QString &text) { setField(m_phone, text, 2); }
    QString parentName() const { return m_parentName; }
    void setParentName(const QString &text) { setField(m_parentName, text, 3); }
    QString parentPhone() const { return m_parentPhone; }
    void setParentPhone(const QString &text) { setField(m_parentPhone, text, 4); }
    QString profileMsg() const { return m_profileMsg; }
    QString engineTone() const { return toneOf(m_engineMsg); }
    QString profileTone() const { return toneOf(m_profileMsg); }
    QString deviceTone() const { return toneOf(m_deviceMsg); }
    static QString toneOf(const QString &message);
    QString unbindAsked() const { return m_unbindAsked; }

    QString deviceCode() const { return m_deviceCode; }
    void setDeviceCode(const QString &text);
    QString deviceMsg() const { return m_deviceMsg; }
    QVariantList devices() const { return m_devices; }
    bool signingOut() const { return m_signingOut; }

    QString clipboardKeys() const;
    QString screenKeys() const;
    bool hotKeyWarning() const;
    QString diagnostics() const;
    QString hotKeyWarningText() const;
    int recording() const { return m_recording; }
    bool canChangeKeys() const { return !m_capture.isNull(); }

    // The age sent with the profile: a whole number from 3 to 99, else none.
    static std::optional<int> ageToSend(const QString &text);
    // A pairing code is 4 to 8 ASCII digits once trimmed.
    static bool isPairingCode(const QString &trimmed);

    Q_INVOKABLE void load();
    // Saves the engine choice and the own-key settings; `key` is the masked field's text.
    Q_INVOKABLE void save(const QString &key);
    Q_INVOKABLE void saveProfile();
    Q_INVOKABLE void bindDevice();
    // "Gỡ" asks first; the answer runs unbindDevice or cancelUnbind.
    Q_INVOKABLE void askUnbind(const QString &deviceId);
    Q_INVOKABLE void cancelUnbind();
    Q_INVOKABLE void unbindDevice(const QString &deviceId);
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void translateClipboard();
    Q_INVOKABLE void translateScreen();
    // "Đổi": the next combination pressed becomes that action's hot key; Esc cancels.
    Q_INVOKABLE void startRecording(int which);
    Q_INVOKABLE void cancelRecording();
    // A key pressed while recording; true when it ended the recording. Modifiers alone wait
    // for the key they go with.
    Q_INVOKABLE bool recordKey(int key, int modifiers);
    // "Mặc định": Ctrl+Shift+T and Ctrl+Shift+S again.
    Q_INVOKABLE void restoreDefaultKeys();

    QCoro::Task<> loadAsync();
    QCoro::Task<> loadProfileAsync();
    QCoro::Task<> loadDevicesAsync();
    QCoro::Task<> saveAsync(QString key);
    QCoro::Task<> saveProfileAsync();
    QCoro::Task<> bindDeviceAsync();
    QCoro::Task<> unbindDeviceAsync(QString deviceId);
    QCoro::Task<> signOutAsync();

signals:
    void changed();
    // A save carried the own key: the field forgets it, with its undo history.
    void keyCleared();
    // The session has ended on this machine; the shell starts afresh with the sign-in view.
    void signedOut();

private:
    struct Choice {
        QString value;
        QString label;
    };
    static QVariantList choicesOf(const QList<Choice> &fixed, const std::optional<QString> &extra);
    void setField(QString &field, const QString &text, int which);
    void applySettings(const Json &answer);

    QPointer<Api> m_api;
    QPointer<DesktopCapture> m_capture;
    std::optional<Json> m_settings;
    QString m_error;
    QString m_preferredEngine = QStringLiteral("auto");
    std::optional<QString> m_byoProvider;
    // A server value outside the fixed choices, kept as a choice until the next load.
    std::optional<QString> m_extraEngine;
    std::optional<QString> m_extraProvider;
    QVariantList m_enginePills;
    QString m_engineMsg;
    QString m_fullName, m_age, m_phone, m_parentName, m_parentPhone;
    // Profile fields the learner has typed into since they were last filled or saved; a reload
    // leaves them alone.
    QSet<int> m_edited;
    QString m_profileMsg;
    quint64 m_profileSerial = 0;
    QString m_deviceCode;
    QString m_deviceMsg;
    QString m_unbindAsked;
    QVariantList m_devices;
    bool m_signingOut = false;
    int m_recording = -1;
};

} // namespace orvi
