/*
 * Backs the lesson page. It loads a lesson and its comments from Api and exposes the lesson's
 * texts, quiz rows and comment rows. It also posts comments, opens quiz pages, and opens or copies
 * the video link. loadAsync and postAsync are coroutines that can overlap: m_loadSerial keeps only
 * the newest load's result, and m_commentSerial stops a load from overwriting a comment list that
 * a post fetched after the load began. m_quizRecords holds the raw quiz records in the same order
 * as the m_quizzes rows, so the index passed to takeQuiz picks the matching record.
 */
#include "course_lesson_state.h"

#include "api.h"
#include "api_exception.h"
#include "api_msg.h"
#include "class_json.h"
#include "course_json.h"
#include "course_text.h"
#include "link_opener.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QVariantMap>

namespace orvi {

using namespace classes;

CourseLessonState::CourseLessonState(QObject *parent) : QObject(parent), m_api(Api::instance()) {
    if (m_api) connect(m_api, &Api::sessionExpired, this, [this] { m_signedOut = true; });
}

CourseLessonState::~CourseLessonState() {
    if (m_returnTo) m_returnTo->finish();
}

void CourseLessonState::setLessonId(const QString &id) {
    if (id == m_lessonId) return;
    m_lessonId = id;
    emit changed();
}

void CourseLessonState::setCourseTitle(const QString &title) {
    if (title == m_courseTitle) return;
    m_courseTitle = title;
    emit changed();
}

void CourseLessonState::setReturnTo(PageReturn *ret) {
    if (ret == m_returnTo) return;
    m_returnTo = ret;
    emit changed();
}

void CourseLessonState::setCommentText(const QString &text) {
    // Text longer than kMaxComment characters is cut, so the field never holds more than that
    // limit; setting the same text again emits nothing.
    const QString bounded = text.left(kMaxComment);
    if (bounded == m_commentText) return;
    m_commentText = bounded;
    emit changed();
}

Json CourseLessonState::lesson() const {
    return valueAt(m_data, "lesson");
}

QString CourseLessonState::pageTitle() const {
    // Until the lesson arrives, the page title is the course title it was opened with.
    if (!loaded()) return m_courseTitle;
    const QString t = textAt(lesson(), "title");
    return t.isEmpty() ? kUntitled : t;
}

QString CourseLessonState::heading() const {
    return textAt(lesson(), "title");
}

QString CourseLessonState::kindIcon() const {
    return courses::kindIcon(textAt(lesson(), "type"));
}

QString CourseLessonState::videoUrl() const {
    return courses::videoUrl(lesson());
}

QString CourseLessonState::videoLabel() const {
    const QString url = videoUrl();
    return url.isEmpty() ? QString() : QStringLiteral("Mở video: ") + url;
}

QString CourseLessonState::body() const {
    return textAt(lesson(), "body");
}

QString CourseLessonState::wordsLine() const {
    return courses::wordsLine(lesson());
}

void CourseLessonState::load() {
    loadAsync();
}

QCoro::Task<> CourseLessonState::loadAsync() {
    const quint64 serial = ++m_loadSerial;
    // Taken before any await. A post that finishes during this load increments m_commentSerial,
    // and its list is then newer than the one this load fetches.
    const quint64 commentSerial = m_commentSerial;
    m_error.clear();
    emit changed();

    QPointer self(this);
    const QString id = m_lessonId;
    Json data, comments;
    QString failure;
    try {
        if (!m_api) throw TransportError("no client");
        // The lesson first, then its discussion.
        data = co_await m_api->courseLesson(id);
        // Skips the comment request when the state was destroyed during the first one.
        if (!self) co_return;
        comments = co_await m_api->courseComments(id);
        // The shape check runs after both requests, so a bad lesson answer throws away the fetched
        // comments along with it.
        if (!valueAt(data, "lesson").is_object()) throw ShapeError("a lesson answer without its lesson");
    } catch (const ApiException &e) {
        // Status 423 from the service shows kLocked; any other failure, from the API or otherwise,
        // shows kLoadFailed.
        failure = e.status() == 423 ? kLocked : kLoadFailed;
    } catch (...) {
        failure = kLoadFailed;
    }
    if (!self || serial != m_loadSerial) co_return;
    if (!failure.isEmpty()) {
        m_error = failure;
    } else {
        m_data = std::move(data);
        // The raw quiz records are kept next to their rows so that takeQuiz can read id, title and
        // done by the same index.
        m_quizRecords = listAt(m_data, "tests");
        m_quizzes.clear();
        for (const Json &quiz : m_quizRecords)
            m_quizzes.append(courses::quizRow(quiz));
        // A post that answered meanwhile brought a newer list than this load's.
        if (commentSerial == m_commentSerial) m_comments = courses::commentRows(comments);
    }
    m_loading = false;
    emit changed();
}

void CourseLessonState::post() {
    postAsync();
}

QCoro::Task<> CourseLessonState::postAsync() {
    // The trimmed text is what gets sent. The field clears at once, so the learner can keep typing
    // while the post is in flight.
    const QString text = m_commentText.trimmed();
    if (text.isEmpty()) co_return; // blanks stay in the field, and nothing is sent
    m_commentText.clear();
    emit changed();

    QPointer self(this);
    QString message;
    try {
        if (!m_api) throw TransportError("no client");
        co_await m_api->coursePostComment(m_lessonId, text);
        if (!self) co_return;
        // After a successful post, the whole comment list is fetched again rather than the new
        // comment being added locally.
        const Json list = co_await m_api->courseComments(m_lessonId);
        if (!self) co_return;
        // Incrementing the serial marks this list as newer than any load already awaiting its
        // comments.
        ++m_commentSerial;
        m_comments = courses::commentRows(list);
        emit changed();
        co_return;
    } catch (const std::exception &e) {
        // apiMsg builds the notice from the exception, with kPostFailed passed as its fallback
        // text.
        message = apiMsg(e, kPostFailed);
    } catch (...) {
        message = kPostFailed;
    }
    if (!self) co_return;
    // Whatever the learner typed since is theirs: the failed text comes back only to an empty field.
    if (m_commentText.isEmpty()) {
        m_commentText = text;
        emit changed();
    }
    emit notice(message);
}

void CourseLessonState::takeQuiz(int index) {
    // Indexes out of range and quizzes already done open no page.
    if (index < 0 || index >= int(m_quizRecords.size())) return;
    const Json &quiz = m_quizRecords[size_t(index)];
    if (courses::isTrue(quiz, "done")) return;
    const QString title = textAt(quiz, "title");
    auto *ret = new PageReturn(this);
    // Whatever the test page returned, ticks and scores may have changed.
    connect(ret, &PageReturn::closed, this, [this] {
        if (!m_signedOut) load();
    });
    // A quiz without a title opens under kUntitledQuiz.
    emit testPageRequested(textAt(quiz, "id"), title.isEmpty() ? kUntitledQuiz : title, ret);
}

void CourseLessonState::openVideo() {
    // Strict parsing combined with the isWebAddress check means only web addresses reach the
    // opener; anything else does nothing.
    const QUrl url(videoUrl(), QUrl::StrictMode);
    if (!LinkOpener::isWebAddress(url)) return;
    // No browser set up, or none that starts: the learner is told, not left pressing again.
    const bool failed = !LinkOpener::instance()->open(url);
    // The flag changes only when the outcome differs, so a later successful open clears an earlier
    // failure.
    if (failed != m_browserFailed) {
        m_browserFailed = failed;
        emit changed();
    }
}

void CourseLessonState::copyVideoLink() {
    const QString url = videoUrl();
    if (url.isEmpty()) return;
    // The full address goes to the system clipboard, and a short notice confirms it.
    QGuiApplication::clipboard()->setText(url);
    emit notice(kLinkCopied);
}

} // namespace orvi
