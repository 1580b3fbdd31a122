#pragma once

#include "capture_popup_slot.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace orvi {

class Api;

// What the capture popup shows of the slot's result, and the one action it offers: saving a
// single word to the wordbook. Each new result starts with no status, and a save still running
// for an earlier result never writes its status under a later one.
class CapturePopupState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(bool isScreen READ isScreen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString source READ source NOTIFY changed)
    Q_PROPERTY(QString ipa READ ipa NOTIFY changed)
    Q_PROPERTY(QString translation READ translation NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    // The window the popup paints in. With ORVI_CAPTURE_REPORT set, what the popup shows is printed
    // at each change, and so is the time from the hot key to the first frame showing each result
    // (and how much of it the request spent at the service).
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)
public:
    explicit CapturePopupState(QObject *parent = nullptr);
    CapturePopupState(CapturePopupSlot *slot, Api *api, QObject *parent = nullptr);

    bool open() const { return m_slot && m_slot->value().has_value(); }
    bool isScreen() const;
    QString title() const;
    bool hasError() const;
    QString error() const;
    QString source() const;
    QString ipa() const;
    QString translation() const;
    bool canSave() const;
    bool saving() const { return m_saving; }
    QString status() const { return m_status; }
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    Q_INVOKABLE void saveWord();
    QCoro::Task<> saveWordAsync();
    // The host's close action: the slot empties and always-on-top goes off.
    Q_INVOKABLE void close();

signals:
    void changed();
    void windowChanged();

private:
    void onSlotChanged();
    void watchFirstFrame();
    void report() const;

    QPointer<CapturePopupSlot> m_slot;
    QPointer<Api> m_api;
    QPointer<QQuickWindow> m_window;
    quint64 m_shown = 0; // the slot serial that status and saving belong to
    bool m_saving = false;
    QString m_status;
    bool m_report = false;
};

} // namespace orvi
