#pragma once

#include "page_return.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace orvi {

class Api;

// The class tab: its two segments, the learner's classes, joining one by its code, and opening a
// class as a page of its own.
class ClassScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int segment READ segment WRITE setSegment NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // One map per class, in the server's order: id, title, subtitle, closed.
    Q_PROPERTY(QVariantList classes READ classes NOTIFY changed)
    Q_PROPERTY(bool joining READ joining NOTIFY changed)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(QString joinLabel READ joinLabel NOTIFY changed)
public:
    static inline const QString kLoadFailed = QStringLiteral("Không tải được lớp học.");
    static inline const QString kJoinFailed = QStringLiteral("Không vào được lớp.");
    static inline const QString kPageTitle = QStringLiteral("Lớp học");
    static constexpr int kMinCodeLength = 4;

    // Starts loading at once.
    explicit ClassScreenState(QObject *parent = nullptr);

    int segment() const { return m_segment; }
    void setSegment(int segment);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool refreshing() const { return m_refreshing; }
    QVariantList classes() const { return m_classes; }
    bool joining() const { return m_joining; }
    QString code() const { return m_code; }
    void setCode(const QString &code);
    QString joinLabel() const;

    Q_INVOKABLE void load();
    // Pull-to-refresh and F5: a reload whose spinner shows until it ends.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void join();
    // Asks for the class page; the list is fetched again when that page closes.
    Q_INVOKABLE void openClass(const QString &id);

    // Whether the item taking the keys edits text, where F5 and the like belong to the field.
    Q_INVOKABLE static bool editsText(QObject *item);

    // The message for a failed join's error code; every other code has kJoinFailed.
    static QString joinError(const QString &code);

    QCoro::Task<> loadAsync();
    QCoro::Task<> joinAsync();

signals:
    void changed();
    // A transient notice at the bottom of the window.
    void notice(const QString &text);
    // The view opens the class page with these, handing `ret` to it.
    void classPageRequested(const QString &classId, const QString &title, PageReturn *ret);

private:
    QString titleOf(const QString &id) const;

    QPointer<Api> m_api;
    int m_segment = 0;
    bool m_loading = true;
    QString m_error;
    bool m_refreshing = false;
    QVariantList m_classes;
    bool m_joining = false;
    QString m_code;
    quint64 m_loadSerial = 0;
    bool m_hasList = false; // a list has arrived at least once
    bool m_signedOut = false;
};

} // namespace orvi
