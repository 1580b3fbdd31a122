/*
 * Loads one course's detail from Api and exposes its texts, progress and chapter rows as
 * properties, all announced by the single changed signal. loadAsync is a coroutine: each call
 * takes a new serial, and only the newest call writes its result, so a slow older answer can't
 * overwrite a newer one. The getters read the held answer through the courses helpers on every
 * call. Opening a lesson passes a PageReturn whose closing reloads the course unless the session
 * has expired. getCertificate asks the service for the certificate and passes it on as JSON text.
 */
#include "course_detail_state.h"

#include "api.h"
#include "api_exception.h"
#include "class_json.h"
#include "class_screen_state.h"
#include "course_json.h"
#include "course_text.h"

#include <QVariantMap>

#include <algorithm>

namespace orvi {

using namespace classes;

CourseDetailState::CourseDetailState(QObject *parent) : QObject(parent), m_api(Api::instance()) {
    // m_api can be null, and then every load fails with kLoadFailed. After sessionExpired, closing
    // a lesson page no longer starts a reload.
    if (m_api) connect(m_api, &Api::sessionExpired, this, [this] { m_signedOut = true; });
}

CourseDetailState::~CourseDetailState() {
    // Finishing the PageReturn from the opening page tells that page this one is gone; the
    // QPointer is null once that object has been destroyed, so the call is skipped then.
    if (m_returnTo) m_returnTo->finish();
}

void CourseDetailState::setCourseId(const QString &id) {
    if (id == m_courseId) return;
    m_courseId = id;
    emit changed();
}

void CourseDetailState::setReturnTo(PageReturn *ret) {
    if (ret == m_returnTo) return;
    m_returnTo = ret;
    emit changed();
}

Json CourseDetailState::course() const {
    return valueAt(m_data, "course");
}

QString CourseDetailState::title() const {
    const QString t = textAt(course(), "title");
    return t.isEmpty() ? kUntitled : t;
}

QString CourseDetailState::subtitle() const {
    return textAt(course(), "subtitle");
}

QString CourseDetailState::ratingLine() const {
    return courses::ratingLine(m_data);
}

double CourseDetailState::progress() const {
    return courses::progressShare(m_data);
}

QString CourseDetailState::progressLine() const {
    return courses::progressLine(m_data);
}

QString CourseDetailState::certificateLabel() const {
    return courses::certificateLabel(m_data);
}

QStringList CourseDetailState::outcomes() const {
    return courses::outcomeLines(course());
}

QString CourseDetailState::description() const {
    return textAt(course(), "description");
}

void CourseDetailState::load() {
    loadAsync();
}

void CourseDetailState::refresh() {
    // A refresh already under way is not started again; m_refreshing clears when a load finishes.
    if (m_refreshing) return;
    m_refreshing = true;
    load();
}

QCoro::Task<> CourseDetailState::loadAsync() {
    // Example: load A takes serial 1 and a refresh starts load B with serial 2. If A answers after
    // B, 1 != 2 and A's result is dropped.
    const quint64 serial = ++m_loadSerial;
    m_error.clear();
    // Until the course has arrived, a retry shows the loading state rather than an empty page.
    if (!m_data.is_object()) m_loading = true;
    emit changed();

    // The state can be destroyed while the request is awaited; self then turns null and the code
    // after the await returns without touching members.
    QPointer self(this);
    // Copied before awaiting, so changing courseId mid-request doesn't change which course this
    // call asked for.
    const QString id = m_courseId;
    Json data;
    QVariantList chapters;
    bool failed = false;
    try {
        if (!m_api) throw TransportError("no client");
        data = co_await m_api->courseDetail(id);
        // An answer without a course object counts as a failure, so m_data is replaced only by
        // answers that carry one.
        if (!valueAt(data, "course").is_object()) throw ShapeError("a course answer without its course");
        chapters = courses::chapterRows(data);
    } catch (...) {
        failed = true;
    }
    if (!self || serial != m_loadSerial) co_return;
    // On failure the previous data stays on screen and only the error text is added.
    if (failed) {
        m_error = kLoadFailed;
    } else {
        m_data = std::move(data);
        m_chapters = std::move(chapters);
    }
    m_loading = false;
    m_refreshing = false;
    emit changed();
}

void CourseDetailState::openLesson(const QString &id) {
    if (id.isEmpty()) return;
    // Parented to this state, so it is freed along with the state.
    auto *ret = new PageReturn(this);
    // Progress, ticks and locks may all have moved.
    connect(ret, &PageReturn::closed, this, [this] {
        if (!m_signedOut) load();
    });
    emit lessonPageRequested(id, title(), ret);
}

void CourseDetailState::getCertificate() {
    certificateAsync();
}

QCoro::Task<> CourseDetailState::certificateAsync() {
    QPointer self(this);
    bool failed = false;
    Json certificate;
    try {
        if (!m_api) throw TransportError("no client");
        // Any failure, whether from the network, the answer's shape or a missing client, ends in
        // the kNotComplete notice for kNoticeMs.
        const Json answer = co_await m_api->courseCertificate(m_courseId);
        certificate = valueAt(answer, "certificate");
        if (!certificate.is_object()) throw ShapeError("a certificate answer without its certificate");
    } catch (...) {
        failed = true;
    }
    if (!self) co_return;
    if (failed) {
        emit notice(kNotComplete, kNoticeMs);
        co_return;
    }
    // The service has issued it now: the button says "Xem chứng chỉ" from here on, as a reload
    // of the course would.
    if (m_data.is_object()) {
        // operator[] adds the certificate key when it is missing, and a non-object value there is
        // replaced. changed is emitted only when issued was not already true.
        Json &held = m_data["certificate"];
        if (!held.is_object()) held = Json::object();
        if (!courses::isTrue(held, "issued")) {
            held["issued"] = true;
            emit changed();
        }
    }
    // Sent even when no course data is held, because the certificate came from its own answer.
    emit certificatePageRequested(QString::fromStdString(certificate.dump()));
}

bool CourseDetailState::editsText(QObject *item) {
    return ClassScreenState::editsText(item);
}

} // namespace orvi
