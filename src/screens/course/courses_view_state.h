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

// The course catalogue of the class tab's second segment: every course with its key facts,
// enrolling in one, and opening a course as a page of its own.
class CoursesViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    // One map per course, in the server's order: id, title, subtitle, facts, enrolled.
    Q_PROPERTY(QVariantList courses READ courses NOTIFY changed)
public:
    static inline const QString kLoadFailed = QStringLiteral("Không tải được khóa học.");
    static inline const QString kEnrollFailed = QStringLiteral("Không đăng ký được khóa.");
    static inline const QString kPageTitle = QStringLiteral("Khóa học");

    // Starts loading at once.
    explicit CoursesViewState(QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool refreshing() const { return m_refreshing; }
    QVariantList courses() const { return m_courses; }

    Q_INVOKABLE void load();
    // Pull-to-refresh and F5: a reload whose spinner shows until it ends.
    Q_INVOKABLE void refresh();
    // No flag guards it: the button stays enabled while the request runs.
    Q_INVOKABLE void enroll(const QString &id);
    // Asks for the course page; the catalogue is fetched again when that page closes.
    Q_INVOKABLE void open(const QString &id);
    // Whether the item taking the keys edits text, where F5 belongs to the field.
    Q_INVOKABLE static bool editsText(QObject *item);

    QCoro::Task<> loadAsync();
    QCoro::Task<> enrollAsync(QString id);

signals:
    void changed();
    void notice(const QString &text);
    void coursePageRequested(const QString &courseId, const QString &title, PageReturn *ret);

private:
    QPointer<Api> m_api;
    bool m_loading = true;
    QString m_error;
    bool m_refreshing = false;
    QVariantList m_courses;
    quint64 m_loadSerial = 0;
    bool m_hasList = false; // a catalogue has arrived at least once
    bool m_signedOut = false;
};

} // namespace orvi
