#pragma once

#include "json.h"
#include "page_return.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace orvi {

class Api;

// One lesson of a course: its kind and title, the video link, the text, the words it put into the
// review deck, its quizzes, and the discussion with a field to post to it.
class CourseLessonState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString lessonId READ lessonId WRITE setLessonId NOTIFY changed)
    // The course's title: the title bar's text until the lesson has loaded, and on failure.
    Q_PROPERTY(QString courseTitle READ courseTitle WRITE setCourseTitle NOTIFY changed)
    Q_PROPERTY(PageReturn *returnTo READ returnTo WRITE setReturnTo NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString pageTitle READ pageTitle NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString kindIcon READ kindIcon NOTIFY changed)
    // Empty when there is no video button.
    Q_PROPERTY(QString videoLabel READ videoLabel NOTIFY changed)
    // Set when the last press of the video button reached no browser; the page then offers to
    // copy the address instead.
    Q_PROPERTY(bool browserFailed READ browserFailed NOTIFY changed)
    Q_PROPERTY(QString body READ body NOTIFY changed)
    // Empty when the lesson added no words.
    Q_PROPERTY(QString wordsLine READ wordsLine NOTIFY changed)
    // Maps of title, subtitle and done.
    Q_PROPERTY(QVariantList quizzes READ quizzes NOTIFY changed)
    // Maps of header ("{name} · {time}") and body.
    Q_PROPERTY(QVariantList comments READ comments NOTIFY changed)
    Q_PROPERTY(QString commentText READ commentText WRITE setCommentText NOTIFY changed)
public:
    static inline const QString kLocked = QStringLiteral("🔒 Mục này chưa tới lịch mở.");
    static inline const QString kLoadFailed = QStringLiteral("Không mở được mục.");
    static inline const QString kPostFailed = QStringLiteral("Không gửi được bình luận.");
    static inline const QString kUntitled = QStringLiteral("Mục học");
    static inline const QString kUntitledQuiz = QStringLiteral("Bài KT");
    static inline const QString kNoBrowser = QStringLiteral("Không mở được trình duyệt.");
    static inline const QString kLinkCopied = QStringLiteral("Đã chép liên kết video.");
    static constexpr int kMaxComment = 2000;

    explicit CourseLessonState(QObject *parent = nullptr);
    ~CourseLessonState() override;

    QString lessonId() const { return m_lessonId; }
    void setLessonId(const QString &id);
    QString courseTitle() const { return m_courseTitle; }
    void setCourseTitle(const QString &title);
    PageReturn *returnTo() const { return m_returnTo; }
    void setReturnTo(PageReturn *ret);
    bool loading() const { return m_loading; }
    QString error() const { return m_error; }
    bool loaded() const { return !m_loading && m_error.isEmpty() && m_data.is_object(); }
    QString pageTitle() const;
    QString heading() const;
    QString kindIcon() const;
    QString videoLabel() const;
    bool browserFailed() const { return m_browserFailed; }
    QString body() const;
    QString wordsLine() const;
    QVariantList quizzes() const { return m_quizzes; }
    QVariantList comments() const { return m_comments; }
    QString commentText() const { return m_commentText; }
    void setCommentText(const QString &text);

    Q_INVOKABLE void load();
    Q_INVOKABLE void post();
    Q_INVOKABLE void takeQuiz(int index);
    // Opens the video's address in the browser, when it is a web address.
    Q_INVOKABLE void openVideo();
    // Puts the video's address on the clipboard, for a browser the learner opens by hand.
    Q_INVOKABLE void copyVideoLink();

    QCoro::Task<> loadAsync();
    QCoro::Task<> postAsync();

    void classBegin() override {}
    void componentComplete() override { load(); }

signals:
    void changed();
    void notice(const QString &text);
    void testPageRequested(const QString &testId, const QString &title, PageReturn *ret);

private:
    Json lesson() const;
    QString videoUrl() const;

    QPointer<Api> m_api;
    QString m_lessonId;
    QString m_courseTitle;
    QPointer<PageReturn> m_returnTo;
    bool m_loading = true;
    QString m_error;
    Json m_data;
    Json m_quizRecords = Json::array();
    QVariantList m_quizzes;
    QVariantList m_comments;
    QString m_commentText;
    bool m_browserFailed = false;
    quint64 m_loadSerial = 0;
    quint64 m_commentSerial = 0;
    bool m_signedOut = false;
};

} // namespace orvi
