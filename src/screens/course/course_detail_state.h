#pragma once

#include "json.h"
#include "page_return.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace orvi {

class Api;

// One course: progress, rating, the certificate action, what it teaches, its description, and its
// chapters with their lessons; a lesson opens as a page of its own.
class CourseDetailState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString courseId READ courseId WRITE setCourseId NOTIFY changed)
    Q_PROPERTY(PageReturn *returnTo READ returnTo WRITE setReturnTo NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    // Empty when there is no rating to show.
    Q_PROPERTY(QString ratingLine READ ratingLine NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(QString progressLine READ progressLine NOTIFY changed)
    // Empty when the learner has no certificate to get or see.
    Q_PROPERTY(QString certificateLabel READ certificateLabel NOTIFY changed)
    Q_PROPERTY(QStringList outcomes READ outcomes NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    // Maps of heading, locked, unlockLine and lessons (maps of id, title, icon, done).
    Q_PROPERTY(QVariantList chapters READ chapters NOTIFY changed)
public:
    static inline const QString kLoadFailed = QStringLiteral("Không mở được khóa.");
    static inline const QString kUntitled = QStringLiteral("Khóa học");
    static inline const QString kNotComplete = QStringLiteral("Cần hoàn thành 100% để nhận chứng chỉ.");
    static constexpr int kNoticeMs = 4000;

    explicit CourseDetailState(QObject *parent = nullptr);
    ~CourseDetailState() override;

    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &id);
    PageReturn *returnTo() const { return m_returnTo; }
    void setReturnTo(PageReturn *ret);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool refreshing() const { return m_refreshing; }
    QString title() const;
    QString subtitle() const;
    QString ratingLine() const;
    double progress() const;
    QString progressLine() const;
    QString certificateLabel() const;
    QStringList outcomes() const;
    QString description() const;
    QVariantList chapters() const { return m_chapters; }

    Q_INVOKABLE void load();
    Q_INVOKABLE void refresh();
    // Asks for the lesson page with the course's title; the course is loaded again when it closes.
    Q_INVOKABLE void openLesson(const QString &id);
    Q_INVOKABLE void getCertificate();
    // Whether the item taking the keys edits text, where F5 belongs to the field.
    Q_INVOKABLE static bool editsText(QObject *item);

    QCoro::Task<> loadAsync();
    QCoro::Task<> certificateAsync();

    void classBegin() override {}
    void componentComplete() override { load(); }

signals:
    void changed();
    void notice(const QString &text, int durationMs);
    void lessonPageRequested(const QString &lessonId, const QString &courseTitle, PageReturn *ret);
    // The certificate object, as JSON text, for the certificate page.
    void certificatePageRequested(const QString &certificate);

private:
    Json course() const;

    QPointer<Api> m_api;
    QString m_courseId;
    QPointer<PageReturn> m_returnTo;
    bool m_loading = true;
    QString m_error;
    bool m_refreshing = false;
    Json m_data;
    QVariantList m_chapters;
    quint64 m_loadSerial = 0;
    bool m_signedOut = false;
};

} // namespace orvi
