#include "course_detail_state.h"

#include "api.h"
#include "api_exception.h"
#include "class_json.h"
#include "class_screen_state.h"
#include "course_text.h"

#include <QVariantMap>

#include <algorithm>

namespace orvi {

using namespace classes;

namespace {

// A number shown as the server sent it, 0 when it is missing.
QString numberOrZero(const Json &record, const char *key) {
    const Json v = valueAt(record, key);
    return v.is_null() ? QStringLiteral("0") : textOf(v);
}

QVariantMap lessonRow(const Json &record) {
    const bool done = courses::isTrue(record, "done");
    return {{QStringLiteral("id"), textAt(record, "id")},
            {QStringLiteral("title"), textOr(record, "title", QString())},
            {QStringLiteral("icon"),
             done ? QStringLiteral("check_circle") : courses::kindIcon(textAt(record, "type"))},
            {QStringLiteral("done"), done}};
}

QVariantMap chapterRow(const Json &record, int number) {
    const bool locked = courses::isTrue(record, "locked");
    QString heading = locked ? QStringLiteral("🔒 ") : QString();
    heading += QStringLiteral("Chương %1: %2").arg(number).arg(inserted(record, "title"));
    QString unlockLine;
    QVariantList lessons;
    if (locked) {
        const Json at = valueAt(record, "unlockAt");
        unlockLine = QStringLiteral("Mở khoá vào ");
        unlockLine += courses::dateAt(at);
    } else {
        heading +=
            QStringLiteral("  (%1/%2)").arg(inserted(record, "doneCount"), inserted(record, "itemCount"));
        for (const Json &lesson : listAt(record, "items"))
            lessons.append(lessonRow(lesson));
    }
    return {{QStringLiteral("heading"), heading},
            {QStringLiteral("locked"), locked},
            {QStringLiteral("unlockLine"), unlockLine},
            {QStringLiteral("lessons"), lessons}};
}

} // namespace

CourseDetailState::CourseDetailState(QObject *parent) : QObject(parent), m_api(Api::instance()) {
    if (m_api) connect(m_api, &Api::sessionExpired, this, [this] { m_signedOut = true; });
}

CourseDetailState::~CourseDetailState() {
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
    const Json rating = valueAt(m_data, "rating");
    const Json count = valueAt(rating, "count");
    if (!count.is_number() || count.get<double>() <= 0) return {};
    return QStringLiteral("⭐ %1 (%2 đánh giá)").arg(inserted(rating, "avg"), textOf(count));
}

double CourseDetailState::progress() const {
    const Json percent = valueAt(valueAt(m_data, "progress"), "percent");
    if (!percent.is_number()) return 0;
    return std::clamp(percent.get<double>() / 100.0, 0.0, 1.0);
}

QString CourseDetailState::progressLine() const {
    const Json p = valueAt(m_data, "progress");
    return QStringLiteral("Hoàn thành %1/%2 mục · %3%")
        .arg(numberOrZero(p, "done"), numberOrZero(p, "total"), numberOrZero(p, "percent"));
}

QString CourseDetailState::certificateLabel() const {
    const Json cert = valueAt(m_data, "certificate");
    if (courses::isTrue(cert, "issued")) return QStringLiteral("Xem chứng chỉ");
    if (courses::isTrue(cert, "eligible")) return QStringLiteral("Nhận chứng chỉ");
    return {};
}

QStringList CourseDetailState::outcomes() const {
    QStringList out;
    for (const Json &o : listAt(course(), "outcomes"))
        out << QStringLiteral("• ") + textOf(o);
    return out;
}

QString CourseDetailState::description() const {
    return textAt(course(), "description");
}

void CourseDetailState::load() {
    loadAsync();
}

void CourseDetailState::refresh() {
    if (m_refreshing) return;
    m_refreshing = true;
    load();
}

QCoro::Task<> CourseDetailState::loadAsync() {
    const quint64 serial = ++m_loadSerial;
    m_error.clear();
    emit changed();

    QPointer self(this);
    const QString id = m_courseId;
    Json data;
    QVariantList chapters;
    bool failed = false;
    try {
        if (!m_api) throw TransportError("no client");
        data = co_await m_api->courseDetail(id);
        if (!valueAt(data, "course").is_object()) throw ShapeError("a course answer without its course");
        int number = 0;
        for (const Json &chapter : listAt(data, "modules"))
            chapters.append(chapterRow(chapter, ++number));
    } catch (...) {
        failed = true;
    }
    if (!self || serial != m_loadSerial) co_return;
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
        const Json answer = co_await m_api->courseCertificate(m_courseId);
        certificate = valueAt(answer, "certificate");
        if (!certificate.is_object()) throw ShapeError("a certificate answer without its certificate");
    } catch (...) {
        failed = true;
    }
    if (!self) co_return;
    if (failed)
        emit notice(kNotComplete, kNoticeMs);
    else
        emit certificatePageRequested(QString::fromStdString(certificate.dump()));
}

bool CourseDetailState::editsText(QObject *item) {
    return ClassScreenState::editsText(item);
}

} // namespace orvi
